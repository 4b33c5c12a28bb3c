#pragma once
// SNGroupContacts: a list of SNGroupContact from a reply (see SNApiObjectArray for its two forms).

#include "social/SNApiObjectArray.h"
#include "social/SNGroupContact.h"

class SNGroupContacts : public SNApiObjectArray {
    SN_DECLARE_LIST_CLASS(SNGroupContacts)

    // The element at the index as a SNGroupContact; null when it is something else or out of range.
    std::shared_ptr<SNGroupContact> at(size_t index) const { return objectAs<SNGroupContact>(index); }
};
