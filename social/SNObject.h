#pragma once
// SNObject: the common base of the social-network client's objects. It holds nothing; it lets the
// client's objects be held and found through one base (shared_from_this for any of them).

#include <memory>

class SNObject : public std::enable_shared_from_this<SNObject> {
public:
    SNObject() = default;
    virtual ~SNObject() = default;

protected:
    // The object as a shared pointer of its own class; the object must already be held by one.
    template <class T>
    std::shared_ptr<T> sharedAs()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template <class T>
    std::shared_ptr<const T> sharedAs() const
    {
        return std::static_pointer_cast<const T>(shared_from_this());
    }
};
