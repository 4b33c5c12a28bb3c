#pragma once
// OrderedDictionary: a map of texts to values that keeps its keys in the order they were first set, so
// that a request's signature and the query it sends list the parameters alike. Setting a key again keeps
// its place. A value; one thread at a time.

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

class OrderedDictionary {
public:
    OrderedDictionary() = default;
    explicit OrderedDictionary(size_t capacity) { entries_.reserve(capacity); }
    // The pairs in the order given (a key given twice keeps its first place and its last value).
    OrderedDictionary(std::initializer_list<std::pair<std::string, Value>> pairs);

    // A new key goes to the end; an existing key keeps its place and takes the value.
    void setObject(Value value, const std::string& key);
    // Removes the value and the key from the order; nothing when absent.
    void removeObjectForKey(const std::string& key);
    size_t count() const { return entries_.size(); }
    // Null when absent.
    const Value* objectForKey(const std::string& key) const;
    // The keys in insertion order, and backwards.
    std::vector<std::string> keyEnumerator() const;
    std::vector<std::string> reverseKeyEnumerator() const;
    // Removes an existing key first, then puts the key at the index (the end when past it).
    void insertObject(Value value, const std::string& key, size_t index);
    // The key at the index; empty when past the end.
    std::optional<std::string> keyAtIndex(size_t index) const;
    // A plain map of the same pairs (without the order).
    Value::Dictionary copy() const;
    // "{\n    key = value;\n}\n" with four blanks an indent level, the pairs in order.
    std::string descriptionWithLocale(size_t indent = 0) const;

    // The pairs in order.
    const std::vector<std::pair<std::string, Value>>& pairs() const { return entries_; }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<std::pair<std::string, Value>> entries_;
};
