/*
 * Fills one in-memory crash report with fixed values and packs it behind a short header in
 * bytes(). The values cover report, system, machine, application and process info, three binary
 * images, three symbols, two threads, an exception and a signal. Each pointer in the report refers
 * to arrays held as members of the fixture, so the report is only valid while the fixture lives.
 * Tests can change fields or fill machCodes before calling bytes(), which reads them at that
 * moment.
 */
#include "tests/analytics/crashcapture/ReportFixture.h"

namespace {

// One name per register of the crashed thread; the count must match the 21 used in the register
// loop.
const char* const kRegisterNames[21] = {"rip", "rbp", "rsp", "rax", "rbx", "rcx", "rdx", "rdi", "rsi", "r8", "r9",
                                        "r10", "r11", "r12", "r13", "r14", "r15", "rflags", "cs", "fs", "gs"};

}  // namespace

ReportFixture::ReportFixture()
{
    // reportUUID runs from 0xA0 to 0xAF. For imageUUID, i % 16 is just i here, so byte i is 0x11 *
    // i: 0x00, 0x11 and so on up to 0xFF.
    for (uint8_t i = 0; i < 16; ++i) {
        reportUUID[i] = static_cast<uint8_t>(0xA0 + i);
        imageUUID[i] = static_cast<uint8_t>(0x10 * (i % 16) + i);
    }
    report.report_info = &reportInfo;
    reportInfo.user_requested = 0;
    reportInfo.has_uuid = 1;
    // The UUID is 16 bytes pointing into the fixture's own array, so it stays valid as long as the
    // fixture does.
    reportInfo.uuid = {16, reportUUID};

    report.system_info = &systemInfo;
    systemInfo.has_operating_system = 1;
    systemInfo.operating_system = PULSECRASH__CRASH_REPORT__SYSTEM_INFO__OPERATING_SYSTEM__IPHONE_OS;
    // const_cast is only needed because the report's string fields are char*; these literals must
    // never be written through them.
    systemInfo.os_version = const_cast<char*>("7.1");
    systemInfo.os_build = const_cast<char*>("#1 SMP PREEMPT_DYNAMIC");
    systemInfo.architecture = PULSECRASH__ARCHITECTURE__ARCHITECTURE_UNKNOWN;
    systemInfo.timestamp = 1393837200;  // 2014-03-03 09:00:00 UTC

    report.machine_info = &machineInfo;
    machineInfo.model = const_cast<char*>("x86_64");
    machineInfo.processor = &machineProcessor;
    machineProcessor.has_encoding = 1;
    machineProcessor.encoding = PULSECRASH__CRASH_REPORT__PROCESSOR__TYPE_ENCODING__TYPE_ENCODING_MACH;
    machineProcessor.type = 0x01000007;
    machineProcessor.subtype = 3;
    machineInfo.processor_count = 4;
    machineInfo.logical_processor_count = 8;

    report.application_info = &applicationInfo;
    applicationInfo.identifier = const_cast<char*>("com.trevanolix.app");
    applicationInfo.version = const_cast<char*>("1.4");

    report.process_info = &processInfo;
    processInfo.process_name = const_cast<char*>("trevanolix");
    processInfo.process_id = 4242;
    processInfo.process_path = const_cast<char*>("/opt/trevanolix/bin/trevanolix");
    processInfo.parent_process_name = const_cast<char*>("bash");
    processInfo.parent_process_id = 4000;
    processInfo.native = 1;
    processInfo.has_start_time = 1;
    processInfo.start_time = 1393837100;

    // Images: the program (with UUID), the C library (no UUID), one of size 0.
    struct ImageValues {
        uint64_t base, size;
        const char* name;
    };
    const ImageValues imageValues[3] = {{0x7f3a00000000, 0x2000, "/lib/x86_64-linux-gnu/libc.so.6"},
                                        {0x555500000000, 0x10000, "/opt/trevanolix/bin/trevanolix"},
                                        {0x7f3b00000000, 0, "/lib/x86_64-linux-gnu/libempty.so"}};
    // Each image is reset to its INIT value before the fields are set, and each gets its own
    // processor record so tests can change one without touching the others.
    for (int i = 0; i < 3; ++i) {
        images[i] = PULSECRASH__CRASH_REPORT__BINARY_IMAGE__INIT;
        images[i].base_address = imageValues[i].base;
        images[i].size = imageValues[i].size;
        images[i].name = const_cast<char*>(imageValues[i].name);
        imageProcessors[i] = PULSECRASH__CRASH_REPORT__PROCESSOR__INIT;
        imageProcessors[i].has_encoding = 1;
        imageProcessors[i].encoding = PULSECRASH__CRASH_REPORT__PROCESSOR__TYPE_ENCODING__TYPE_ENCODING_MACH;
        imageProcessors[i].type = 0x01000007;
        imageProcessors[i].subtype = 3;
        images[i].code_type = &imageProcessors[i];
        imageList[i] = &images[i];
    }
    // Only index 1, the program path, carries a UUID.
    images[1].has_uuid = 1;
    images[1].uuid = {16, imageUUID};
    report.n_binary_images = 3;
    report.binary_images = imageList;

    // As the writer stores them: with the one leading "_" that the text formatter takes off again.
    const char* const symbolNames[3] = {"__ZN7Workout5crashEv", "_main", "_abort"};
    // Each symbol start falls inside an image. 0x555500001000 and 0x555500000800 lie inside the
    // program at 0x555500000000 of size 0x10000, and 0x7f3a00000100 lies inside the C library of
    // size 0x2000.
    const uint64_t symbolStarts[3] = {0x555500001000, 0x555500000800, 0x7f3a00000100};
    for (int i = 0; i < 3; ++i) {
        symbols[i] = PULSECRASH__CRASH_REPORT__SYMBOL__INIT;
        symbols[i].name = const_cast<char*>(symbolNames[i]);
        symbols[i].start_address = symbolStarts[i];
    }
    // Crashed thread: in abort, in Workout::crash, in main; other thread: in main and outside any image;
    // exception: in Workout::crash and in main, without symbols.
    const uint64_t pcs[7] = {0x7f3a00000123, 0x555500001042, 0x555500000810, 0x555500000820, 0x1234, 0x555500001010, 0x555500000900};
    Pulsecrash__CrashReport__Symbol* const frameSymbols[7] = {&symbols[2], &symbols[0], &symbols[1], &symbols[1], nullptr, nullptr, nullptr};
    for (int i = 0; i < 7; ++i) {
        frames[i] = PULSECRASH__CRASH_REPORT__THREAD__STACK_FRAME__INIT;
        frames[i].pc = pcs[i];
        frames[i].symbol = frameSymbols[i];
    }
    // The seven frames are shared out as slices: the crashed thread gets 0 to 2, the other thread
    // 3 and 4, and the exception 5 and 6.
    for (int i = 0; i < 3; ++i) crashedFrames[i] = &frames[i];
    otherFrames[0] = &frames[3];
    otherFrames[1] = &frames[4];
    exceptionFrames[0] = &frames[5];
    exceptionFrames[1] = &frames[6];

    for (int i = 0; i < 21; ++i) {
        registers[i] = PULSECRASH__CRASH_REPORT__THREAD__REGISTER_VALUE__INIT;
        registers[i].name = const_cast<char*>(kRegisterNames[i]);
        // Each register value is distinct and easy to spot: rip is 0x11, rbp 0x1011, and gs at
        // index 20 is 0x14011.
        registers[i].value = 0x1000 * static_cast<uint64_t>(i) + 0x11;
        registerList[i] = &registers[i];
    }
    for (int i = 0; i < 2; ++i) {
        threads[i] = PULSECRASH__CRASH_REPORT__THREAD__INIT;
        threads[i].thread_number = static_cast<uint32_t>(i);
        threadList[i] = &threads[i];
    }
    // Only thread 0 is marked crashed and carries registers; thread 1 has frames only.
    threads[0].crashed = 1;
    threads[0].n_frames = 3;
    threads[0].frames = crashedFrames;
    threads[0].n_registers = 21;
    threads[0].registers = registerList;
    threads[1].n_frames = 2;
    threads[1].frames = otherFrames;
    report.n_threads = 2;
    report.threads = threadList;

    report.exception = &exception;
    exception.name = const_cast<char*>("NSInvalidArgumentException");
    exception.reason = const_cast<char*>("-[Workout start]: unrecognized selector");
    exception.n_frames = 2;
    exception.frames = exceptionFrames;

    report.signal = &signal;
    signal.name = const_cast<char*>("SIGABRT");
    signal.code = const_cast<char*>("#0");
    // The signal address equals the pc of the crashed thread's first frame.
    signal.address = 0x7f3a00000123;
}

std::vector<uint8_t> ReportFixture::bytes()
{
    // The mach exception is attached only when machCodes is non-empty, and its codes point into
    // that vector. Once attached, signal keeps pointing at machException on later calls.
    if (!machCodes.empty()) {
        machException.type = 1;
        machException.n_codes = machCodes.size();
        machException.codes = machCodes.data();
        signal.mach_exception = &machException;
    }
    // The header is seven tag letters followed by the byte 1; the packed report follows it
    // directly.
    std::vector<uint8_t> bytes = {'p', 'c', 'r', 'a', 's', 'h', 'r', 1};
    const size_t header = bytes.size();
    // The vector is grown to exactly the packed size and the report is packed in place after the
    // header. The offset comes from the header's actual size, so a change to the tag keeps it
    // right.
    bytes.resize(header + pulsecrash__crash_report__get_packed_size(&report));
    pulsecrash__crash_report__pack(&report, bytes.data() + header);
    return bytes;
}
