#pragma once
// Byte-order records: three conversions (16, 32, 64 bits) from a foreign image's byte order to the
// host's. There are two fixed records: native (each returns its argument) and swapped (each reverses the
// bytes). Async-signal-safe; the records live for the whole program.

#include <cstdint>

struct pulsecrash_async_byteorder {
    uint16_t (*swap16)(uint16_t);
    uint32_t (*swap32)(uint32_t);
    uint64_t (*swap64)(uint64_t);
};

const pulsecrash_async_byteorder* pulsecrash_async_byteorder_direct();
const pulsecrash_async_byteorder* pulsecrash_async_byteorder_swapped();
