/*
 * Describes SNCounters as a model class with nineteen number properties, read from the reply under
 * these names and stored in consecutive slots after the base class's.
 */
#include "social/SNCounters.h"

const SNClassInfo& SNCounters::classInfo()
{
    // Declaration order must match the Slot enumeration in the header. The n-th entry fills the
    // n-th slot after the base class's, so "pages", the nineteenth, lands on Slot::pages.
    // Reordering only one side makes the accessors read the wrong counter.
    static const SNClassInfo info(
        "SNCounters", &SNApiObject::classInfo(),
        {
            {"friends", "T@\"NSNumber\",&,N,V_friends"},
            {"messages", "T@\"NSNumber\",&,N,V_messages"},
            {"photos", "T@\"NSNumber\",&,N,V_photos"},
            {"videos", "T@\"NSNumber\",&,N,V_videos"},
            {"notifications", "T@\"NSNumber\",&,N,V_notifications"},
            {"groups", "T@\"NSNumber\",&,N,V_groups"},
            {"gifts", "T@\"NSNumber\",&,N,V_gifts"},
            {"events", "T@\"NSNumber\",&,N,V_events"},
            {"albums", "T@\"NSNumber\",&,N,V_albums"},
            {"audios", "T@\"NSNumber\",&,N,V_audios"},
            {"online_friends", "T@\"NSNumber\",&,N,V_online_friends"},
            {"mutual_friends", "T@\"NSNumber\",&,N,V_mutual_friends"},
            {"user_videos", "T@\"NSNumber\",&,N,V_user_videos"},
            {"followers", "T@\"NSNumber\",&,N,V_followers"},
            {"user_photos", "T@\"NSNumber\",&,N,V_user_photos"},
            {"subscriptions", "T@\"NSNumber\",&,N,V_subscriptions"},
            {"documents", "T@\"NSNumber\",&,N,V_documents"},
            {"topics", "T@\"NSNumber\",&,N,V_topics"},
            {"pages", "T@\"NSNumber\",&,N,V_pages"},
        },
        [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNCounters>()); });
    return info;
}
