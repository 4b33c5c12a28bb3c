/*
 * Describes SNCity as a geo object with no properties of its own.
 */
#include "social/SNCity.h"

const SNClassInfo& SNCity::classInfo()
{
    static const SNClassInfo info(
        "SNCity", &SNGeoObject::classInfo(),
        {},
        [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNCity>()); });
    return info;
}
