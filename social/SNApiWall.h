#pragma once
// SNApiWall: the API's "wall" methods, as requests ready to execute (SNRequest). A value; any thread.

#include <cstdint>
#include <memory>

#include "social/SNApiBase.h"

class SNApiWall : public SNApiBase {
public:
    SNApiWall() : SNApiBase("wall") {}

    // wall.post, sent as a POST.
    std::shared_ptr<SNRequest> post(OrderedDictionary parameters) const;
};
