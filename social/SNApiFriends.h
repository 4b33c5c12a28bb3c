#pragma once
// SNApiFriends: the API's "friends" methods, as requests ready to execute (SNRequest). A value; any thread.

#include <cstdint>
#include <memory>

#include "social/SNApiBase.h"

class SNApiFriends : public SNApiBase {
public:
    SNApiFriends() : SNApiBase("friends") {}

    // friends.get, parsed as SNUsersArray.
    std::shared_ptr<SNRequest> get() const;
    std::shared_ptr<SNRequest> get(OrderedDictionary parameters) const;
};
