/*
 * Two constant records of function pointers: one whose functions return their argument unchanged,
 * and one whose functions reverse the bytes with compiler builtins. The two getters return the
 * addresses of these records, which live for the whole program, so callers never free them.
 */
#include "analytics/crashcapture/PulseCrashByteOrder.h"

namespace {

uint16_t keep16(uint16_t value) { return value; }
uint32_t keep32(uint32_t value) { return value; }
uint64_t keep64(uint64_t value) { return value; }
uint16_t swap16(uint16_t value) { return __builtin_bswap16(value); }
uint32_t swap32(uint32_t value) { return __builtin_bswap32(value); }
uint64_t swap64(uint64_t value) { return __builtin_bswap64(value); }

constexpr pulsecrash_async_byteorder kDirect{keep16, keep32, keep64};
constexpr pulsecrash_async_byteorder kSwapped{swap16, swap32, swap64};

}  // namespace

const pulsecrash_async_byteorder* pulsecrash_async_byteorder_direct()
{
    return &kDirect;
}

const pulsecrash_async_byteorder* pulsecrash_async_byteorder_swapped()
{
    return &kSwapped;
}
