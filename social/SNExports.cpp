/*
 * Builds, once, the class info for SNExports under SNApiObject: four NSNumber properties in the
 * header's slot order, and a factory returning a new SNExports.
 */
#include "social/SNExports.h"

const SNClassInfo& SNExports::classInfo()
{
    static const SNClassInfo info(
        "SNExports", &SNApiObject::classInfo(),
        {
            {"twitter", "T@\"NSNumber\",&,N,V_twitter"},
            {"facebook", "T@\"NSNumber\",&,N,V_facebook"},
            {"livejournal", "T@\"NSNumber\",&,N,V_livejournal"},
            {"instagram", "T@\"NSNumber\",&,N,V_instagram"},
        },
        [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNExports>()); });
    return info;
}
