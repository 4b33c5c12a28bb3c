#pragma once
// SNApiUsers: the API's "users" methods, as requests ready to execute (SNRequest). A value; any thread.

#include <cstdint>
#include <memory>

#include "social/SNApiBase.h"

class SNApiUsers : public SNApiBase {
public:
    SNApiUsers() : SNApiBase("users") {}

    // users.get, parsed as SNUsersArray; without parameters: the signed-in user.
    std::shared_ptr<SNRequest> get() const;
    std::shared_ptr<SNRequest> get(OrderedDictionary parameters) const;
    // users.search, parsed as SNUsersArray.
    std::shared_ptr<SNRequest> search(OrderedDictionary parameters) const;
    // users.isAppUser, of the signed-in user or of "user_id".
    std::shared_ptr<SNRequest> isAppUser() const;
    std::shared_ptr<SNRequest> isAppUser(int64_t userId) const;
    std::shared_ptr<SNRequest> getSubscriptions() const;
    std::shared_ptr<SNRequest> getSubscriptions(OrderedDictionary parameters) const;
    // users.getFollowers, parsed as SNUsersArray.
    std::shared_ptr<SNRequest> getFollowers() const;
    std::shared_ptr<SNRequest> getFollowers(OrderedDictionary parameters) const;
};
