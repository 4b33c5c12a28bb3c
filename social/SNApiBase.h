#pragma once
// SNApiBase: the base of the API's method groups ("users", "wall"...): it names requests "<group>.<method>"
// through SNRequest's factory (parsed models, 30 s timeout). A value; any thread.

#include <memory>
#include <string>

#include "social/OrderedDictionary.h"
#include "social/SNClassInfo.h"
#include "social/SNObject.h"
#include "social/SNRequest.h"

class SNApiBase : public SNObject {
public:
    explicit SNApiBase(std::string methodGroup) : methodGroup_(std::move(methodGroup)) {}

    const std::string& methodGroup() const { return methodGroup_; }

    // A GET request of the group's method.
    std::shared_ptr<SNRequest> prepareRequestWithMethodName(const std::string& methodName, OrderedDictionary parameters) const;
    std::shared_ptr<SNRequest> prepareRequestWithMethodName(const std::string& methodName, OrderedDictionary parameters,
                                                            const std::string& httpMethod,
                                                            const SNClassInfo* modelClass = nullptr) const;

private:
    std::string methodGroup_;
};
