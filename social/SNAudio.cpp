/*
 * Registers SNAudio's class description: its name, SNApiObject as parent, the property table used
 * to map replies, and a factory that makes empty SNAudio objects.
 */
#include "social/SNAudio.h"

const SNClassInfo& SNAudio::classInfo()
{
    // A function-local static, so the description is built on first use and shared by every later
    // call.
    static const SNClassInfo info(
        "SNAudio", &SNApiObject::classInfo(),
        {
            {"id", "T@\"NSNumber\",&,N,V_id"},
            {"owner_id", "T@\"NSNumber\",&,N,V_owner_id"},
            {"artist", "T@\"NSString\",&,N,V_artist"},
            {"title", "T@\"NSString\",&,N,V_title"},
            {"duration", "T@\"NSNumber\",&,N,V_duration"},
            {"url", "T@\"NSString\",&,N,V_url"},
            {"lyrics_id", "T@\"NSNumber\",&,N,V_lyrics_id"},
            {"album_id", "T@\"NSNumber\",&,N,V_album_id"},
            {"genre_id", "T@\"NSNumber\",&,N,V_genre_id"},
            {"fromCache", "TB,N,V_fromCache"},
            {"ignoreCache", "TB,N,V_ignoreCache"},
        },
        [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNAudio>()); });
    return info;
}
