/*
 * Builds, once, the class info for SNGroupContact under SNApiObject: an NSNumber user_id and
 * NSString desc and email, in the header's slot order, plus a factory.
 */
#include "social/SNGroupContact.h"

const SNClassInfo& SNGroupContact::classInfo()
{
    static const SNClassInfo info(
        "SNGroupContact", &SNApiObject::classInfo(),
        {
            {"user_id", "T@\"NSNumber\",&,N,V_user_id"},
            {"desc", "T@\"NSString\",&,N,V_desc"},
            {"email", "T@\"NSString\",&,N,V_email"},
        },
        [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNGroupContact>()); });
    return info;
}
