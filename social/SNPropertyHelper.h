#pragma once
// SNPropertyHelper: the description of one declared property of a model class, read from its
// declaration the way the model mapping needs it: the reply key (the property's name), the class name
// taken from the type code, and whether the value is a scalar, a nested model or a nested list.
//
// Type codes: "f" and "d" give the class name "double"; "i", "q" and "Q" give "int"; "@" (an untyped
// object) gives "id"; a typed object T@"Name" gives "Name"; any other code (BOOL, char...) gives none.
//
// A value; any thread.

#include <cstddef>
#include <optional>
#include <string>

#include "social/SNClassInfo.h"
#include "social/SNObject.h"

class SNPropertyHelper : public SNObject {
public:
    // `slot`: where the property's value lives in an object of the declaring class.
    SNPropertyHelper(const SNPropertyDeclaration& property, size_t slot);

    const std::string& propertyName() const { return propertyName_; }
    // "double", "int", "id", a class name, or empty.
    const std::optional<std::string>& propertyClassName() const { return propertyClassName_; }
    // The model class named by propertyClassName (null for the primitive names, for the platform's own
    // classes and for names no class answers to).
    const SNClassInfo* propertyClass() const { return propertyClass_; }
    // The type code: the first attribute item without its "T".
    const std::string& typeCode() const { return typeCode_; }
    bool isPrimitive() const { return isPrimitive_; }
    bool isModelsArray() const { return isModelsArray_; }
    bool isModel() const { return isModel_; }
    const SNPropertyDeclaration& property() const { return *property_; }
    size_t slot() const { return slot_; }

    // YES for a BOOL or other scalar without a class name (its value is a number).
    bool isScalar() const;

    // What the mapping assigns, decided once from the type code.
    enum class Kind { Model, ModelsArray, AnyValue, Number, Double, Integer, Boolean, Text, Other };
    Kind kind() const { return kind_; }

private:
    const SNPropertyDeclaration* property_;
    size_t slot_;
    std::string propertyName_;
    std::string typeCode_;
    std::optional<std::string> propertyClassName_;
    const SNClassInfo* propertyClass_ { nullptr };
    bool isPrimitive_ { false };
    bool isModelsArray_ { false };
    bool isModel_ { false };
    Kind kind_ { Kind::Other };
};
