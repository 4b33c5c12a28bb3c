/*
 * Registers how SNRelative is mapped: a number id and a text type after the base's properties.
 */
#include "social/SNRelative.h"

const SNClassInfo& SNRelative::classInfo()
{
    static const SNClassInfo info(
        "SNRelative", &SNApiObject::classInfo(),
        {
            {"id", "T@\"NSNumber\",&,N,V_id"},
            {"type", "T@\"NSString\",&,N,V_type"},
        },
        [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNRelative>()); });
    return info;
}
