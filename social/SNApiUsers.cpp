/*
 * Builds the users requests through prepareRequestWithMethodName. The parameterless get,
 * getSubscriptions and getFollowers forward an empty dictionary to their other overload, while the
 * two isAppUser overloads differ only in whether user_id is sent. get, search and getFollowers
 * send GET and map replies to SNUsersArray.
 */
#include "social/SNApiUsers.h"

#include "social/SNUsersArray.h"

std::shared_ptr<SNRequest> SNApiUsers::get() const
{
    return get({});
}

std::shared_ptr<SNRequest> SNApiUsers::get(OrderedDictionary parameters) const
{
    return prepareRequestWithMethodName("get", std::move(parameters), "GET", &SNUsersArray::classInfo());
}

std::shared_ptr<SNRequest> SNApiUsers::search(OrderedDictionary parameters) const
{
    return prepareRequestWithMethodName("search", std::move(parameters), "GET", &SNUsersArray::classInfo());
}

std::shared_ptr<SNRequest> SNApiUsers::isAppUser() const
{
    return prepareRequestWithMethodName("isAppUser", {});
}

std::shared_ptr<SNRequest> SNApiUsers::isAppUser(int64_t userId) const
{
    return prepareRequestWithMethodName("isAppUser", {{"user_id", Value(static_cast<long long>(userId))}});
}

std::shared_ptr<SNRequest> SNApiUsers::getSubscriptions() const
{
    return getSubscriptions({});
}

std::shared_ptr<SNRequest> SNApiUsers::getSubscriptions(OrderedDictionary parameters) const
{
    // Only the method and parameters are passed, so the verb and reply class are
    // prepareRequestWithMethodName's defaults, unlike get, search and getFollowers.
    return prepareRequestWithMethodName("getSubscriptions", std::move(parameters));
}

std::shared_ptr<SNRequest> SNApiUsers::getFollowers() const
{
    return getFollowers({});
}

std::shared_ptr<SNRequest> SNApiUsers::getFollowers(OrderedDictionary parameters) const
{
    return prepareRequestWithMethodName("getFollowers", std::move(parameters), "GET", &SNUsersArray::classInfo());
}
