/*
 * Checks the crash log writer in two ways. The first test fixes every fact the writer records,
 * including its clock. It builds a fixture image whose data section holds a two-record frame chain
 * and writes a report for one crashed thread into an in-memory file. It then compares those bytes,
 * and the text form of the stored golden report, against golden files. The second test lets the
 * writer gather its facts from the running process and system, and checks that only the first
 * exception set is kept.
 */
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/crashcapture/PulseCrashLogWriter.h"
#include "analytics/crashcapture/PulseCrashReport.h"
#include "analytics/crashcapture/PulseCrashReportTextFormatter.h"
#include "platform/kernel/MachCPU.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/MachOFixtureBuilder.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr uint8_t kLogDefinedExternal = 0x0f;
// One id serves as the only listed thread, the calling thread and the crashed thread.
constexpr pulsecrash_thread_t kThread = 4711;

// Same shape as time(): stores the fixed moment through out when out is not null and returns it,
// so the report's timestamp never changes between runs.
time_t fixedClock(time_t* out)
{
    const time_t moment = 1393837200;  // 2014-03-03 09:00:00 UTC
    if (out) *out = moment;
    return moment;
}

// The writer's facts, fixed.
void fixFacts(pulsecrash_log_writer* writer)
{
    *writer = pulsecrash_log_writer{};
    // The writer is value-initialised first, so any field not set here starts at zero; every value
    // below is fixed so the written report does not depend on the host.
    writer->symbol_strategy = 3;
    for (uint8_t i = 0; i < 16; ++i) writer->uuid[i] = static_cast<uint8_t>(0x30 + i);
    // Strings are given as strdup copies; the test later hands the writer to
    // pulsecrash_log_writer_free.
    writer->system_info.version = strdup("7.1");
    writer->system_info.build = strdup("#1 SMP");
    writer->machine_info.model = strdup("x86_64");
    writer->machine_info.cpu_type = Kernel::kMachCPUTypeX86_64;
    writer->machine_info.cpu_subtype = 3;
    writer->machine_info.processor_count = 4;
    writer->machine_info.logical_processor_count = 8;
    writer->application_info.app_identifier = strdup("com.trevanolix.app");
    writer->application_info.app_version = strdup("1.4");
    writer->process_info.process_name = strdup("trevanolix");
    writer->process_info.process_id = 4242;
    writer->process_info.process_path = strdup("/opt/trevanolix/bin/trevanolix");
    writer->process_info.start_time = 1393837100;
    writer->process_info.parent_process_name = strdup("bash");
    writer->process_info.parent_process_id = 4000;
    writer->process_info.native = true;
    // Replacing the clock is what keeps the crash time in the golden report fixed.
    writer->clock = fixedClock;
}

// An image with two functions, and a stack of two frame records (in a section of its own) whose return
// addresses lie in them.
struct WriterFixture {
    MachOFixture image;
    int text = 0;
    int stack = 0;
};

WriterFixture makeFixture()
{
    MachOFixtureBuilder builder(true, false, Kernel::kMachCPUTypeX86_64, 3);
    WriterFixture fixture;
    fixture.text = builder.addSection("__TEXT", "__text");
    builder.appendZeros(fixture.text, 0x100);
    fixture.stack = builder.addSection("__DATA", "__stack");
    // Record 0 at offset 0x20 links to record 1 at 0x40, which ends the chain.
    builder.appendZeros(fixture.stack, 0x20);
    // The words at 0x20 and 0x28 form record 0: caller frame pointer stack+0x40, and return
    // address text+0x58, which falls in _crash starting at text+0x40.
    builder.appendPointer(fixture.stack, fixture.stack, 0x40);
    builder.appendPointer(fixture.stack, fixture.text, 0x58);
    // These 0x10 zero bytes pad from 0x30 up to 0x40, so record 1 starts where record 0 points.
    builder.appendZeros(fixture.stack, 0x10);
    // Record 1's frame pointer of 0 ends the chain; its return address text+0x98 falls in _main
    // starting at text+0x80.
    builder.appendPointerValue(fixture.stack, 0);
    builder.appendPointer(fixture.stack, fixture.text, 0x98);
    builder.addSymbol("_main", kLogDefinedExternal, 0, fixture.text, 0x80);
    builder.addSymbol("_crash", kLogDefinedExternal, 0, fixture.text, 0x40);
    std::array<uint8_t, 16> uuid;
    for (uint8_t i = 0; i < 16; ++i) uuid[i] = static_cast<uint8_t>(0xE0 + i);
    builder.setUUID(uuid);
    // The image is built with a slide of 0x10000, so every address the test uses comes from
    // sectionAddress on the built image.
    fixture.image = builder.build(0x10000);
    return fixture;
}

