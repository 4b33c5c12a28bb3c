#pragma once
// SNSchools: a list of SNSchool from a reply (see SNApiObjectArray for its two forms).

#include "social/SNApiObjectArray.h"
#include "social/SNSchool.h"

class SNSchools : public SNApiObjectArray {
    SN_DECLARE_LIST_CLASS(SNSchools)

    // The element at the index as a SNSchool; null when it is something else or out of range.
    std::shared_ptr<SNSchool> at(size_t index) const { return objectAs<SNSchool>(index); }
};
