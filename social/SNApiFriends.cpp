/*
 * Builds friends.get requests whose replies map onto SNUsersArray; the short form sends no
 * parameters.
 */
#include "social/SNApiFriends.h"

#include "social/SNUsersArray.h"

std::shared_ptr<SNRequest> SNApiFriends::get() const
{
    return get({});
}

std::shared_ptr<SNRequest> SNApiFriends::get(OrderedDictionary parameters) const
{
    return prepareRequestWithMethodName("get", std::move(parameters), "GET", &SNUsersArray::classInfo());
}
