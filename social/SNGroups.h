#pragma once
// SNGroups: a list of SNGroup from a reply (see SNApiObjectArray for its two forms).

#include "social/SNApiObjectArray.h"
#include "social/SNGroup.h"

class SNGroups : public SNApiObjectArray {
    SN_DECLARE_LIST_CLASS(SNGroups)

    // The element at the index as a SNGroup; null when it is something else or out of range.
    std::shared_ptr<SNGroup> at(size_t index) const { return objectAs<SNGroup>(index); }
};
