/*
 * Checks how decoded JSON replies are mapped onto the social model classes. json() decodes a text
 * through NSJSONSerialization, and mapped<T>() builds a T and fills it with initWithDictionary.
 * The tests cover how SNPropertyHelper classifies property type codes, and which reply values a
 * property keeps or drops. They also cover how list classes take both a bare array and a
 * count/items object, how serialize() gives the reply back, and how several threads map replies at
 * once. Every test runs on the TrxTest fixture.
 */
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSJSONSerialization.h"
#include "social/SNAudios.h"
#include "social/SNCity.h"
#include "social/SNGroups.h"
#include "social/SNPhotoArray.h"
#include "social/SNPropertyHelper.h"
#include "social/SNSchools.h"
#include "social/SNUsersArray.h"
#include "tests/support/TestSupport.h"

namespace {

// Fragments are allowed, so a bare array or scalar also decodes. A text that fails to decode is
// recorded as a test failure naming the text, and the default Value is returned so the test goes
// on instead of stopping.
Value json(const std::string& text)
{
    auto value = NSJSONSerialization::JSONObjectWithData(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), NSJSONReadingAllowFragments);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(Value());
}

template <class T>
std::shared_ptr<T> mapped(const std::string& text)
{
    // A text that does not decode still fills the object, from the default Value that json()
    // returns.
    auto object = std::make_shared<T>();
    object->initWithDictionary(json(text));
    return object;
}

class SNModelTest : public TrxTest {};

TEST_F(SNModelTest, PropertiesAreDescribedByTheirTypeCodes)
{
    // attributes is a property attribute string: T plus a type code, then flags. A className of
    // nullopt means the helper reports no class name for that code.
    struct Case {
        const char* attributes;
        std::optional<std::string> className;
        bool primitive;
        bool model;
        bool list;
        const SNClassInfo* propertyClass;
    };
    // The double and float codes both read as "double", and q, Q and i all read as "int". A bare @
    // reads as "id" and counts as primitive. A quoted class name gives that name. Only SNCity is a
    // model and only SNPhotoArray a model list, each with its class info. SNPersonal has a name
    // but no class info, and B and c give nothing.
    const std::vector<Case> cases = {
        {"Td,N,V_x", "double", true, false, false, nullptr},
        {"Tf,N", "double", true, false, false, nullptr},
        {"Tq,N,V_x", "int", true, false, false, nullptr},
        {"TQ,N", "int", true, false, false, nullptr},
        {"Ti,N", "int", true, false, false, nullptr},
        {"T@,&,N", "id", true, false, false, nullptr},
        {"T@\"NSString\",&,N,V_x", "NSString", false, false, false, nullptr},
        {"T@\"SNCity\",&,N,V_x", "SNCity", false, true, false, &SNCity::classInfo()},
        {"T@\"SNPhotoArray\",&,N,V_x", "SNPhotoArray", false, false, true, &SNPhotoArray::classInfo()},
        {"T@\"SNPersonal\",&,N,V_x", "SNPersonal", false, false, false, nullptr},
        {"TB,N,V_x", std::nullopt, false, false, false, nullptr},
        {"Tc,N,V_x", std::nullopt, false, false, false, nullptr},
    };
    SNUser::classInfo();   // registers the classes a user refers to
    for (const Case& c : cases) {
        // Only the attribute string varies from case to case; the property name is always "x".
        const SNPropertyDeclaration declaration{"x", c.attributes};
        const SNPropertyHelper helper(declaration, 0);
        EXPECT_EQ(helper.propertyClassName(), c.className) << "case " << c.attributes;
        EXPECT_EQ(helper.isPrimitive(), c.primitive) << "case " << c.attributes;
        EXPECT_EQ(helper.isModel(), c.model) << "case " << c.attributes;
        EXPECT_EQ(helper.isModelsArray(), c.list) << "case " << c.attributes;
        EXPECT_EQ(helper.propertyClass(), c.propertyClass) << "case " << c.attributes;
    }

    // A class's walk: its own properties, then its bases' up to the model base, each with its class's
    // count; the base's own bookkeeping ("fields") is never mapped.
    std::vector<std::pair<std::string, size_t>> walked;
    // The expected list fixes the walk's order, id before title, and each call's count is SNCity's
    // own two properties.
    SNCity().enumPropertiesWithBlock([&](const SNPropertyHelper& p, size_t count) { walked.emplace_back(p.propertyName(), count); });
    EXPECT_EQ(walked, (std::vector<std::pair<std::string, size_t>>{{"id", 2}, {"title", 2}}));
    size_t userProperties = 0;
    // Only the last count is kept. SNUser's count is 86, so adding or removing a mapped SNUser
    // property changes this expectation.
    SNUser().enumPropertiesWithBlock([&](const SNPropertyHelper&, size_t count) { userProperties = count; });
    EXPECT_EQ(userProperties, 86u);
    // These two names belong to SNApiObject and are skipped by every class's walk.
    EXPECT_EQ(SNApiObject().ignoredProperties(), (std::vector<std::string>{"objectClass", "fields"}));
}

