#include "social/SNGroupLinks.h"

const SNClassInfo& SNGroupLinks::classInfo()
{
    static const SNClassInfo info("SNGroupLinks", &SNApiObjectArray::classInfo(), {},
                                  [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNGroupLinks>()); });
    return info;
}

const SNClassInfo* SNGroupLinks::objectClass() const
{
    return &SNGroupLink::classInfo();
}
