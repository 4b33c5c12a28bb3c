/*
 * Reads one property declaration's attribute text once and keeps what the mapping needs: the type
 * code, a class name, the model class found under that name and a Kind. The Kind is chosen in a
 * fixed order: list, model, untyped object, double, integer, number, text, bare scalar, other.
 */
#include "social/SNPropertyHelper.h"

#include <string_view>

#include "social/SNApiObject.h"
#include "social/SNApiObjectArray.h"

SNPropertyHelper::SNPropertyHelper(const SNPropertyDeclaration& property, size_t slot)
    : property_(&property), slot_(slot), propertyName_(property.name)
{
    const std::string_view attributes = property.attributes;
    // The first item runs up to the first comma, or is the whole text when there is none.
    const std::string_view first = attributes.substr(0, attributes.find(','));
    // Drops the leading character: `T@"NSNumber"` gives the type code `@"NSNumber"`.
    typeCode_ = std::string(first.empty() ? first : first.substr(1));
    if (typeCode_ == "f" || typeCode_ == "d") {
        propertyClassName_ = "double";
    } else if (typeCode_ == "i" || typeCode_ == "q" || typeCode_ == "Q") {
        propertyClassName_ = "int";
    } else if (typeCode_ == "@") {
        propertyClassName_ = "id";
    } else if (first.starts_with("T@") && first.size() >= 4) {
        // Cuts the three leading characters and the closing quote: `T@"NSNumber"` (12 characters)
        // gives substr(3, 8), "NSNumber".
        propertyClassName_ = std::string(first.substr(3, first.size() - 4));
    }
    isPrimitive_ = propertyClassName_ && (*propertyClassName_ == "double" || *propertyClassName_ == "int" || *propertyClassName_ == "id");
    if (!isPrimitive_ && propertyClassName_) {
        propertyClass_ = SNClassInfo::classNamed(*propertyClassName_);
        if (propertyClass_) {
            // A class that is a list is never also marked a model.
            isModelsArray_ = propertyClass_->isKindOf(SNApiObjectArray::classInfo());
            if (!isModelsArray_) isModel_ = propertyClass_->isKindOf(SNApiObject::classInfo());
        }
    }
    const std::string name = propertyClassName_.value_or("");
    // Only a class found as a list or model gets those kinds; a name no class answers to falls
    // through to the name tests and then to Other.
    if (isModelsArray_) kind_ = Kind::ModelsArray;
    else if (isModel_) kind_ = Kind::Model;
    else if (name == "id") kind_ = Kind::AnyValue;
    else if (name == "double") kind_ = Kind::Double;
    else if (name == "int") kind_ = Kind::Integer;
    else if (name == "NSNumber") kind_ = Kind::Number;
    else if (name == "NSString" || name == "NSMutableString") kind_ = Kind::Text;
    else if (isScalar()) kind_ = Kind::Boolean;
    else kind_ = Kind::Other;
}

bool SNPropertyHelper::isScalar() const
{
    // A code such as "c" has no class name and is not an object or block code, so it counts as a
    // scalar and gets the Boolean kind.
    return !propertyClassName_ && !typeCode_.empty() && typeCode_[0] != '@' && typeCode_[0] != '?';
}