TEST_F(SNModelTest, AReplyFillsTheDeclaredPropertiesAndNestedModels)
{
    // The reply mixes declared scalars, a key that no class declares, nested objects for model
    // properties, an array for a list class and an array for a property whose class the client
    // lacks.
    auto user = mapped<SNUser>(R"({"id": 1, "first_name": "A", "can_post": 1, "nobody_declares": "x",
        "city": {"id": 2, "title": "Berlin"}, "counters": {"friends": 12, "photos": 3},
        "bdateIntervalSort": 1.5, "status_loaded": true, "personal": {"langs": ["de"]},
        "photos": [{"id": 9, "owner_id": 7}], "lists": [1, 2]})");
    EXPECT_EQ(*user->id(), Value(1));
    EXPECT_EQ(*user->first_name(), Value("A"));
    EXPECT_EQ(*user->can_post(), Value(1));
    // An undeclared key is not stored: reading it gives an empty SNPropertyValue.
    EXPECT_EQ(user->valueForKey("nobody_declares"), SNPropertyValue());
    ASSERT_NE(user->city(), nullptr);
    EXPECT_EQ(*user->city()->id(), Value(2));
    EXPECT_EQ(*user->city()->title(), Value("Berlin"));
    EXPECT_EQ(*user->counters()->friends(), Value(12));
    EXPECT_DOUBLE_EQ(user->bdateIntervalSort(), 1.5);
    EXPECT_TRUE(user->status_loaded());
    // A class the client does not have takes the decoded value as it stands.
    EXPECT_EQ(*user->personal(), json(R"({"langs": ["de"]})"));
    ASSERT_NE(user->photos(), nullptr);   // a list given as an array: its elements stay as decoded
    EXPECT_EQ(user->photos()->count(), 1u);
    // The element was decoded as a dictionary but was not turned into an SNPhoto, so the typed
    // accessor at() gives null for it.
    EXPECT_EQ(user->photos()->at(0), nullptr);
    EXPECT_EQ(*user->lists(), json("[1, 2]"));
    // Keys absent from the reply leave object properties null.
    EXPECT_EQ(user->last_name(), nullptr);
    EXPECT_EQ(user->country(), nullptr);

    // Integers and reals stay apart.
    auto photo = mapped<SNPhoto>(R"({"id": 5, "owner_id": -3, "width": 604.0})");
    // id 5 stays an integer and width 604.0 stays a real even though its value is whole.
    // attachmentString joins owner_id and id, so owner -3 and id 5 give "photo-3_5".
    EXPECT_TRUE(photo->id()->isInteger());
    EXPECT_TRUE(photo->width()->isReal());
    EXPECT_EQ(photo->attachmentString(), "photo-3_5");
}

