#pragma once
// The encoders of the report's sections (PulseCrashReport.proto), for the report writer. Each takes an
// async file, or null for the size-only pass, and returns the bytes the section's content takes; nested
// messages are written as key, length from a size-only pass, then content. Everything here runs in a
// signal handler: the values come from the writer's facts, gathered in advance.

#include <cstddef>
#include <cstdint>

#include "analytics/crashcapture/PulseCrashAsyncFile.h"
#include "analytics/crashcapture/PulseCrashImageList.h"
#include "analytics/crashcapture/PulseCrashLogWriter.h"
#include "analytics/crashcapture/PulseCrashObjC.h"
#include "analytics/crashcapture/PulseCrashWriterPack.h"

// What naming and walking the frames of one report needs.
struct pulsecrash_report_frames {
    pulsecrash_task_t task = pulsecrash_task_t::self();
    pulsecrash_image_list* image_list = nullptr;
    pulsecrash_objc_cache* objc_cache = nullptr;
    uint32_t symbol_strategy = 0;
};

// At most this many frames a thread, and return addresses an exception.
inline constexpr size_t PULSECRASH_MAX_FRAMES = 512;

size_t pulsecrash_report_write_report_info(pulsecrash_async_file* file, const pulsecrash_log_writer* writer);
size_t pulsecrash_report_write_system_info(pulsecrash_async_file* file, const pulsecrash_log_writer* writer, int64_t timestamp);
size_t pulsecrash_report_write_machine_info(pulsecrash_async_file* file, const pulsecrash_log_writer* writer);
size_t pulsecrash_report_write_app_info(pulsecrash_async_file* file, const pulsecrash_log_writer* writer);
size_t pulsecrash_report_write_process_info(pulsecrash_async_file* file, const pulsecrash_log_writer* writer);
// One thread: its number, whether it crashed, for the crashed one its registers, and its frames (none
// without state, or when the walk cannot start).
size_t pulsecrash_report_write_thread(pulsecrash_async_file* file, const pulsecrash_report_frames* frames, uint32_t thread_number, bool crashed,
                                      const pulsecrash_thread_state* state);
size_t pulsecrash_report_write_binary_image(pulsecrash_async_file* file, const pulsecrash_macho_image* image);
size_t pulsecrash_report_write_exception(pulsecrash_async_file* file, const pulsecrash_report_frames* frames, const pulsecrash_log_writer* writer);
size_t pulsecrash_report_write_signal(pulsecrash_async_file* file, const pulsecrash_crash_signal_info* signal_info);

// A field holding a message: key, length (a size-only pass of `content`), then `content`.
template <class Content>
size_t pulsecrash_report_write_message(pulsecrash_async_file* file, uint32_t field, Content&& content)
{
    const uint32_t length = static_cast<uint32_t>(content(static_cast<pulsecrash_async_file*>(nullptr)));
    const size_t header = pulsecrash_writer_pack(file, field, PROTOBUF_C_TYPE_MESSAGE, &length);
    if (file != nullptr) content(file);
    return header + length;
}
