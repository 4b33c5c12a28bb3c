/*
 * Registers how SNPhoto is mapped and adds one computed, read-only property, attachmentString,
 * built from owner_id and id. The mapping reads it through valueForProperty and never writes it.
 */
#include "social/SNPhoto.h"

#include "platform/foundation/NSString.h"
#include "social/SNPropertyHelper.h"

const SNClassInfo& SNPhoto::classInfo()
{
    static const SNClassInfo info(
        "SNPhoto", &SNApiObject::classInfo(),
        {
            {"id", "T@\"NSNumber\",&,N,V_id"},
            {"album_id", "T@\"NSNumber\",&,N,V_album_id"},
            {"owner_id", "T@\"NSNumber\",&,N,V_owner_id"},
            {"photo_75", "T@\"NSString\",&,N,V_photo_75"},
            {"photo_130", "T@\"NSString\",&,N,V_photo_130"},
            {"photo_604", "T@\"NSString\",&,N,V_photo_604"},
            {"photo_807", "T@\"NSString\",&,N,V_photo_807"},
            {"photo_1280", "T@\"NSString\",&,N,V_photo_1280"},
            {"photo_2560", "T@\"NSString\",&,N,V_photo_2560"},
            {"width", "T@\"NSNumber\",&,N,V_width"},
            {"height", "T@\"NSNumber\",&,N,V_height"},
            {"text", "T@\"NSString\",&,N,V_text"},
            {"date", "T@\"NSNumber\",&,N,V_date"},
            {"attachmentString", "T@\"NSString\",R,N"},
        },
        [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNPhoto>()); });
    return info;
}

// Any id that is missing is written as "(null)": owner 5 and photo 7 give "photo5_7", and a photo
// with no owner gives "photo(null)_7".
std::string SNPhoto::attachmentString() const
{
    const Value* owner = owner_id();
    const Value* photo = id();
    return NSString::format("photo%@_%@", owner ? owner->stringValue() : std::string("(null)"),
                            photo ? photo->stringValue() : std::string("(null)"));
}

SNPropertyValue SNPhoto::valueForProperty(const SNPropertyHelper& property) const
{
    // The computed text is answered here and never stored in a slot.
    if (property.propertyName() == "attachmentString") return Value(attachmentString());
    return SNApiObject::valueForProperty(property);
}

void SNPhoto::setValueForProperty(const SNPropertyHelper& property, SNPropertyValue value)
{
    // Read-only: made from the owner and the photo's id.
    if (property.propertyName() == "attachmentString") return;
    // Every other property is stored as the base stores it.
    SNApiObject::setValueForProperty(property, std::move(value));
}
