/*
 * Builds a crash record's inputs entirely by hand, so the record writer produces the same bytes on
 * every run. FixedCrashSource answers the writer's questions about threads, registers, memory and
 * images from constants. It serves memory from a 4 KiB buffer that task_ maps at kBase, so every
 * pointer it hands out (frame pointers, image nodes, paths, UUIDs) is a kBase address read back
 * through memory(). FixedCrashContext fills the context and state structures that the writer takes
 * alongside the source, and keeps every string and array they point to inside itself.
 */
#pragma once
// A crash record written from fixed facts: a context and state filled by hand and a crash source of three
// threads (two walked over frame records in a buffer task at a fixed address, one that did not stop),
// fixed registers, three images, statistics and storage. The record it writes is kept in tests/data and
// is the golden input of the conversion tests too.

#include <cstring>
#include <csignal>
#include <new>
#include <string>
#include <vector>

#include "crashreporting/BBXCrashHandler/BBXContext.h"
#include "crashreporting/BBXCrashHandler/BBXCrashRecord.h"
#include "crashreporting/BBXCrashHandler/BBXCrashSource.h"

class FixedCrashSource final : public BBXCrashSource {
public:
    // Where the buffer of frame records and images lies for the writer.
    static constexpr uint64_t kBase = 0x7f0000000000;

    // words_ is 512 zeroed words, 4096 bytes, so the task spans kBase to kBase + 0x1000. Frame
    // records sit below 0x400, image nodes at 0x400 to 0x500, UUIDs at 0x800 and 0x810, and paths
    // from 0x900.
    FixedCrashSource() : words_(512, 0), task_(Kernel::Task::buffer(kBase, words_.data(), words_.size() * 8))
    {
        // Thread 0: fp 0x100 -> 0x110 -> 0x120 (whose record ends the walk).
        frameRecord(0x100, 0x110, 0x555555555100);
        frameRecord(0x110, 0x120, 0x555555555200);
        frameRecord(0x120, 0, 0x555555555300);
        // Thread 1, the crashed one: fp 0x200 -> 0x210.
        frameRecord(0x200, 0x210, 0x555555556100);
        frameRecord(0x210, 0, 0x555555556200);
        // Images chain 0x400 -> 0x480 -> 0x500, and the last has next 0 and no UUID. Each node's
        // path goes at 0x900 plus twice its distance from 0x400, giving 0x900, 0xa00 and 0xb00.
        image(0x400, "/opt/trevanolix/trevanolix", 0x555555554000, 0x20000, 0x800, 0x480);
        image(0x480, "/usr/lib/x86_64-linux-gnu/libc.so.6", 0x7ffff7c00000, 0x180000, 0x810, 0x500);
        image(0x500, "/usr/lib/x86_64-linux-gnu/ld \"linux\".so", 0x7ffff7fc0000, 0x30000, 0, 0);
        // Every register first gets a distinct value (crashed 0x1000 + i, main 0x2000 + i); then
        // pc and fp are overwritten so that each walk starts at its own frame record.
        for (uint64_t i = 0; i < kBBXRegisterCount; ++i) crashedRegisters_.registers[i] = 0x1000 + i;
        for (uint64_t i = 0; i < kBBXRegisterCount; ++i) mainRegisters_.registers[i] = 0x2000 + i;
        crashedRegisters_.registers[pcIndex()] = 0x555555556000;
        // fp holds a kBase address, not a buffer offset, because the writer reads the frame record
        // through task_; 0x200 begins thread 1's chain.
        crashedRegisters_.registers[fpIndex()] = kBase + 0x200;
        mainRegisters_.registers[pcIndex()] = 0x555555555000;
        mainRegisters_.registers[fpIndex()] = kBase + 0x100;
    }

