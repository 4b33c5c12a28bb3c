#pragma once
// SNUniversities: a list of SNUniversity from a reply (see SNApiObjectArray for its two forms).

#include "social/SNApiObjectArray.h"
#include "social/SNUniversity.h"

class SNUniversities : public SNApiObjectArray {
    SN_DECLARE_LIST_CLASS(SNUniversities)

    // The element at the index as a SNUniversity; null when it is something else or out of range.
    std::shared_ptr<SNUniversity> at(size_t index) const { return objectAs<SNUniversity>(index); }
};
