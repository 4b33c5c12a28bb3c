/*
 * Declares the mapped user model, whose accessors each read one slot by its index in the Slot
 * enum. Plain values come through objectSlot, nested models and lists through modelSlot, and
 * scalars through boolSlot or doubleSlot. The Slot enum continues SNApiObject's numbering, so each
 * index is the parent's kSlotEnd plus its position in the enum, and kSlotEnd passes the next free
 * index on to subclasses. classInfo and objectClassInfo supply the description that the mapping by
 * declared properties uses.
 */
#pragma once
// SNUser: a user of the network (users.get, friends.get, users.search).
// Mapped from a reply by its declared properties (SNApiObject). The accessors read the properties: a
// plain value (number, text, array) is null while nil, a scalar 0, a nested object null.

#include <memory>

#include "social/SNApiObject.h"
#include "social/SNAudio.h"
#include "social/SNCity.h"
#include "social/SNCounters.h"
#include "social/SNCountry.h"
#include "social/SNExports.h"
#include "social/SNLastSeen.h"
#include "social/SNPhotoArray.h"
#include "social/SNRelativities.h"
#include "social/SNSchools.h"
#include "social/SNUniversities.h"

// Takes the base class's slots first; SNUser's own slots follow them.
class SNUser : public SNApiObject {
public:
    // Static, so the description can be reached without an object; objectClassInfo returns the
    // same one through an SNApiObject reference.
    static const SNClassInfo& classInfo();
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }

    // A raw pointer that is null while the property is nil; callers must check it before reading.
    const Value* id() const { return objectSlot(Slot::id); }
    const Value* first_name() const { return objectSlot(Slot::first_name); }
    const Value* last_name() const { return objectSlot(Slot::last_name); }
    const Value* first_name_acc() const { return objectSlot(Slot::first_name_acc); }
    const Value* last_name_acc() const { return objectSlot(Slot::last_name_acc); }
    const Value* first_name_gen() const { return objectSlot(Slot::first_name_gen); }
    const Value* last_name_gen() const { return objectSlot(Slot::last_name_gen); }
    const Value* first_name_dat() const { return objectSlot(Slot::first_name_dat); }
    const Value* last_name_dat() const { return objectSlot(Slot::last_name_dat); }
    const Value* first_name_ins() const { return objectSlot(Slot::first_name_ins); }
    const Value* last_name_ins() const { return objectSlot(Slot::last_name_ins); }
    const Value* personal() const { return objectSlot(Slot::personal); }
    const Value* sex() const { return objectSlot(Slot::sex); }
    const Value* invited_by() const { return objectSlot(Slot::invited_by); }
    const Value* online() const { return objectSlot(Slot::online); }
    const Value* bdate() const { return objectSlot(Slot::bdate); }
    // city and country are nested models, so they come back as shared pointers of their own types,
    // null while nil.
    std::shared_ptr<SNCity> city() const { return modelSlot<SNCity>(Slot::city); }
    std::shared_ptr<SNCountry> country() const { return modelSlot<SNCountry>(Slot::country); }
    const Value* lists() const { return objectSlot(Slot::lists); }
    const Value* screen_name() const { return objectSlot(Slot::screen_name); }
    const Value* has_mobile() const { return objectSlot(Slot::has_mobile); }
    const Value* rate() const { return objectSlot(Slot::rate); }
    const Value* mobile_phone() const { return objectSlot(Slot::mobile_phone); }
    const Value* home_phone() const { return objectSlot(Slot::home_phone); }
    const Value* can_post() const { return objectSlot(Slot::can_post); }
    const Value* can_see_all_posts() const { return objectSlot(Slot::can_see_all_posts); }
    const Value* status() const { return objectSlot(Slot::status); }
    // status_audio is a nested SNAudio, separate from the plain status value above.
    std::shared_ptr<SNAudio> status_audio() const { return modelSlot<SNAudio>(Slot::status_audio); }
    // A scalar slot: it reads false rather than null while unset.
    bool status_loaded() const { return boolSlot(Slot::status_loaded); }
    std::shared_ptr<SNLastSeen> last_seen() const { return modelSlot<SNLastSeen>(Slot::last_seen); }
    const Value* relation() const { return objectSlot(Slot::relation); }
    // relation_partner is itself an SNUser, so a user can carry another user one level down.
    std::shared_ptr<SNUser> relation_partner() const { return modelSlot<SNUser>(Slot::relation_partner); }
    std::shared_ptr<SNCounters> counters() const { return modelSlot<SNCounters>(Slot::counters); }
    const Value* nickname() const { return objectSlot(Slot::nickname); }
    // exports is a nested SNExports model, not a plain value.
    std::shared_ptr<SNExports> exports() const { return modelSlot<SNExports>(Slot::exports); }
    const Value* wall_comments() const { return objectSlot(Slot::wall_comments); }
    const Value* can_write_private_message() const { return objectSlot(Slot::can_write_private_message); }
    const Value* phone() const { return objectSlot(Slot::phone); }
    const Value* can_call() const { return objectSlot(Slot::can_call); }
    const Value* online_mobile() const { return objectSlot(Slot::online_mobile); }
    const Value* faculty() const { return objectSlot(Slot::faculty); }
    const Value* university() const { return objectSlot(Slot::university); }
    // universities and schools are list models; SNUniversities::at gives each entry as an
    // SNUniversity, or null when the entry is of another kind or out of range.
    std::shared_ptr<SNUniversities> universities() const { return modelSlot<SNUniversities>(Slot::universities); }
    std::shared_ptr<SNSchools> schools() const { return modelSlot<SNSchools>(Slot::schools); }
    const Value* graduation() const { return objectSlot(Slot::graduation); }
    const Value* friendState() const { return objectSlot(Slot::friendState); }
    const Value* faculty_name() const { return objectSlot(Slot::faculty_name); }
    const Value* university_name() const { return objectSlot(Slot::university_name); }
    const Value* books() const { return objectSlot(Slot::books); }
    const Value* games() const { return objectSlot(Slot::games); }
    const Value* interests() const { return objectSlot(Slot::interests); }
    const Value* movies() const { return objectSlot(Slot::movies); }
    const Value* tv() const { return objectSlot(Slot::tv); }
    const Value* about() const { return objectSlot(Slot::about); }
    const Value* music() const { return objectSlot(Slot::music); }
    const Value* quoutes() const { return objectSlot(Slot::quoutes); }
    const Value* activities() const { return objectSlot(Slot::activities); }
    const Value* photo_max() const { return objectSlot(Slot::photo_max); }
    const Value* photo_50() const { return objectSlot(Slot::photo_50); }
    const Value* photo_100() const { return objectSlot(Slot::photo_100); }
    const Value* photo_200() const { return objectSlot(Slot::photo_200); }
    const Value* photo_200_orig() const { return objectSlot(Slot::photo_200_orig); }
    const Value* photo_400_orig() const { return objectSlot(Slot::photo_400_orig); }
    const Value* photo_max_orig() const { return objectSlot(Slot::photo_max_orig); }
    // photos is a nested SNPhotoArray and photos_count a plain value; they are separate slots.
    std::shared_ptr<SNPhotoArray> photos() const { return modelSlot<SNPhotoArray>(Slot::photos); }
    const Value* photos_count() const { return objectSlot(Slot::photos_count); }
    std::shared_ptr<SNRelativities> relatives() const { return modelSlot<SNRelativities>(Slot::relatives); }
    // A double slot: 0 while unset.
    double bdateIntervalSort() const { return doubleSlot(Slot::bdateIntervalSort); }
    const Value* verified() const { return objectSlot(Slot::verified); }
    const Value* deactivated() const { return objectSlot(Slot::deactivated); }
    const Value* site() const { return objectSlot(Slot::site); }
    const Value* home_town() const { return objectSlot(Slot::home_town); }
    const Value* blacklisted() const { return objectSlot(Slot::blacklisted); }
    const Value* blacklisted_by_me() const { return objectSlot(Slot::blacklisted_by_me); }
    const Value* twitter() const { return objectSlot(Slot::twitter); }
    const Value* skype() const { return objectSlot(Slot::skype); }
    const Value* facebook() const { return objectSlot(Slot::facebook); }
    const Value* livejournal() const { return objectSlot(Slot::livejournal); }
    const Value* wall_default() const { return objectSlot(Slot::wall_default); }
    const Value* contact() const { return objectSlot(Slot::contact); }
    const Value* request_sent() const { return objectSlot(Slot::request_sent); }
    const Value* common_count() const { return objectSlot(Slot::common_count); }
    const Value* ban_info() const { return objectSlot(Slot::ban_info); }
    const Value* name() const { return objectSlot(Slot::name); }
    const Value* name_gen() const { return objectSlot(Slot::name_gen); }
    const Value* followers_count() const { return objectSlot(Slot::followers_count); }