    // Sixty seconds after the context's startedAt.
    bool now(int64_t* seconds) override
    {
        *seconds = 1393837260;
        return true;
    }
    // The flags let a test check that the writer suspended the threads and later resumed them.
    void suspendThreads() override { suspended = true; }
    void resumeThreads() override { resumed = true; }
    size_t threadCount() override { return 3; }
    // Matches threadState, which hands crashedRegisters_ to index 1.
    size_t crashedThread() override { return 1; }
    bool threadState(size_t index, BBXThreadState* state) override
    {
        // Thread 2 is the one that did not stop, so it reports no state; thread 0 gets
        // mainRegisters_.
        if (index == 2) return false;
        *state = index == 1 ? crashedRegisters_ : mainRegisters_;
        return true;
    }
    const Kernel::Task& memory() override { return task_; }
    void threadName(size_t index, char* buffer, size_t size) override
    {
        // Indexed directly, so only 0 to 2, the range threadCount gives, are valid; thread 2 has
        // an empty name.
        const char* names[] = {"main", "worker \"one\"", ""};
        snprintf(buffer, size, "%s", names[index]);
    }
    void dispatchQueueName(size_t, char* buffer, size_t size) override { snprintf(buffer, size, "%s", ""); }
    void processStats(BBXProcessStats* stats) override { *stats = statistics; }
    bool storage(const char*, uint64_t* freeBytes, uint64_t* totalBytes) override
    {
        *freeBytes = 21474836480;
        *totalBytes = 68719476736;
        return true;
    }
    // A kBase address, not a host pointer: the list, and the nodes' path and uuid pointers, are
    // readable only through memory().
    const BBXBinaryImageDetails* binaryImages() override { return reinterpret_cast<const BBXBinaryImageDetails*>(kBase + 0x400); }

    BBXProcessStats statistics{true, 4294967296, 2147483648, 1073741824, 536870912, true, 8589934592, 268435456, true, 4250000, 1250000};
    bool suspended = false;
    bool resumed = false;

private:
    // The index of the register named `x86` on x86_64 or `arm` on aarch64.
    static size_t registerIndex(const std::string& x86, const std::string& arm)
    {
        // Checks both architectures' names so that one table works on either; returns 0 if neither
        // name is found.
        for (size_t i = 0; i < kBBXRegisterCount; ++i) {
            if (BBXRegisterName(i) == x86 || BBXRegisterName(i) == arm) return i;
        }
        return 0;
    }
    static size_t pcIndex() { return registerIndex("rip", "pc"); }
    static size_t fpIndex() { return registerIndex("rbp", "fp"); }
    uint8_t* at(uint64_t offset) { return reinterpret_cast<uint8_t*>(words_.data()) + offset; }
    void put64(uint64_t offset, uint64_t value) { memcpy(at(offset), &value, 8); }
    void frameRecord(uint64_t offset, uint64_t next, uint64_t returnAddress)
    {
        // A zero next pointer ends the walk; any other value is rebased onto kBase so it points
        // into the task.
        put64(offset, next ? kBase + next : 0);
        put64(offset + 8, returnAddress);
    }
    // An image node at `offset` whose path and UUID lie in the buffer too (`uuidOffset` 0: no UUID).
    void image(uint64_t offset, const char* path, uint64_t address, uint64_t size, uint64_t uuidOffset, uint64_t next)
    {
        const uint64_t pathOffset = 0x900 + (offset - 0x400) * 2;
        memcpy(at(pathOffset), path, strlen(path) + 1);
        if (uuidOffset) {
            // Each byte is 0xa0 + i + offset truncated to 8 bits: for the node at 0x400 the bytes
            // run from 0xa0 to 0xaf, and for 0x480 they start at 0x20.
            for (uint8_t i = 0; i < 16; ++i) at(uuidOffset)[i] = static_cast<uint8_t>(0xa0 + i + offset);
        }
        // Placement new builds the node inside the buffer, so its fields and its atomic next are
        // laid out as the writer will read them from the task.
        auto* node = new (at(offset)) BBXBinaryImageDetails;
        node->path = reinterpret_cast<const char*>(kBase + pathOffset);
        node->loadAddress = address;
        node->textSize = size;
        node->uuid = uuidOffset ? reinterpret_cast<const uint8_t*>(kBase + uuidOffset) : nullptr;
        node->next.store(next ? reinterpret_cast<BBXBinaryImageDetails*>(kBase + next) : nullptr);
    }

    // Must stay declared before task_: members initialize in declaration order, and task_ is built
    // from words_.data().
    std::vector<uint64_t> words_;
    Kernel::Task task_;
    BBXThreadState crashedRegisters_;
    BBXThreadState mainRegisters_;
};

