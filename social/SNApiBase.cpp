/*
 * Builds a group's requests by joining the group name and the method and handing them to
 * SNRequest's factory.
 */
#include "social/SNApiBase.h"

std::shared_ptr<SNRequest> SNApiBase::prepareRequestWithMethodName(const std::string& methodName, OrderedDictionary parameters) const
{
    // The short form is GET with no model class.
    return prepareRequestWithMethodName(methodName, std::move(parameters), "GET");
}

std::shared_ptr<SNRequest> SNApiBase::prepareRequestWithMethodName(const std::string& methodName, OrderedDictionary parameters,
                                                                   const std::string& httpMethod, const SNClassInfo* modelClass) const
{
    // Example: group "friends" and method "get" give "friends.get".
    return SNRequest::requestWithMethod(methodGroup_ + "." + methodName, std::move(parameters), httpMethod, modelClass);
}
