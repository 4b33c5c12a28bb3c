/*
 * Registers how SNLikes is mapped: four number properties after the base's, and a factory that
 * makes an empty SNLikes for the mapping to fill.
 */
#include "social/SNLikes.h"

const SNClassInfo& SNLikes::classInfo()
{
    static const SNClassInfo info(
        "SNLikes", &SNApiObject::classInfo(),
        {
            {"count", "T@\"NSNumber\",&,N,V_count"},
            {"user_likes", "T@\"NSNumber\",&,N,V_user_likes"},
            {"can_like", "T@\"NSNumber\",&,N,V_can_like"},
            {"can_publish", "T@\"NSNumber\",&,N,V_can_publish"},
        },
        [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNLikes>()); });
    return info;
}
