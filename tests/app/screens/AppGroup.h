#pragma once
// What the screens' tests read of the app-group container as the watch application would: the
// suite's file on disk.

#include <filesystem>
#include <optional>
#include <string>

#include "app/model/Global.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"

namespace AppGroup {

// The value stored under `key` in the group's file; empty when the file or the key is missing.
inline std::optional<Value> stored(const std::string& key)
{
    const std::filesystem::path file = NSUserDefaults(Global::GroupSuiteName).filePath();
    const std::optional<Value> contents = PropertyList::fromFile(file);
    const Value* value = contents && contents->isDictionary() ? contents->get(key) : nullptr;
    return value ? std::optional<Value>(*value) : std::nullopt;
}

// Entry `training` of the per-exercise array stored under `key`; empty when there is none.
inline std::optional<Value> entry(const std::string& key, int32_t training)
{
    const std::optional<Value> array = stored(key);
    if (!array || !array->isArray() || size_t(training) >= array->count()) return std::nullopt;
    return array->at(size_t(training));
}

}  // namespace AppGroup
