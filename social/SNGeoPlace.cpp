/*
 * Builds, once, the class info for SNGeoPlace under SNApiObject. It lists fifteen properties in
 * the same order as the header's Slot numbers. Each is typed NSNumber except title, icon, city and
 * address, which are NSString.
 */
#include "social/SNGeoPlace.h"

const SNClassInfo& SNGeoPlace::classInfo()
{
    static const SNClassInfo info(
        "SNGeoPlace", &SNApiObject::classInfo(),
        {
            {"id", "T@\"NSNumber\",&,N,V_id"},
            {"title", "T@\"NSString\",&,N,V_title"},
            {"latitude", "T@\"NSNumber\",&,N,V_latitude"},
            {"longitude", "T@\"NSNumber\",&,N,V_longitude"},
            {"created", "T@\"NSNumber\",&,N,V_created"},
            {"icon", "T@\"NSString\",&,N,V_icon"},
            {"group_id", "T@\"NSNumber\",&,N,V_group_id"},
            {"group_photo", "T@\"NSNumber\",&,N,V_group_photo"},
            {"checkins", "T@\"NSNumber\",&,N,V_checkins"},
            {"updated", "T@\"NSNumber\",&,N,V_updated"},
            {"type", "T@\"NSNumber\",&,N,V_type"},
            {"country", "T@\"NSNumber\",&,N,V_country"},
            {"city", "T@\"NSString\",&,N,V_city"},
            {"address", "T@\"NSString\",&,N,V_address"},
            {"showmap", "T@\"NSNumber\",&,N,V_showmap"},
        },
        [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNGeoPlace>()); });
    return info;
}
