#pragma once
// The crash record read back at the next launch: the line format of BBXFile.h. Ordinary code.

#include <optional>

#include "crashreporting/BBXCrashHandler/BBXFile.h"
#include "platform/foundation/Value.h"

// Reads the next line's object: whatever could be read of it, empty when the input holds no object there.
// At least one byte (the line feed) must separate two objects. `complete` (may be null) says whether the
// object ended with its closing brace.
std::optional<Value> BBXFileReadSection(BBXFile* file, bool* complete = nullptr);

// A whole record: up to 22 lines merged into one dictionary (a later line's keys replace earlier ones),
// with "file_lines" set to the number of lines that arrived whole; reading stops at the first line that
// did not (what could be read of it is merged all the same). A file that cannot be opened gives only
// "file_lines" = 0.
Value::Dictionary BBXFileReadRecord(const char* path);