TEST_F(SNModelTest, ValuesOfTheWrongKindAreDropped)
{
    struct Case {
        const char* name;
        const char* reply;
        // Whether the reply's value replaces the one set before it.
        bool kept;
    };
    // Reading the table: null, text and containers are dropped for a number, and null or
    // containers are dropped for a text. A boolean or a real still counts as a number, a number
    // counts for a BOOL, and an integer counts for a real scalar.
    const std::vector<Case> cases = {
        {"null for a number", R"({"can_post": null})", false},
        {"text for a number", R"({"can_post": "1"})", false},
        {"object for a number", R"({"can_post": {"a": 1}})", false},
        {"array for a text", R"({"first_name": ["A"]})", false},
        {"object for a text", R"({"first_name": {"a": 1}})", false},
        {"null for a text", R"({"first_name": null})", false},
        {"text for a real scalar", R"({"bdateIntervalSort": "1.5"})", false},
        {"null for a BOOL", R"({"status_loaded": null})", false},
        {"number for a model", R"({"city": 5})", false},
        {"array for a model", R"({"city": [1]})", false},
        {"text for a list", R"({"photos": "none"})", false},
        {"boolean for a number", R"({"can_post": true})", true},
        {"real for a number", R"({"can_post": 1.0})", true},
        {"number for a BOOL", R"({"status_loaded": 1})", true},
        {"integer for a real scalar", R"({"bdateIntervalSort": 2})", true},
    };
    for (const Case& c : cases) {
        auto user = std::make_shared<SNUser>();
        // What the user had before the reply: a kept value replaces it, a dropped one leaves it.
        user->initWithDictionary(json(R"({"can_post": 0, "first_name": "Before", "bdateIntervalSort": 7.0,
                                          "status_loaded": false, "city": {"id": 1}, "photos": [1]})"));
        // Every seed differs from the value its kept case sends, so a change in the serialized
        // value proves the reply was kept. For example, can_post goes from 0 to true, and
        // bdateIntervalSort goes from 7.0 to 2.
        const Value before = user->serialize();
        // parse applies a second reply over the first; properties the reply does not name keep
        // their values.
        user->parse(json(c.reply));
        const Value after = user->serialize();
        // Each reply has exactly one key, so its first key names the property under test.
        const std::string key = json(c.reply).asDictionary()->begin()->first;
        const bool modelOrList = key == "city" || key == "photos";
        if (modelOrList) {
            // A nested model or list that gets no dictionary (or array) becomes nil.
            EXPECT_EQ(after.get(key), nullptr) << "case " << c.name;
        } else {
            // On failure the stored value's description is printed beside the case name.
            EXPECT_EQ(*after.get(key) != *before.get(key), c.kept) << "case " << c.name << ": " << after.get(key)->description();
        }
    }
}

TEST_F(SNModelTest, ListsTakeBothReplyFormsAndKeepWhatIsNoObject)
{
    // The plain form: response holds the array itself, and count is its length, 2.
    auto plain = mapped<SNUsersArray>(R"({"response": [{"id": 1}, {"id": 2}]})");
    EXPECT_EQ(plain->count(), 2u);
    ASSERT_NE(plain->at(1), nullptr);
    EXPECT_EQ(*plain->at(1)->id(), Value(2));

    // The paged form: count is taken from the reply, 40, not from the two items held. The text
    // element is kept as a Value and is read through objectAtIndex instead of at().
    auto paged = mapped<SNGroups>(R"({"response": {"count": 40, "items": [{"id": 3, "name": "G"}, "text"]}})");
    EXPECT_EQ(paged->count(), 40u);
    ASSERT_EQ(paged->items().size(), 2u);
    EXPECT_EQ(*paged->at(0)->name(), Value("G"));
    EXPECT_EQ(std::get<Value>(paged->objectAtIndex(1)), Value("text"));

    // With no response wrapper, a top-level count/items object maps the same way: count 3 with one
    // item.
    auto bare = mapped<SNUsersArray>(R"({"count": 3, "items": [{"id": 4}]})");
    EXPECT_EQ(bare->count(), 3u);
    EXPECT_EQ(*bare->at(0)->id(), Value(4));

    // After the add, count reads 2 rather than 4: the reported count of 3 gives way to the number
    // of items held.
    bare->addObject(Value("more"));
    EXPECT_EQ(bare->count(), 2u);
    bare->removeObject(Value("more"));
    // The removal and the insertion leave two items, and the mapped user moves from index 0 to
    // index 1.
    bare->insertObject(std::make_shared<SNUser>(), 0);
    EXPECT_EQ(bare->count(), 2u);
    EXPECT_EQ(*bare->at(1)->id(), Value(4));

    // A numeric text id such as "12" is read as the number 12. Text that is no number leaves id
    // null, and a number passes unchanged.
    auto schools = mapped<SNSchools>(R"({"response": [{"id": "12", "name": "S"}, {"id": "twelve"}, {"id": 13}]})");
    EXPECT_EQ(*schools->at(0)->id(), Value(12));
    EXPECT_EQ(schools->at(1)->id(), nullptr);
    EXPECT_EQ(*schools->at(2)->id(), Value(13));

    // Audio lists lead with their owner when the first element has a name.
    auto audios = std::make_shared<SNAudios>();
    // Here the element class is passed explicitly. The first element has a name, so it becomes the
    // owner and is taken out of the items: three elements leave two, the audio titled T and the
    // bare 7.
    audios->initWithDictionary(json(R"({"count": 2, "items": [{"name": "Owner", "id": 5}, {"id": 1, "title": "T"}, 7]})"),
                               audios->objectClass());
    ASSERT_NE(audios->user(), nullptr);
    EXPECT_EQ(*audios->user()->name(), Value("Owner"));
    ASSERT_EQ(audios->items().size(), 2u);
    EXPECT_EQ(*audios->at(0)->title(), Value("T"));
    EXPECT_EQ(std::get<Value>(audios->objectAtIndex(1)), Value(7));
}

