#pragma once
// SNApiGroups: the API's "groups" methods, as requests ready to execute (SNRequest). A value; any thread.

#include <cstdint>
#include <memory>

#include "social/SNApiBase.h"

class SNApiGroups : public SNApiBase {
public:
    SNApiGroups() : SNApiBase("groups") {}

    // groups.getById, parsed as SNGroups.
    std::shared_ptr<SNRequest> getById(OrderedDictionary parameters) const;
};
