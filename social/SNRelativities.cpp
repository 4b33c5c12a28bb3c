#include "social/SNRelativities.h"

const SNClassInfo& SNRelativities::classInfo()
{
    static const SNClassInfo info("SNRelativities", &SNApiObjectArray::classInfo(), {},
                                  [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNRelativities>()); });
    return info;
}

const SNClassInfo* SNRelativities::objectClass() const
{
    return &SNRelative::classInfo();
}