TEST_F(SNModelTest, SerializingGivesTheReplyBack)
{
    auto user = mapped<SNUser>(R"({"id": 1, "first_name": "A", "counters": {"friends": 12},
        "schools": [{"id": 2, "name": "S"}], "status_loaded": true})");
    // Nested models and lists serialize back to the dictionaries and arrays they came from.
    const Value serialized = user->serialize();
    EXPECT_EQ(*serialized.get("first_name"), Value("A"));
    EXPECT_EQ(*serialized.get("counters"), json(R"({"friends": 12})"));
    EXPECT_EQ(*serialized.get("schools"), json(R"([{"id": 2, "name": "S"}])"));
    // A property the reply never set is left out of the serialized form entirely.
    EXPECT_EQ(serialized.get("last_name"), nullptr);
    // Scalars always read as numbers.
    EXPECT_EQ(*serialized.get("status_loaded"), Value(true));
    // A scalar the reply never set still appears, as its default 0.0.
    EXPECT_EQ(*serialized.get("bdateIntervalSort"), Value(0.0));
    // An empty list serializes to null, not to an empty array.
    EXPECT_TRUE(SNUsersArray().serialize().isNull());
}

TEST_F(SNModelTest, RepliesMapOnSeveralThreadsAtOnce)
{
    // Two hundred users, each with a nested model, a paged list whose id is text and a plain list,
    // so every kind of property is mapped on every thread.
    std::string reply = R"({"response": [)";
    for (int i = 0; i < 200; ++i) {
        reply += (i ? "," : "") + std::string(R"({"id": )") + std::to_string(i) +
                 R"(, "first_name": "N", "city": {"id": 1}, "schools": {"count": 1, "items": [{"id": "5"}]}, "universities": [{"id": 6}]})";
    }
    reply += "]}";
    const Value decoded = json(reply);
    std::vector<std::shared_ptr<SNApiObject>> results(3);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        // t is captured by value, and each thread writes only its own slot in results.
        threads.emplace_back([&, t] {
            // Each thread maps another class first, so the tables are built while the others read.
            std::shared_ptr<SNApiObject> list;
            if (t == 0) list = std::make_shared<SNUsersArray>();
            if (t == 1) list = std::make_shared<SNGroups>();
            if (t == 2) list = std::make_shared<SNPhotoArray>();
            // The result of this first mapping is dropped; only its effect on the shared class
            // tables matters to the test.
            list->initWithDictionary(decoded);
            auto users = std::make_shared<SNUsersArray>();
            users->initWithDictionary(decoded);
            results[t] = users;
        });
    }
    // Every thread is joined before results are read.
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) {
        auto users = std::static_pointer_cast<SNUsersArray>(result);
        ASSERT_EQ(users->count(), 200u);
        EXPECT_EQ(*users->at(199)->id(), Value(199));
        EXPECT_EQ(*users->at(199)->schools()->at(0)->id(), Value(5));
        // Every thread's users must serialize exactly like thread 0's.
        EXPECT_EQ(users->serialize(), std::static_pointer_cast<SNUsersArray>(results[0])->serialize());
    }
}

}  // namespace
