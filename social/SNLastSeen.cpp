/*
 * Describes the class's mapped properties, their type strings and a factory for new instances.
 */
#include "social/SNLastSeen.h"

const SNClassInfo& SNLastSeen::classInfo()
{
    static const SNClassInfo info(
        "SNLastSeen", &SNApiObject::classInfo(),
        {
            {"time", "T@\"NSNumber\",&,N,V_time"},
            {"platform", "T@\"NSNumber\",&,N,V_platform"},
        },
        [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNLastSeen>()); });
    return info;
}
