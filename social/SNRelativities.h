#pragma once
// SNRelativities: a list of SNRelative from a reply (see SNApiObjectArray for its two forms).

#include "social/SNApiObjectArray.h"
#include "social/SNRelative.h"

class SNRelativities : public SNApiObjectArray {
    SN_DECLARE_LIST_CLASS(SNRelativities)

    // The element at the index as a SNRelative; null when it is something else or out of range.
    std::shared_ptr<SNRelative> at(size_t index) const { return objectAs<SNRelative>(index); }
};
