#include "social/SNUniversities.h"

const SNClassInfo& SNUniversities::classInfo()
{
    static const SNClassInfo info("SNUniversities", &SNApiObjectArray::classInfo(), {},
                                  [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNUniversities>()); });
    return info;
}

const SNClassInfo* SNUniversities::objectClass() const
{
    return &SNUniversity::classInfo();
}
