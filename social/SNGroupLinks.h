#pragma once
// SNGroupLinks: a list of SNGroupLink from a reply (see SNApiObjectArray for its two forms).

#include "social/SNApiObjectArray.h"
#include "social/SNGroupLink.h"

class SNGroupLinks : public SNApiObjectArray {
    SN_DECLARE_LIST_CLASS(SNGroupLinks)

    // The element at the index as a SNGroupLink; null when it is something else or out of range.
    std::shared_ptr<SNGroupLink> at(size_t index) const { return objectAs<SNGroupLink>(index); }
};
