#include "social/SNGroups.h"

const SNClassInfo& SNGroups::classInfo()
{
    static const SNClassInfo info("SNGroups", &SNApiObjectArray::classInfo(), {},
                                  [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNGroups>()); });
    return info;
}

const SNClassInfo* SNGroups::objectClass() const
{
    return &SNGroup::classInfo();
}
