/*
 * Builds, once, the class info for SNGroupLink under SNApiObject: five NSString properties (url,
 * name, desc, photo_50, photo_100) in the header's slot order, and a factory making a new
 * SNGroupLink.
 */
#include "social/SNGroupLink.h"

const SNClassInfo& SNGroupLink::classInfo()
{
    static const SNClassInfo info(
        "SNGroupLink", &SNApiObject::classInfo(),
        {
            {"url", "T@\"NSString\",&,N,V_url"},
            {"name", "T@\"NSString\",&,N,V_name"},
            {"desc", "T@\"NSString\",&,N,V_desc"},
            {"photo_50", "T@\"NSString\",&,N,V_photo_50"},
            {"photo_100", "T@\"NSString\",&,N,V_photo_100"},
        },
        [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNGroupLink>()); });
    return info;
}
