#pragma once
// SNPhotoArray: a list of SNPhoto from a reply (see SNApiObjectArray for its two forms).

#include "social/SNApiObjectArray.h"
#include "social/SNPhoto.h"

class SNPhotoArray : public SNApiObjectArray {
    SN_DECLARE_LIST_CLASS(SNPhotoArray)

    // The element at the index as a SNPhoto; null when it is something else or out of range.
    std::shared_ptr<SNPhoto> at(size_t index) const { return objectAs<SNPhoto>(index); }
};
