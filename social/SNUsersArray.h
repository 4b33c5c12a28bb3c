#pragma once
// SNUsersArray: a list of SNUser from a reply (see SNApiObjectArray for its two forms).

#include "social/SNApiObjectArray.h"
#include "social/SNUser.h"

class SNUsersArray : public SNApiObjectArray {
    SN_DECLARE_LIST_CLASS(SNUsersArray)

    // The element at the index as a SNUser; null when it is something else or out of range.
    std::shared_ptr<SNUser> at(size_t index) const { return objectAs<SNUser>(index); }
};
