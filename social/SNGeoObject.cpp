/*
 * Builds, once, the class info for SNGeoObject under SNApiObject: an NSNumber id, an NSString
 * title, and a factory making a new SNGeoObject.
 */
#include "social/SNGeoObject.h"

const SNClassInfo& SNGeoObject::classInfo()
{
    static const SNClassInfo info(
        "SNGeoObject", &SNApiObject::classInfo(),
        {
            {"id", "T@\"NSNumber\",&,N,V_id"},
            {"title", "T@\"NSString\",&,N,V_title"},
        },
        [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNGeoObject>()); });
    return info;
}
