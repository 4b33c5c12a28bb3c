/*
 * Resolves a program counter to a symbol name by running up to two lookups, the image's symbol
 * table and then its Objective-C method metadata. Both deliver candidates into one CollectedSymbol
 * on the stack. A candidate replaces the held one when its start address is at least as high, so
 * the nearest start wins. Because the Objective-C lookup runs second, it wins ties. Only after
 * both have run is the caller's callback invoked, once, with the survivor.
 */
#include "analytics/crashcapture/PulseCrashSymbolFinder.h"

#include "analytics/crashcapture/PulseCrashMachOSymtab.h"

namespace {

// What the two sources collect: the candidate with the highest start address; a later candidate with
// an equal address replaces the earlier one.
struct CollectedSymbol {
    char name[256];
    bool found;
    uint64_t address;
};

// True when nothing is held yet or the candidate starts at or above the held one. With 0x1000
// held, a candidate at 0x1040 replaces it and one at 0x0ff0 does not.
bool takes(const CollectedSymbol* result, uint64_t address)
{
    return !result->found || result->address <= address;
}

// Appends `text` (`length` bytes) to `name` at `*used`, keeping room for the terminator. Runs in a
// signal handler.
void append(char* name, size_t* used, const char* text, size_t length)
{
    // Stops at 255 bytes so the caller's terminator still fits in the 256-byte buffer. A longer
    // class or method name is cut there, losing the closing bracket.
    for (size_t i = 0; i < length && *used < 255; ++i) name[(*used)++] = text[i];
}

// Runs in a signal handler.
void collectTableSymbol(uint64_t address, const char* name, void* context)
{
    auto* result = static_cast<CollectedSymbol*>(context);
    if (!takes(result, address)) return;
    size_t used = 0;
    // Copies at most 255 characters and then terminates, so an overlong table name is truncated.
    for (; used < 255 && name[used] != '\0'; ++used) result->name[used] = name[used];
    result->name[used] = '\0';
    result->address = address;
    result->found = true;
}

// Runs in a signal handler.
void collectMethod(bool isClassMethod, pulsecrash_remote_string* className, pulsecrash_remote_string* methodName, uint64_t imp, void* context)
{
    auto* result = static_cast<CollectedSymbol*>(context);
    if (!takes(result, imp)) return;
    const char* classBytes = nullptr;
    const char* methodBytes = nullptr;
    size_t classLength = 0, methodLength = 0;
    // If either remote string cannot be read, this candidate is dropped and the held one stays.
    if (pulsecrash_remote_string_length(className, &classLength) != PULSECRASH_ESUCCESS ||
        pulsecrash_remote_string_bytes(className, &classBytes) != PULSECRASH_ESUCCESS ||
        pulsecrash_remote_string_length(methodName, &methodLength) != PULSECRASH_ESUCCESS ||
        pulsecrash_remote_string_bytes(methodName, &methodBytes) != PULSECRASH_ESUCCESS)
        return;
    size_t used = 0;
    append(result->name, &used, isClassMethod ? "+[" : "-[", 2);
    append(result->name, &used, classBytes, classLength);
    append(result->name, &used, " ", 1);
    append(result->name, &used, methodBytes, methodLength);
    append(result->name, &used, "]", 1);
    result->name[used] = '\0';
    result->address = imp;
    result->found = true;
}

}  // namespace

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_find_symbol(const pulsecrash_macho_image* image, uint32_t strategy, pulsecrash_objc_cache* objc_cache,
                                              uint64_t pc, pulsecrash_find_symbol_cb callback, void* context)
{
    CollectedSymbol result;
    // Zeroing makes found false and the name empty before either source runs.
    pulsecrash_async_memset(&result, 0, sizeof result);

    pulsecrash_async_error tableResult = PULSECRASH_ENOTFOUND;
    if (strategy & PULSECRASH_SYMBOL_STRATEGY_SYMBOL_TABLE) tableResult = pulsecrash_macho_find_symbol_by_pc_cached(image, pc, objc_cache, collectTableSymbol, &result);
    bool methodFound = false;
    if (strategy & PULSECRASH_SYMBOL_STRATEGY_OBJC)
        methodFound = pulsecrash_objc_find_method(image, objc_cache, pc, collectMethod, &result) == PULSECRASH_ESUCCESS;

    // When neither source succeeded, the table's code is returned, which stays ENOTFOUND when the
    // strategy skips the table. A success that collected nothing gives EINTERNAL.
    if (tableResult != PULSECRASH_ESUCCESS && !methodFound) return tableResult;
    if (!result.found) return PULSECRASH_EINTERNAL;
    callback(result.address, result.name, context);
    return PULSECRASH_ESUCCESS;
}
