#include "social/SNSchools.h"

const SNClassInfo& SNSchools::classInfo()
{
    static const SNClassInfo info("SNSchools", &SNApiObjectArray::classInfo(), {},
                                  [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNSchools>()); });
    return info;
}

const SNClassInfo* SNSchools::objectClass() const
{
    return &SNSchool::classInfo();
}