TEST(LogWriter, WritesExactlyTheGoldenReport)
{
    const WriterFixture fixture = makeFixture();
    pulsecrash_image_list images;
    pulsecrash_image_list_init(&images, fixture.image.task());
    pulsecrash_image_list_append(&images, fixture.image.headerAddress(), "/opt/trevanolix/bin/trevanolix");

    pulsecrash_log_writer writer;
    fixFacts(&writer);
    // The exception's call stack points at text+0x44 and text+0x84, just past the starts of _crash
    // and _main.
    pulsecrash_log_writer_set_exception(&writer, "NSRangeException", "index 7 beyond bounds",
                                        {fixture.image.sectionAddress(fixture.text, 0x44), fixture.image.sectionAddress(fixture.text, 0x84)});

    pulsecrash_thread_state state;
    ASSERT_EQ(pulsecrash_thread_state_init(&state, Kernel::kMachCPUTypeX86_64), PULSECRASH_ESUCCESS);
    // Every register gets a distinct value of 0x1000 plus its index; registers 0 to 2 are then
    // overwritten so the walk starts at text+0x48 with register 1 on record 0.
    for (uint32_t i = 0; i < 21; ++i) pulsecrash_thread_state_set_reg(&state, i, 0x1000 + i);
    pulsecrash_thread_state_set_reg(&state, 0, fixture.image.sectionAddress(fixture.text, 0x48));
    pulsecrash_thread_state_set_reg(&state, 1, fixture.image.sectionAddress(fixture.stack, 0x20));
    pulsecrash_thread_state_set_reg(&state, 2, fixture.image.sectionAddress(fixture.stack, 0x10));

    const pulsecrash_crash_signal_bsd_info bsd{SIGSEGV, SEGV_MAPERR, 0x10};
    pulsecrash_crash_signal_info signal;
    signal.bsd_info = &bsd;
    const pulsecrash_thread_t threads[] = {kThread};
    pulsecrash_log_writer_threads list;
    // The thread is read through the fixture image's task, which also holds the stack section.
    list.task = fixture.image.task();
    list.threads = threads;
    list.count = 1;
    list.calling_thread = kThread;

    // memfd_create gives an anonymous in-memory file, so the report never touches the disk.
    const int fd = memfd_create("report", 0);
    pulsecrash_async_file file;
    pulsecrash_async_file_init(&file, fd, 65536);
    EXPECT_EQ(pulsecrash_log_writer_write_report(&writer, list, kThread, &images, &file, &signal, &state), PULSECRASH_ESUCCESS);
    // The flush must come before lseek, or bytes still held in the 65536-byte async buffer would
    // be missing from the size and the read.
    ASSERT_TRUE(pulsecrash_async_file_flush(&file));
    std::vector<uint8_t> bytes(static_cast<size_t>(lseek(fd, 0, SEEK_END)));
    ASSERT_EQ(pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    EXPECT_TRUE(pulsecrash_async_file_close(&file));
    pulsecrash_log_writer_free(&writer);
    pulsecrash_image_list_free(&images);

    EXPECT_TRUE(matchesGoldenFile(bytes, "analytics/crashcapture/writer.pcrash"));
    // This formats the stored golden report, not the bytes just written, so it checks the
    // formatter against the binary golden file apart from the first comparison.
    EXPECT_TRUE(matchesGoldenFile(
        PulseCrashReportTextFormatter::stringValueForCrashReport(*PulseCrashReport::reportWithData(readTestDataFile("analytics/crashcapture/writer.pcrash")),
                                                                 PulseCrashReportTextFormatiOS),
        "analytics/crashcapture/writer.crash.txt"));
}

TEST(LogWriter, FactsAreGatheredFromTheProcessAndTheSystem)
{
    pulsecrash_log_writer writer;
    // The last argument sets user_requested and the 3 comes back as symbol_strategy, as the checks
    // below show.
    ASSERT_EQ(pulsecrash_log_writer_init(&writer, "com.trevanolix.app", "3.0", 3, true), PULSECRASH_ESUCCESS);
    EXPECT_TRUE(writer.user_requested);
    EXPECT_EQ(writer.symbol_strategy, 3u);
    // The generated uuid must have 4 in the high four bits of byte 6.
    EXPECT_EQ(writer.uuid[6] >> 4, 4);
    EXPECT_STREQ(writer.application_info.app_version, "3.0");
    EXPECT_EQ(writer.process_info.process_id, static_cast<uint32_t>(getpid()));
    EXPECT_EQ(writer.process_info.parent_process_id, static_cast<uint32_t>(getppid()));
    EXPECT_NE(writer.process_info.parent_process_name, nullptr);
    EXPECT_NE(writer.process_info.process_path, nullptr);
    EXPECT_TRUE(writer.process_info.native);
    EXPECT_EQ(writer.machine_info.cpu_type, static_cast<uint64_t>(static_cast<uint32_t>(Kernel::kMachCPUTypeNative)));
    EXPECT_GT(writer.machine_info.logical_processor_count, 0u);
    EXPECT_STREQ(writer.system_info.version, "7.1");
    EXPECT_NE(writer.system_info.build, nullptr);

    // One exception at most.
    pulsecrash_log_writer_set_exception(&writer, "First", "one", {1, 2, 3});
    // The second call is ignored: the name and the call stack count of 3 still come from the
    // first.
    pulsecrash_log_writer_set_exception(&writer, "Second", "two", {});
    EXPECT_STREQ(writer.uncaught_exception.name, "First");
    EXPECT_EQ(writer.uncaught_exception.callstack_count, 3u);
    pulsecrash_log_writer_free(&writer);
}

}  // namespace
