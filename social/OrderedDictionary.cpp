/*
 * Stores pairs in a vector in insertion order and finds keys by linear search, so each lookup, set
 * and removal costs time in proportion to the count. The constructor goes through setObject and
 * insertObject through removeObjectForKey, which keeps each key present at most once.
 */
#include "social/OrderedDictionary.h"

#include <algorithm>

OrderedDictionary::OrderedDictionary(std::initializer_list<std::pair<std::string, Value>> pairs)
{
    entries_.reserve(pairs.size());
    // Going through setObject makes a repeated key keep its first place and take its last value:
    // {a:1, b:2, a:3} yields a=3, b=2.
    for (const auto& [key, value] : pairs) setObject(value, key);
}

void OrderedDictionary::setObject(Value value, const std::string& key)
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == key; });
    if (it != entries_.end()) it->second = std::move(value);
    else entries_.emplace_back(key, std::move(value));
}

void OrderedDictionary::removeObjectForKey(const std::string& key)
{
    // erase_if would remove every match, though setObject and insertObject leave at most one per
    // key.
    std::erase_if(entries_, [&](const auto& entry) { return entry.first == key; });
}

const Value* OrderedDictionary::objectForKey(const std::string& key) const
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == key; });
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> OrderedDictionary::keyEnumerator() const
{
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& entry : entries_) keys.push_back(entry.first);
    return keys;
}

std::vector<std::string> OrderedDictionary::reverseKeyEnumerator() const
{
    auto keys = keyEnumerator();
    std::reverse(keys.begin(), keys.end());
    return keys;
}

void OrderedDictionary::insertObject(Value value, const std::string& key, size_t index)
{
    // Removing first means the index counts positions without the key: with a, b, c, inserting b
    // at 2 leaves a, c, then puts b at 2, giving a, c, b.
    removeObjectForKey(key);
    entries_.emplace(entries_.begin() + std::ptrdiff_t(std::min(index, entries_.size())), key, std::move(value));
}

std::optional<std::string> OrderedDictionary::keyAtIndex(size_t index) const
{
    if (index >= entries_.size()) return std::nullopt;
    return entries_[index].first;
}

Value::Dictionary OrderedDictionary::copy() const
{
    // The map is built from the pairs, so the copy does not keep their order.
    return Value::Dictionary(entries_.begin(), entries_.end());
}

std::string OrderedDictionary::descriptionWithLocale(size_t indent) const
{
    const std::string pad(indent * 4, ' ');
    std::string text = pad + "{\n";
    for (const auto& [key, value] : entries_) {
        // Text values are written bare, without quotes; other values use their description.
        text += pad + "    " + key + " = " + (value.isString() ? *value.asString() : value.description()) + ";\n";
    }
    return text + pad + "}\n";
}
