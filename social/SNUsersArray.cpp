#include "social/SNUsersArray.h"

const SNClassInfo& SNUsersArray::classInfo()
{
    static const SNClassInfo info("SNUsersArray", &SNApiObjectArray::classInfo(), {},
                                  [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNUsersArray>()); });
    return info;
}

const SNClassInfo* SNUsersArray::objectClass() const
{
    return &SNUser::classInfo();
}
