/*
 * Declares the community model whose values are read from numbered slots of the SNApiObject base:
 * each accessor passes its Slot number to objectSlot, modelSlot or integerSlot. Plain values come
 * back as Value pointers. Nested records (city, country, place, counters, audio status, contacts,
 * links, photos) come back as shared pointers of their own model classes, and invite_state comes
 * back as an integer. Slot numbers run on from the base's kSlotEnd, and this class's kSlotEnd
 * tells a subclass where its own numbers begin.
 */
#pragma once
// SNGroup: a community of the network (groups.getById).
// Mapped from a reply by its declared properties (SNApiObject). The accessors read the properties: a
// plain value (number, text, array) is null while nil, a scalar 0, a nested object null.

#include <memory>

#include "social/SNApiObject.h"
#include "social/SNAudio.h"
#include "social/SNCity.h"
#include "social/SNCounters.h"
#include "social/SNCountry.h"
#include "social/SNGeoPlace.h"
#include "social/SNGroupContacts.h"
#include "social/SNGroupLinks.h"
#include "social/SNPhotoArray.h"

class SNGroup : public SNApiObject {
public:
    static const SNClassInfo& classInfo();
    // Overrides the base's virtual hook, so code holding the object only as an SNApiObject still
    // reaches SNGroup's class info rather than the base's.
    const SNClassInfo& objectClassInfo() const override { return classInfo(); }

    const Value* id() const { return objectSlot(Slot::id); }
    const Value* name() const { return objectSlot(Slot::name); }
    const Value* screen_name() const { return objectSlot(Slot::screen_name); }
    const Value* is_closed() const { return objectSlot(Slot::is_closed); }
    const Value* type() const { return objectSlot(Slot::type); }
    const Value* is_admin() const { return objectSlot(Slot::is_admin); }
    const Value* admin_level() const { return objectSlot(Slot::admin_level); }
    const Value* is_member() const { return objectSlot(Slot::is_member); }
    // modelSlot<T> returns the nested record already typed as T, so callers need no cast; the
    // file's note says it is null when the reply had no object there.
    std::shared_ptr<SNCity> city() const { return modelSlot<SNCity>(Slot::city); }
    std::shared_ptr<SNCountry> country() const { return modelSlot<SNCountry>(Slot::country); }
    std::shared_ptr<SNGeoPlace> place() const { return modelSlot<SNGeoPlace>(Slot::place); }
    const Value* description() const { return objectSlot(Slot::description); }
    const Value* wiki_page() const { return objectSlot(Slot::wiki_page); }
    const Value* members_count() const { return objectSlot(Slot::members_count); }
    std::shared_ptr<SNCounters> counters() const { return modelSlot<SNCounters>(Slot::counters); }
    const Value* start_date() const { return objectSlot(Slot::start_date); }
    const Value* end_date() const { return objectSlot(Slot::end_date); }
    const Value* finish_date() const { return objectSlot(Slot::finish_date); }
    const Value* can_post() const { return objectSlot(Slot::can_post); }
    const Value* can_see_all_posts() const { return objectSlot(Slot::can_see_all_posts); }
    const Value* can_create_topic() const { return objectSlot(Slot::can_create_topic); }
    const Value* can_upload_doc() const { return objectSlot(Slot::can_upload_doc); }
    const Value* activity() const { return objectSlot(Slot::activity); }
    const Value* status() const { return objectSlot(Slot::status); }
    std::shared_ptr<SNAudio> status_audio() const { return modelSlot<SNAudio>(Slot::status_audio); }
    std::shared_ptr<SNGroupContacts> contacts() const { return modelSlot<SNGroupContacts>(Slot::contacts); }
    std::shared_ptr<SNGroupLinks> links() const { return modelSlot<SNGroupLinks>(Slot::links); }
    const Value* fixed_post() const { return objectSlot(Slot::fixed_post); }
    const Value* verified() const { return objectSlot(Slot::verified); }
    const Value* site() const { return objectSlot(Slot::site); }
    const Value* photo_50() const { return objectSlot(Slot::photo_50); }
    const Value* photo_100() const { return objectSlot(Slot::photo_100); }
    const Value* photo_200() const { return objectSlot(Slot::photo_200); }
    const Value* photo_max_orig() const { return objectSlot(Slot::photo_max_orig); }
    const Value* is_request() const { return objectSlot(Slot::is_request); }
    const Value* is_invite() const { return objectSlot(Slot::is_invite); }
    std::shared_ptr<SNPhotoArray> photos() const { return modelSlot<SNPhotoArray>(Slot::photos); }
    const Value* photos_count() const { return objectSlot(Slot::photos_count); }
    const Value* invited_by() const { return objectSlot(Slot::invited_by); }
    // The only integer accessor here: integerSlot yields an int64_t, so an absent invite_state
    // reads as 0 and cannot be told apart from a real 0, unlike the Value pointers, which are null
    // when absent.
    int64_t invite_state() const { return integerSlot(Slot::invite_state); }
    const Value* deactivated() const { return objectSlot(Slot::deactivated); }
    const Value* blacklisted() const { return objectSlot(Slot::blacklisted); }

private:
    // Slot numbers are the positions the three slot readers take. The enum is private, so only
    // these accessors name them, and a subclass starts from kSlotEnd instead.
    struct Slot {
        enum : size_t {
            // Starting at SNApiObject::kSlotEnd keeps these positions clear of the base's own, and
            // each following name is one higher. With a base end of B, id is B, name is B+1,
            // blacklisted is B+41, and this class's kSlotEnd is B+42.
            id = SNApiObject::kSlotEnd,
            name,
            screen_name,
            is_closed,
            type,
            is_admin,
            admin_level,
            is_member,
            city,
            country,
            place,
            description,
            wiki_page,
            members_count,
            counters,
            start_date,
            end_date,
            finish_date,
            can_post,
            can_see_all_posts,
            can_create_topic,
            can_upload_doc,
            activity,
            status,
            status_audio,
            contacts,
            links,
            fixed_post,
            verified,
            site,
            photo_50,
            photo_100,
            photo_200,
            photo_max_orig,
            is_request,
            is_invite,
            photos,
            photos_count,
            invited_by,
            invite_state,
            deactivated,
            // The last entry. kSlotEnd below is computed from it, so a slot appended after it has
            // to take its place in that expression too.
            blacklisted,
        };
    };

public:
    // Where the slots of a class derived from this one start.
    static constexpr size_t kSlotEnd = Slot::blacklisted + 1;
};
