/*
 * Writes the sections of a pulsecrash.CrashReport message field by field, in code meant to run in
 * a signal handler, so its buffers are fixed arrays on the stack. Scalars and strings go through
 * pulsecrash_writer_pack; a nested message goes through pulsecrash_report_write_message, whose
 * lambda writes the message's fields and returns their size. Each function returns the sum of the
 * sizes it got back. Field numbers here must agree with what PulseCrashReport decodes.
 */
#include "analytics/crashcapture/PulseCrashReportSections.h"

#include "analytics/crashcapture/PulseCrashFrameCursor.h"
#include "analytics/crashcapture/PulseCrashSignalNames.h"
#include "analytics/crashcapture/PulseCrashSymbolFinder.h"

// Everything in this file runs in a signal handler.

namespace {

// Field values of the report's enums.
constexpr int kOperatingSystemIPhoneOS = 1;
// Written into every system section whatever the device; the real CPU type and subtype go in the
// machine section's processor message instead.
constexpr int kArchitectureUnknown = 6;
// Every processor message carries this value, matching PulseCrashReportProcessorTypeEncodingMach,
// so its type and subtype are Mach-O CPU numbers.
constexpr int kTypeEncodingMach = 1;

size_t packString(pulsecrash_async_file* file, uint32_t field, const char* value)
{
    return pulsecrash_writer_pack(file, field, PROTOBUF_C_TYPE_STRING, value);
}

size_t packUInt64(pulsecrash_async_file* file, uint32_t field, uint64_t value)
{
    return pulsecrash_writer_pack(file, field, PROTOBUF_C_TYPE_UINT64, &value);
}

size_t packUInt32(pulsecrash_async_file* file, uint32_t field, uint32_t value)
{
    return pulsecrash_writer_pack(file, field, PROTOBUF_C_TYPE_UINT32, &value);
}

size_t packBool(pulsecrash_async_file* file, uint32_t field, bool value)
{
    return pulsecrash_writer_pack(file, field, PROTOBUF_C_TYPE_BOOL, &value);
}

size_t packEnum(pulsecrash_async_file* file, uint32_t field, int value)
{
    return pulsecrash_writer_pack(file, field, PROTOBUF_C_TYPE_ENUM, &value);
}

size_t writeProcessor(pulsecrash_async_file* file, uint64_t type, uint64_t subtype)
{
    return packEnum(file, 1, kTypeEncodingMach) + packUInt64(file, 2, type) + packUInt64(file, 3, subtype);
}

// "#" and the decimal number, for a signal or code the tables do not name.
void numberName(int value, char name[16])
{
    char digits[12];
    int count = 0;
    // Negating in unsigned arithmetic keeps the most negative int defined, where -value would
    // overflow.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // Digits come out least significant first, so -42 gives '2','4' and the loop below reverses
    // them into "#-42"; the do-while still writes "0" for zero.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int at = 0;
    name[at++] = '#';
    if (value < 0) name[at++] = '-';
    while (count > 0) name[at++] = digits[--count];
    name[at] = '\0';
}

// Filled by keepSymbol; found stays false when no image or symbol matches, and name is only
// meaningful when found is true.
struct FoundSymbol {
    bool found = false;
    uint64_t address = 0;
    char name[256];
};

// Callback for pulsecrash_find_symbol: copies at most 255 characters, cutting longer names, and
// always terminates the copy; a later call overwrites an earlier one.
void keepSymbol(uint64_t address, const char* name, void* context)
{
    auto* symbol = static_cast<FoundSymbol*>(context);
    symbol->found = true;
    symbol->address = address;
    size_t i = 0;
    for (; i < sizeof symbol->name - 1 && name[i] != '\0'; ++i) symbol->name[i] = name[i];
    symbol->name[i] = '\0';
}

// The symbol of a pc that lies in a listed image, when the strategy asks for one. A return address is
// looked up one byte back: a call to a function that does not return (abort, a throw) may be the last
// instruction of its caller, and its return address the first of the next function.
FoundSymbol symbolOf(const pulsecrash_report_frames* frames, uint64_t pc, bool returnAddress)
{
    FoundSymbol symbol;
    // With strategy 0 or no image list there is no lookup, and the symbol comes back unfound.
    if (frames->symbol_strategy == 0 || frames->image_list == nullptr) return symbol;
    // pc is a local copy, so the exact pc that writeStackFrame stores is unchanged; a pc of 0 is
    // not moved below zero.
    if (returnAddress && pc > 0) --pc;
    // The reading mark is set before the lookup and cleared after it, whether or not an image
    // contains the pc.
    pulsecrash_image_list_set_reading(frames->image_list, true);
    if (const pulsecrash_macho_image* image = pulsecrash_image_list_image_containing_address(frames->image_list, pc))
        (void)pulsecrash_find_symbol(image, frames->symbol_strategy, frames->objc_cache, pc, keepSymbol, &symbol);
    pulsecrash_image_list_set_reading(frames->image_list, false);
    return symbol;
}

size_t writeStackFrame(pulsecrash_async_file* file, const pulsecrash_report_frames* frames, uint64_t pc, bool returnAddress)
{
    size_t written = packUInt64(file, 3, pc);
    const FoundSymbol symbol = symbolOf(frames, pc, returnAddress);
    // Field 6, a nested message holding the symbol name (1) and the symbol start address (2), is
    // written only when a symbol was found.
    if (symbol.found) {
        written += pulsecrash_report_write_message(file, 6, [&](pulsecrash_async_file* out) {
            return packString(out, 1, symbol.name) + packUInt64(out, 2, symbol.address);
        });
    }
    return written;
}

size_t writeRegisters(pulsecrash_async_file* file, const pulsecrash_thread_state* state)
{
    size_t written = 0;
    const size_t count = pulsecrash_thread_state_get_reg_count(state);
    // One nested message per register at field 4, in register number order, each holding the name
    // (1) and value (2) the thread state reports.
    for (pulsecrash_regnum_t i = 0; i < count; ++i) {
        written += pulsecrash_report_write_message(file, 4, [&](pulsecrash_async_file* out) {
            return packString(out, 1, pulsecrash_thread_state_get_reg_name(state, i)) + packUInt64(out, 2, pulsecrash_thread_state_get_reg(state, i));
        });
    }
    return written;
}

}  // namespace

