#include "social/SNPhotoArray.h"

const SNClassInfo& SNPhotoArray::classInfo()
{
    static const SNClassInfo info("SNPhotoArray", &SNApiObjectArray::classInfo(), {},
                                  [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNPhotoArray>()); });
    return info;
}

const SNClassInfo* SNPhotoArray::objectClass() const
{
    return &SNPhoto::classInfo();
}
