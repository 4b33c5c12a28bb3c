/*
 * Builds SNUniversity's class description: its name, its parent SNApiObject's description, each
 * mapped property with its type string, and a factory that makes an empty SNUniversity.
 */
#include "social/SNUniversity.h"

const SNClassInfo& SNUniversity::classInfo()
{
    // A function-local static, so the description is built on the first call and then shared; the
    // properties are listed in the same order as the Slot enum in the header.
    static const SNClassInfo info(
        "SNUniversity", &SNApiObject::classInfo(),
        {
            {"id", "T@\"NSNumber\",&,N,V_id"},
            {"country", "T@\"NSNumber\",&,N,V_country"},
            {"city", "T@\"NSNumber\",&,N,V_city"},
            {"name", "T@\"NSString\",&,N,V_name"},
            {"faculty", "T@\"NSNumber\",&,N,V_faculty"},
            {"faculty_name", "T@\"NSString\",&,N,V_faculty_name"},
            {"chair", "T@\"NSNumber\",&,N,V_chair"},
            {"chair_name", "T@\"NSString\",&,N,V_chair_name"},
            {"graduation", "T@\"NSNumber\",&,N,V_graduation"},
            {"education_form", "T@\"NSString\",&,N,V_education_form"},
            {"education_status", "T@\"NSString\",&,N,V_education_status"},
        },
        [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNUniversity>()); });
    return info;
}
