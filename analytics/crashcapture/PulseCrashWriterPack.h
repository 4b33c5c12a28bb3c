#pragma once
// The protobuf field encoder of the report writer: one field (key and value) in the standard wire
// format, without message objects, into a pulsecrash_async_file, or only measured. Async-signal-safe:
// key and value are assembled on the stack.
//
// Field types are protobuf-c's numbering (ProtobufCType, 0 int32 ... 16 message). What `value` points
// at, by type:
//   int32, sint32, sfixed32: int32_t          uint32, fixed32: uint32_t      enum: int (written unsigned)
//   int64, sint64, sfixed64: int64_t          uint64, fixed64: uint64_t
//   float: float    double: double    bool: bool
//   string: the NUL-terminated characters themselves (written without the terminator)
//   bytes: a ProtobufCBinaryData {length, data}
//   message: a uint32_t, the length of the message content; only the key and that length are written,
//            the caller writes the content next.

#include <cstddef>
#include <cstdint>

#include <protobuf-c/protobuf-c.h>

#include "analytics/crashcapture/PulseCrashAsyncFile.h"

// Writes the field to `file`, or with no file only measures it; returns the bytes of key and value
// (for strings, bytes and messages: key, length and, except for messages, the data). Write failures
// are not reported here; the file remembers them (PulseCrashAsyncFile.h). A type above 16 aborts the
// process. Runs in a signal handler.
size_t pulsecrash_writer_pack(pulsecrash_async_file* file, uint32_t field_id, ProtobufCType field_type, const void* value);