// The context and state of the golden record, with every string fixed.
struct FixedCrashContext {
    // The file names carry the session identifier in lower case without dashes. The paths are kept
    // as members because context and state hold their c_str pointers.
    FixedCrashContext(const std::string& folder)
        : recordPath(folder + "/5f1e2d3c4b5a69788796a5b4c3d2e1f0.bbxrecord"),
          markerPath(folder + "/crash_marker"),
          sessionLogPath(folder + "/session.bbxlog"),
          crashLogPath(folder + "/5f1e2d3c4b5a69788796a5b4c3d2e1f0.bbxlog")
    {
        context.recordPath = recordPath.c_str();
        context.crashMarkerPath = markerPath.c_str();
        context.apiKey = "0123456789abcdef0123456789abcdef01234567";
        context.generator = kBBXGenerator;
        context.sessionIdentifier = "5F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
        context.startedAt = 1393837200;
        BBXHostInfo& host = context.host;
        host.machine = "x86_64";
        host.model = "Standard PC (Q35 + ICH9, 2009)";
        host.locale = "en_US";
        host.osBuild = "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)";
        host.osVersion = "7.1";
        host.platform = "iOS";
        host.platformCode = 1;
        host.processorCount = 8;
        host.documentsPath = "/home/user/Documents";
        host.identityMask = 15;
        host.vendorIdentifier = "5B0E7C1A-93D4-4F62-A8B1-2C6D0E9F3A75";
        host.advertisingIdentifier = "conversion-42";
        host.installIdentifier = "6A1B2C3D-0000-4000-8000-00000000000A";
        host.fontToken = "tester-token";
        BBXProcessInfo& process = context.process;
        process.pid = 4242;
        process.parentPid = 1;
        process.name = "trevanolix";
        process.parentName = "systemd";
        BBXExecutableInfo& executable = context.executable;
        executable.path = "/opt/trevanolix/trevanolix";
        executable.loadAddress = 0x555555554000;
        executable.textSize = 0x20000;
        // 0x10 * i + i for i below 16 gives 0x00, 0x11, 0x22 up to 0xff, the same bytes as
        // sliceUUIDs.
        for (uint8_t i = 0; i < 16; ++i) executable.uuidBytes[i] = static_cast<uint8_t>(0x10 * (i % 16) + i);
        executable.uuid = executable.uuidBytes;
        executable.bundleIdentifier = "com.trevanolix.Trevanolix";
        executable.version = "1";
        executable.displayVersion = "1.0";
        executable.name = "Trevanolix";
        executable.architecture = "x86_64";
        executable.sliceArchitectures = "x86_64";
        executable.sliceUUIDs = "00112233445566778899aabbccddeeff";
        executable.builtSDKVersion = "0.0.0";
        executable.minimumOSVersion = "0.0.0";
        context.buildOSMin = 7;
        context.buildConfig = "Release";
        context.buildArc = 1;
        context.buildCompiler = "gcc";
        context.registerFlag = 1;

        // processList, the exception frames and the custom keys all point at arrays inside this
        // object, as the paths do, so it must not be copied or moved once built.
        processes[0] = {1, const_cast<char*>("systemd")};
        processes[1] = {4242, const_cast<char*>("trevanolix")};
        processList.count = 2;
        processList.entries = processes;
        state.processList.store(&processList);
        state.sessionLogPath = sessionLogPath.c_str();
        state.crashLogPath = crashLogPath.c_str();
        state.logLastOffset = 0;
        state.batteryLevel.store(const_cast<char*>("0.75"));
        state.chargingState = 2;
        state.backgrounded = 1;
        state.userIdentifier.store(const_cast<char*>("42"));
        state.userName.store(const_cast<char*>("Jane%20Doe"));
        state.developmentPlatformVersion.store(const_cast<char*>("2.0"));
        frames[0] = {0x555555557000, "-[Trainer start]", "Trainer.m", 12, 0, 0};
        // The second frame has only an address, with no symbol, file or line.
        frames[1] = {0x555555557100, nullptr, nullptr, 0, 0, 0};
        state.exception.name = "NSInvalidArgument\"Exception\"";
        state.exception.reason = "bad%20argument";
        state.exception.frames = frames;
        state.exception.frameCount = 2;
        keys[0] = {const_cast<char*>("level"), const_cast<char*>("3")};
        keys[1] = {const_cast<char*>("a \"quoted\" key"), const_cast<char*>("value%0A")};
        state.customKeys.store(keys);
        state.customKeyCount.store(2);
        // signal is value-initialized, so only the signal number, the code and the fault address
        // are set.
        signal.si_signo = SIGSEGV;
        signal.si_code = SEGV_MAPERR;
        signal.si_addr = reinterpret_cast<void*>(0x10);
    }

    std::string recordPath;
    std::string markerPath;
    std::string sessionLogPath;
    std::string crashLogPath;
    BBXContext context;
    BBXContextState state;
    BBXProcessListEntry processes[2];
    BBXProcessList processList;
    BBXFrameRecord frames[2];
    BBXCustomKeyEntry keys[2];
    siginfo_t signal{};
};
