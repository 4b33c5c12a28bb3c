#pragma once
// The symbol table of a loaded image and the nearest-symbol search for a program counter. A Mach-O
// image's table is read in place from its __LINKEDIT segment (through memory objects). An ELF image's
// function is named by its debug file's symbol table when a debug folder holds one for its build id
// (platform/kernel/DebugFile.h: a lean install's stripped program, the local functions too), else by
// its .dynsym through the ELF reader (platform/kernel/ElfImage.h); names are handed on with one leading
// "_" as Mach-O tables carry them. Async-signal-safe: no allocation, no locks.

#include <cstdint>

#include "analytics/crashcapture/PulseCrashMachOImage.h"
#include "analytics/crashcapture/PulseCrashObjC.h"

struct pulsecrash_macho_symtab_reader {
    const pulsecrash_macho_image* image = nullptr;
    pulsecrash_macho_mapped_segment linkedit;
    const uint8_t* symtab = nullptr;
    uint32_t nsyms = 0;
    // Externally defined and local symbols; set only with a dynamic-symbol-table command.
    const uint8_t* symtab_global = nullptr;
    uint32_t nsyms_global = 0;
    const uint8_t* symtab_local = nullptr;
    uint32_t nsyms_local = 0;
    const char* string_table = nullptr;
    uint64_t string_table_size = 0;
};

// One entry, converted to host order.
struct pulsecrash_macho_symtab_entry {
    uint32_t n_strx = 0;
    uint8_t n_type = 0;
    uint8_t n_sect = 0;
    uint16_t n_desc = 0;
    uint64_t n_value = 0;
    // n_value with bit 0 set for a Thumb function (description flag 0x0008).
    uint64_t normalized_value = 0;
};

// 8 without symbol-table command (an ELF image has none), 6 when __LINKEDIT or its tables cannot be
// mapped, 5 for dynamic-symbol ranges beyond the table.
[[nodiscard]] pulsecrash_async_error pulsecrash_macho_symtab_reader_init(pulsecrash_macho_symtab_reader* reader, const pulsecrash_macho_image* image);
void pulsecrash_macho_symtab_reader_free(pulsecrash_macho_symtab_reader* reader);

// Entry `index` of `table` (one of the reader's three tables; the caller keeps within its count).
pulsecrash_macho_symtab_entry pulsecrash_macho_symtab_reader_read(const pulsecrash_macho_symtab_reader* reader, const uint8_t* table, uint32_t index);

// The NUL-terminated name at `n_strx`; null when it (with its terminator) does not lie in the mapping.
const char* pulsecrash_macho_symtab_reader_symbol_name(const pulsecrash_macho_symtab_reader* reader, uint32_t n_strx);

// Receives a found symbol: its start address (slide included) and name, readable only during the call.
using pulsecrash_macho_found_symbol_cb = void (*)(uint64_t address, const char* name, void* context);

// The defined symbol nearest at or below `pc` (equal addresses: the first in table order). 8 for no
// table or no candidate, 5 for a name that cannot be read, else the reader's code.
[[nodiscard]] pulsecrash_async_error pulsecrash_macho_find_symbol_by_pc(const pulsecrash_macho_image* image, uint64_t pc, pulsecrash_macho_found_symbol_cb callback, void* context);
// The same, keeping an ELF image's symbol table mapped in the report's cache (null: nothing kept), so that
// the many lookups of one report read the table's pages through the kernel once.
[[nodiscard]] pulsecrash_async_error pulsecrash_macho_find_symbol_by_pc_cached(const pulsecrash_macho_image* image, uint64_t pc, pulsecrash_objc_cache* cache,
                                                                             pulsecrash_macho_found_symbol_cb callback, void* context);

// The first defined symbol named `name` (Mach-O images); 8 when there is none.
[[nodiscard]] pulsecrash_async_error pulsecrash_macho_find_symbol_by_name(const pulsecrash_macho_image* image, const char* name, uint64_t* address);