private:
    // Private, so only the accessors use these indices; subclasses get just kSlotEnd.
    struct Slot {
        // An unscoped enum inside a struct, so the values convert to size_t for the slot calls
        // while their names stay under Slot::.
        enum : size_t {
            // Numbering starts at SNApiObject::kSlotEnd, so these slots follow the base class's
            // without overlap: id is the base's end, first_name one more.
            id = SNApiObject::kSlotEnd,
            first_name,
            last_name,
            first_name_acc,
            last_name_acc,
            first_name_gen,
            last_name_gen,
            first_name_dat,
            last_name_dat,
            first_name_ins,
            last_name_ins,
            personal,
            sex,
            invited_by,
            online,
            bdate,
            // Each member's index follows its position, so inserting a member shifts every slot
            // below it; city is base + 16 and country base + 17.
            city,
            country,
            lists,
            screen_name,
            has_mobile,
            rate,
            mobile_phone,
            home_phone,
            can_post,
            can_see_all_posts,
            status,
            status_audio,
            status_loaded,
            last_seen,
            relation,
            relation_partner,
            counters,
            nickname,
            exports,
            wall_comments,
            can_write_private_message,
            phone,
            can_call,
            online_mobile,
            faculty,
            university,
            universities,
            schools,
            graduation,
            friendState,
            faculty_name,
            university_name,
            books,
            games,
            interests,
            movies,
            tv,
            about,
            music,
            quoutes,
            activities,
            photo_max,
            photo_50,
            photo_100,
            photo_200,
            photo_200_orig,
            photo_400_orig,
            photo_max_orig,
            photos,
            photos_count,
            relatives,
            bdateIntervalSort,
            verified,
            deactivated,
            site,
            home_town,
            blacklisted,
            blacklisted_by_me,
            twitter,
            skype,
            facebook,
            livejournal,
            wall_default,
            contact,
            request_sent,
            common_count,
            ban_info,
            name,
            name_gen,
            // The last slot is base + 85, so kSlotEnd below is base + 86, where a subclass's first
            // slot begins.
            followers_count,
        };
    };

public:
    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = Slot::followers_count + 1;
};
