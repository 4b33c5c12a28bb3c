/*
 * Describes a school record for the reply mapper and normalises its "id" before mapping. classInfo
 * registers, once per process, the property names and attribute texts the mapper uses, with
 * SNApiObject as parent and a factory for new instances. initWithDictionary hands the reply to
 * SNApiObject, sometimes after rewriting "id" in a copy.
 */
#include "social/SNSchool.h"

#include "social/SNUtil.h"

const SNClassInfo& SNSchool::classInfo()
{
    // A function-local static: it is built on the first call, and every later call returns the
    // same record.
    static const SNClassInfo info(
        "SNSchool", &SNApiObject::classInfo(),
        {
            {"id", "T@\"NSNumber\",&,N,V_id"},
            {"country", "T@\"NSNumber\",&,N,V_country"},
            {"city", "T@\"NSNumber\",&,N,V_city"},
            {"name", "T@\"NSString\",&,N,V_name"},
            {"year_from", "T@\"NSNumber\",&,N,V_year_from"},
            {"year_to", "T@\"NSNumber\",&,N,V_year_to"},
            {"year_graduated", "T@\"NSNumber\",&,N,V_year_graduated"},
            {"Mclass", "T@\"NSString\",&,N,V_Mclass"},
            {"speciality", "T@\"NSString\",&,N,V_speciality"},
            {"type", "T@\"NSNumber\",&,N,V_type"},
            {"type_str", "T@\"NSString\",&,N,V_type_str"},
        },
        [] { return std::shared_ptr<SNApiObject>(std::make_shared<SNSchool>()); });
    return info;
}

void SNSchool::initWithDictionary(const Value& dictionary)
{
    const Value* id = dictionary.get("id");
    // A missing or non-text id maps unchanged, with no copy made.
    if (!id || !id->isString()) {
        SNApiObject::initWithDictionary(dictionary);
        return;
    }
    // The caller's dictionary is left as it was; only the copy is rewritten.
    Value copy = dictionary;
    // A text that parseNumberString turns into a number replaces the text. Otherwise the key is
    // removed, so the id slot stays null instead of holding text.
    if (auto number = SNUtil::parseNumberString(*id)) copy.set("id", *number);
    else copy.remove("id");
    SNApiObject::initWithDictionary(copy);
}
