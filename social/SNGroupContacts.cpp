#include "social/SNGroupContacts.h"

const SNClassInfo& SNGroupContacts::classInfo()
{
    static const SNClassInfo info("SNGroupContacts", &SNApiObjectArray::classInfo(), {},
                                  [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNGroupContacts>()); });
    return info;
}

const SNClassInfo* SNGroupContacts::objectClass() const
{
    return &SNGroupContact::classInfo();
}