size_t pulsecrash_report_write_report_info(pulsecrash_async_file* file, const pulsecrash_log_writer* writer)
{
    const ProtobufCBinaryData uuid{sizeof writer->uuid, const_cast<uint8_t*>(writer->uuid)};
    return packBool(file, 1, writer->user_requested) + pulsecrash_writer_pack(file, 2, PROTOBUF_C_TYPE_BYTES, &uuid);
}

size_t pulsecrash_report_write_system_info(pulsecrash_async_file* file, const pulsecrash_log_writer* writer, int64_t timestamp)
{
    // Build (5) is left out when null; the out-of-order field numbers are fine, since a protobuf
    // decoder accepts fields in any order.
    size_t written = packEnum(file, 1, kOperatingSystemIPhoneOS) + packString(file, 2, writer->system_info.version);
    if (writer->system_info.build != nullptr) written += packString(file, 5, writer->system_info.build);
    written += packEnum(file, 3, kArchitectureUnknown);
    return written + pulsecrash_writer_pack(file, 4, PROTOBUF_C_TYPE_INT64, &timestamp);
}

size_t pulsecrash_report_write_machine_info(pulsecrash_async_file* file, const pulsecrash_log_writer* writer)
{
    size_t written = 0;
    // A null model leaves out field 1, which the reader shows as an empty modelName; the processor
    // message and both counts are always written.
    if (writer->machine_info.model != nullptr) written += packString(file, 1, writer->machine_info.model);
    written += pulsecrash_report_write_message(file, 2, [&](pulsecrash_async_file* out) {
        return writeProcessor(out, writer->machine_info.cpu_type, writer->machine_info.cpu_subtype);
    });
    return written + packUInt32(file, 3, writer->machine_info.processor_count) + packUInt32(file, 4, writer->machine_info.logical_processor_count);
}

size_t pulsecrash_report_write_app_info(pulsecrash_async_file* file, const pulsecrash_log_writer* writer)
{
    return packString(file, 1, writer->application_info.app_identifier) + packString(file, 2, writer->application_info.app_version);
}

size_t pulsecrash_report_write_process_info(pulsecrash_async_file* file, const pulsecrash_log_writer* writer)
{
    const auto& process = writer->process_info;
    size_t written = 0;
    // Each null string is left out, giving an empty optional in PulseCrashReportProcessInfo; IDs,
    // native and start time are always written.
    if (process.process_name != nullptr) written += packString(file, 1, process.process_name);
    written += packUInt32(file, 2, process.process_id);
    if (process.process_path != nullptr) written += packString(file, 3, process.process_path);
    if (process.parent_process_name != nullptr) written += packString(file, 4, process.parent_process_name);
    written += packUInt32(file, 5, process.parent_process_id) + packBool(file, 6, process.native);
    return written + packUInt64(file, 7, process.start_time);
}

