#pragma once
// ProtobufCLibrary: the message functions of protobuf-c, loaded the first time a message is packed or
// read. Only crash reports use messages, and they are packed and read after a crash (the crash capture's
// signal handler writes its report with its own field encoder, which calls no library), so a start with
// nothing to report never maps protobuf-c. Any thread.
//
// The code that protoc-c generates calls these functions by their library names; the build compiles it
// with ProtobufCCalls.h first, which renames those calls to the trx_ functions below.

#include <protobuf-c/protobuf-c.h>

#include <string>

#include "platform/foundation/SharedLibrary.h"

#define TRX_PROTOBUF_C_FUNCTIONS(F)                                                                              \
    F(protobuf_c_message_get_packed_size) F(protobuf_c_message_pack) F(protobuf_c_message_pack_to_buffer)        \
    F(protobuf_c_message_unpack) F(protobuf_c_message_free_unpacked)

struct ProtobufCLibrary {
    static constexpr const char* kFileName = "libprotobuf-c.so.1";
    static_assert(PROTOBUF_C_VERSION_NUMBER / 1000000 == 1, "the file name above is version 1's");

    TRX_SHARED_LIBRARY_MEMBERS(TRX_PROTOBUF_C_FUNCTIONS)

    // The process's table, loaded on the first call. Null when protobuf-c cannot be loaded; *error (may
    // be null) then says why, the same each time. Code that packs or reads messages asks for it first
    // and reports that reason; the generated code's calls then answer nothing (no size, no bytes, no
    // message).
    static const ProtobufCLibrary* shared(std::string* error = nullptr);
    bool resolve(const SharedLibrary& library, std::string* error);
};

// The generated code's calls: each as the library function of the same name without "trx_", through
// the table.
extern "C" {
size_t trx_protobuf_c_message_get_packed_size(const ProtobufCMessage* message);
size_t trx_protobuf_c_message_pack(const ProtobufCMessage* message, uint8_t* out);
size_t trx_protobuf_c_message_pack_to_buffer(const ProtobufCMessage* message, ProtobufCBuffer* buffer);
ProtobufCMessage* trx_protobuf_c_message_unpack(const ProtobufCMessageDescriptor* descriptor,
                                                ProtobufCAllocator* allocator, size_t length, const uint8_t* data);
void trx_protobuf_c_message_free_unpacked(ProtobufCMessage* message, ProtobufCAllocator* allocator);
}
