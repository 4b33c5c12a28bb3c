/*
 * Describes SNCountry as a geo object with no properties of its own.
 */
#include "social/SNCountry.h"

const SNClassInfo& SNCountry::classInfo()
{
    static const SNClassInfo info(
        "SNCountry", &SNGeoObject::classInfo(),
        {},
        [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNCountry>()); });
    return info;
}
