/*
 * Builds the wall.post request, sent as a POST and naming no class for the reply.
 */
#include "social/SNApiWall.h"

std::shared_ptr<SNRequest> SNApiWall::post(OrderedDictionary parameters) const
{
    return prepareRequestWithMethodName("post", std::move(parameters), "POST");
}
