#pragma once
// SNClassInfo: what the model mapping knows of a model class at run time, in place of the object
// runtime's class description: its name, its base class, its declared properties in declaration order
// (each a name and the runtime's attribute text, such as "T@\"NSString\",&,N" or "Td,N"), and how to
// make a new object of it. Classes register by name when their description is first made; a declared
// property whose class is a model class names it by a `classRef`, so a class's description registers
// every model class its properties use.
//
// Descriptions are made once and never change; any thread.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SNApiObject;
class SNClassInfo;

struct SNPropertyDeclaration {
    const char* name;
    // The runtime's attribute text: the first item is "T" and the type code.
    const char* attributes;
    // The description of the property's class when it is a model class of the client; null otherwise.
    const SNClassInfo& (*classRef)() = nullptr;
};

class SNClassInfo {
public:
    using Factory = std::shared_ptr<SNApiObject> (*)();

    // `superclass` is null only for SNApiObject itself. Registers the class under its name.
    SNClassInfo(std::string name, const SNClassInfo* superclass, std::vector<SNPropertyDeclaration> properties,
                Factory factory);
    SNClassInfo(const SNClassInfo&) = delete;
    SNClassInfo& operator=(const SNClassInfo&) = delete;

    const std::string& name() const { return name_; }
    const SNClassInfo* superclass() const { return superclass_; }
    // The properties this class declares itself (not its base classes'), in declaration order.
    const std::vector<SNPropertyDeclaration>& properties() const { return properties_; }
    // Where this class's properties start in an object's slots (the base classes' come first), and
    // where they end.
    size_t firstSlot() const { return firstSlot_; }
    size_t slotEnd() const { return firstSlot_ + properties_.size(); }
    // YES for this class and every class derived from `other`.
    bool isKindOf(const SNClassInfo& other) const;
    // A new, empty object of the class.
    std::shared_ptr<SNApiObject> make() const { return factory_(); }

    // The registered class of that name; null when there is none.
    static const SNClassInfo* classNamed(std::string_view name);

private:
    std::string name_;
    const SNClassInfo* superclass_;
    std::vector<SNPropertyDeclaration> properties_;
    Factory factory_;
    size_t firstSlot_ { 0 };
};