size_t pulsecrash_report_write_thread(pulsecrash_async_file* file, const pulsecrash_report_frames* frames, uint32_t thread_number, bool crashed,
                                      const pulsecrash_thread_state* state)
{
    // The thread number (1) and crashed flag (3) come first; with no thread state they are all the
    // thread gets.
    size_t written = packUInt32(file, 1, thread_number) + packBool(file, 3, crashed);
    if (state == nullptr) return written;
    pulsecrash_frame_cursor cursor;
    pulsecrash_frame_cursor_init(&cursor, frames->task, state, frames->image_list);
    // If the cursor cannot reach its first frame, the thread is written with no frames or
    // registers.
    if (pulsecrash_frame_cursor_next(&cursor) != PULSECRASH_FRAME_ESUCCESS) return written;
    // At most PULSECRASH_MAX_FRAMES frames; the walk also ends when the instruction pointer cannot
    // be read or the cursor has no next frame.
    for (size_t k = 0; k < PULSECRASH_MAX_FRAMES; ++k) {
        if (k == 0 && crashed) written += writeRegisters(file, state);
        pulsecrash_greg_t pc = 0;
        if (pulsecrash_frame_cursor_get_reg(&cursor, PULSECRASH_REG_IP, &pc) != PULSECRASH_FRAME_ESUCCESS) break;
        // Frame 0's pc is looked up as is; every later pc is taken as a return address (k > 0) and
        // looked up one byte back.
        written += pulsecrash_report_write_message(file, 2, [&](pulsecrash_async_file* out) { return writeStackFrame(out, frames, pc, k > 0); });
        if (pulsecrash_frame_cursor_next(&cursor) != PULSECRASH_FRAME_ESUCCESS) break;
    }
    pulsecrash_frame_cursor_free(&cursor);
    return written;
}

size_t pulsecrash_report_write_binary_image(pulsecrash_async_file* file, const pulsecrash_macho_image* image)
{
    // Size (2) is written before base address (1); a protobuf decoder accepts fields in any order.
    size_t written = packUInt64(file, 2, image->text_size) + packUInt64(file, 1, image->header_addr) + packString(file, 3, image->name);
    uint8_t uuidBytes[16];
    if (pulsecrash_macho_image_uuid(image, uuidBytes)) {
        const ProtobufCBinaryData uuid{sizeof uuidBytes, uuidBytes};
        written += pulsecrash_writer_pack(file, 4, PROTOBUF_C_TYPE_BYTES, &uuid);
    }
    return written + pulsecrash_report_write_message(file, 5, [&](pulsecrash_async_file* out) {
               return writeProcessor(out, pulsecrash_macho_cpu_type(image), pulsecrash_macho_cpu_subtype(image));
           });
}

size_t pulsecrash_report_write_exception(pulsecrash_async_file* file, const pulsecrash_report_frames* frames, const pulsecrash_log_writer* writer)
{
    const auto& exception = writer->uncaught_exception;
    size_t written = packString(file, 1, exception.name) + packString(file, 2, exception.reason);
    // With more than PULSECRASH_MAX_FRAMES callstack entries, only the first PULSECRASH_MAX_FRAMES
    // are written, in order.
    const size_t count = exception.callstack_count < PULSECRASH_MAX_FRAMES ? exception.callstack_count : PULSECRASH_MAX_FRAMES;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t pc = exception.callstack[i];
        // Every entry is treated as a return address, so its symbol is looked up one byte back.
        written += pulsecrash_report_write_message(file, 3, [&](pulsecrash_async_file* out) { return writeStackFrame(out, frames, pc, true); });
    }
    return written;
}

size_t pulsecrash_report_write_signal(pulsecrash_async_file* file, const pulsecrash_crash_signal_info* signal_info)
{
    const pulsecrash_crash_signal_bsd_info& bsd = *signal_info->bsd_info;
    char signalName[16], codeName[16];
    // When the tables have no name, numberName gives a fallback in the stack buffer, e.g. an
    // unnamed signal 99 becomes "#99" and a code of -3 becomes "#-3".
    const char* name = pulsecrash_async_signal_signame(bsd.signo);
    if (name == nullptr) {
        numberName(bsd.signo, signalName);
        name = signalName;
    }
    const char* code = pulsecrash_async_signal_sigcode(bsd.signo, bsd.code);
    if (code == nullptr) {
        numberName(bsd.code, codeName);
        code = codeName;
    }
    size_t written = packString(file, 1, name) + packString(file, 2, code) + packUInt64(file, 3, bsd.address);
    // The Mach section (4) is written only when the signal has Mach info; each code becomes one
    // entry of the repeated field 2, in order.
    if (const pulsecrash_crash_signal_mach_info* mach = signal_info->mach_info) {
        written += pulsecrash_report_write_message(file, 4, [&](pulsecrash_async_file* out) {
            size_t size = packUInt64(out, 1, static_cast<uint64_t>(mach->type));
            for (size_t i = 0; i < mach->code_count; ++i) size += packUInt64(out, 2, mach->code[i]);
            return size;
        });
    }
    return written;
}
