// Mapping a decoded users.get reply onto the social client's model objects: 1,000 users of 40 members
// each (texts, numbers, a nested city and counters), as the share dialog's owner lookup does for one.
// The goal is under 10 ms a reply in an optimised build.

#include <string>

#include <benchmark/benchmark.h>

#include "platform/foundation/Value.h"
#include "social/SNUsersArray.h"

namespace {

constexpr int UserCount = 1000;

Value makeReply()
{
    static const char* const texts[] = {"first_name", "last_name", "first_name_acc", "last_name_acc", "first_name_gen",
                                        "last_name_gen", "first_name_dat", "last_name_dat", "first_name_ins", "last_name_ins",
                                        "bdate", "screen_name", "mobile_phone", "home_phone", "status", "nickname",
                                        "phone", "faculty_name", "university_name", "books", "games", "interests",
                                        "movies", "tv", "about", "music", "activities", "photo_50", "photo_100",
                                        "photo_200"};
    static const char* const numbers[] = {"sex", "online", "has_mobile", "can_post", "can_see_all_posts",
                                          "relation", "wall_comments", "verified"};
    Value::Array users;
    users.reserve(UserCount);
    for (int i = 0; i < UserCount; ++i) {
        Value::Dictionary user;
        user["id"] = Value(100000 + i);
        for (const char* key : texts) user[key] = Value(std::string(key) + " of user " + std::to_string(i));
        for (const char* key : numbers) user[key] = Value(i % 2);
        user["city"] = Value(Value::Dictionary{{"id", Value(2)}, {"title", Value("Berlin")}});
        // 40 members: id, 30 texts, 8 numbers and the city.
        users.emplace_back(std::move(user));
    }
    return Value(Value::Dictionary{{"response", Value(std::move(users))}});
}

void MapUsersGetReply(benchmark::State& state)
{
    const Value reply = makeReply();
    for (auto _ : state) {
        auto users = std::make_shared<SNUsersArray>();
        users->initWithDictionary(reply);
        benchmark::DoNotOptimize(users->count());
    }
    state.SetItemsProcessed(state.iterations() * UserCount);
}
BENCHMARK(MapUsersGetReply)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
