/*
 * Builds groups.getById requests whose replies map onto SNGroups; the caller gives every
 * parameter.
 */
#include "social/SNApiGroups.h"

#include "social/SNGroups.h"

std::shared_ptr<SNRequest> SNApiGroups::getById(OrderedDictionary parameters) const
{
    return prepareRequestWithMethodName("getById", std::move(parameters), "GET", &SNGroups::classInfo());
}
