/*
 * Forwards each trx_ call made by the generated message code to the process's protobuf-c table,
 * loading it on first use, and answers 0 or null when it cannot be loaded. The function-list macro
 * drives both the lookup of the five functions and the compile-time checks at the end. Those
 * checks stop the build if a wrapper's type drifts from the library header's.
 */
#include "platform/system/ProtobufCLibrary.h"

#include <type_traits>

const ProtobufCLibrary* ProtobufCLibrary::shared(std::string* error) { return sharedLibraryTable<ProtobufCLibrary>(error); }

bool ProtobufCLibrary::resolve(const SharedLibrary& library, std::string* error)
{
    return TRX_SHARED_LIBRARY_RESOLVE(TRX_PROTOBUF_C_FUNCTIONS, library, error);
}

// Compares the wrapper's pointer type with the header's declaration of the same function, e.g.
// trx_protobuf_c_message_pack against ::protobuf_c_message_pack.
#define TRX_PROTOBUF_C_SAME_TYPE(name)                                                                           \
    static_assert(std::is_same_v<decltype(&trx_##name), decltype(&::name)>, #name " changed its type");

extern "C" {

size_t trx_protobuf_c_message_get_packed_size(const ProtobufCMessage* message)
{
    const ProtobufCLibrary* library = ProtobufCLibrary::shared();
    // Without the library this answers a size of 0.
    return library ? library->protobuf_c_message_get_packed_size(message) : 0;
}

size_t trx_protobuf_c_message_pack(const ProtobufCMessage* message, uint8_t* out)
{
    const ProtobufCLibrary* library = ProtobufCLibrary::shared();
    // Without the library nothing is written to out, and 0 bytes are reported.
    return library ? library->protobuf_c_message_pack(message, out) : 0;
}

size_t trx_protobuf_c_message_pack_to_buffer(const ProtobufCMessage* message, ProtobufCBuffer* buffer)
{
    const ProtobufCLibrary* library = ProtobufCLibrary::shared();
    return library ? library->protobuf_c_message_pack_to_buffer(message, buffer) : 0;
}

ProtobufCMessage* trx_protobuf_c_message_unpack(const ProtobufCMessageDescriptor* descriptor,
                                                ProtobufCAllocator* allocator, size_t length, const uint8_t* data)
{
    const ProtobufCLibrary* library = ProtobufCLibrary::shared();
    // Null without the library, the same answer as a failed parse.
    return library ? library->protobuf_c_message_unpack(descriptor, allocator, length, data) : nullptr;
}

void trx_protobuf_c_message_free_unpacked(ProtobufCMessage* message, ProtobufCAllocator* allocator)
{
    // A message exists only when the library made it.
    if (const ProtobufCLibrary* library = ProtobufCLibrary::shared(); library && message)
        library->protobuf_c_message_free_unpacked(message, allocator);
}

}  // extern "C"

// Expands to one static_assert for each of the five listed functions.
TRX_PROTOBUF_C_FUNCTIONS(TRX_PROTOBUF_C_SAME_TYPE)
