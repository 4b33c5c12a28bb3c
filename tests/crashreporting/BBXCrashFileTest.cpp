/*
 * Tests BBXCrashFile, which reads a crash record of fixed lines and writes a packed session file
 * made from it. goldenRecord copies a golden record from the test data under the session's compact
 * name, with a crash log beside it. editedRecord rewrites that record line by line to make broken
 * or altered copies. Validity, image lookup and symbolication against a UUID-to-address map, and
 * the written session are then checked against fixed values. The last two tests read records left
 * by real crashes of the child process instead, after this process has set up its context and
 * listed its own images.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crashreporting/BBXBinaryImages.h"
#include "crashreporting/BBXContextQueue.h"
#include "crashreporting/BBXCrashFile.h"
#include "crashreporting/BBXSession.pb-c.h"
#include "tests/crashreporting/CrashChild.h"
#include "tests/crashreporting/CrashContextTestSupport.h"
#include "tests/crashreporting/crasher/CrashingLibrary.h"
#include "tests/support/GoldenFile.h"

namespace {

// The session identifier in compact form; records and logs are named after it.
constexpr const char* kCompact = "5f1e2d3c4b5a69788796a5b4c3d2e1f0";

class BBXCrashFileTest : public TrxTest {
protected:
    // The golden record under its session's name in the data folder, with a crash log beside it.
    std::filesystem::path goldenRecord(const std::string& log = "first line\nsecond line\n")
    {
        // The log is written next to the record under the same compact name with .bbxlog; its text
        // must come back as the session's log content.
        const auto path = dataFolder() / (std::string(kCompact) + ".bbxrecord");
        std::filesystem::copy_file(testDataPath("crashreporting/record.bbxrecord"), path, std::filesystem::copy_options::overwrite_existing);
        std::ofstream(dataFolder() / (std::string(kCompact) + ".bbxlog"), std::ios::binary) << log;
        return path;
    }

    // The golden record with its lines changed by `edit` (line index -> new text, empty: removed).
    std::filesystem::path editedRecord(const std::function<void(std::vector<std::string>&)>& edit)
    {
        std::ifstream in(testDataPath("crashreporting/record.bbxrecord"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        edit(lines);
        const auto path = dataFolder() / "edited.bbxrecord";
        std::ofstream out(path);
        // Each line is written with a \n ending, and a cleared vector gives an empty file.
        for (const std::string& line : lines) out << line << "\n";
        return path;
    }
};

// The images of the golden record mapped to places where nothing is loaded: nothing is named.
const std::map<std::string, uint64_t> kFixedMap = {{"a0a1a2a3a4a5a6a7a8a9aaabacadaeaf", 0x10000},
                                                   {"202122232425262728292a2b2c2d2e2f", 0x200000}};

// A null string prints as <absent>, which keeps it apart from the "(null)" text a record can carry
// as a value.
std::string text(const char* value) { return value ? value : "<absent>"; }
// Protobuf bytes fields are not NUL-terminated, so the string is built from the length.
std::string bytes(const ProtobufCBinaryData& data) { return std::string(reinterpret_cast<const char*>(data.data), data.len); }

#if defined(__x86_64__)
TEST_F(BBXCrashFileTest, TheGoldenRecordConvertsIntoTheGoldenSessionFile)
{
    BBXCrashFile file(goldenRecord());
    ASSERT_TRUE(file.isValid());
    file.setProcessingExecutableUUID("00112233445566778899aabbccddeeff");
    file.symbolicateWithUUIDMap(kFixedMap);
    EXPECT_TRUE(file.executablesMatch());
    const auto session = dataFolder() / (std::string(kCompact) + ".bbx");
    ASSERT_TRUE(file.writeBBXFileToPath(session));
    // Only the permission bits are compared, and they must be 0644.
    EXPECT_EQ(std::filesystem::status(session).permissions() & std::filesystem::perms::all, std::filesystem::perms(0644));
    const std::string packed = fileText(session);
    // The packed bytes must equal the golden session exactly; the field checks below show which
    // part differs when they do not.
    EXPECT_TRUE(matchesGoldenFile(packed, "crashreporting/session.bbx"));

    Blackbox__Session* s = blackbox__session__unpack(nullptr, packed.size(), reinterpret_cast<const uint8_t*>(packed.data()));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->n_events, 1u);
    const auto* event = s->events[0];
    const auto* execution = event->app->execution;
    struct Field {
        const char* step;
        std::string actual;
        std::string expected;
    };
    // Each field is flattened to text and compared in one loop, so a failing case names its step.
    // Escaped record values must come out unescaped, e.g. the custom key with quotes and the value
    // that ends in a newline.
    const Field fields[] = {
        {"session generator", text(s->generator), "Blackbox iOS SDK/2.2.5"},
        {"session generator type", std::to_string(s->has_generator_type) + "/" + std::to_string(s->generator_type), "1/1"},
        {"session identifier", bytes(s->identifier), kCompact},
        {"session times", std::to_string(s->started_at) + "-" + std::to_string(s->ended_at), "1393837200-1393837260"},
        {"session crashed", std::to_string(s->has_crashed && s->crashed), "1"},
        {"user", text(s->user->identifier) + "|" + text(s->user->name) + "|" + text(s->user->email), "42|Jane Doe|(null)"},
        {"application", text(s->app->identifier) + " " + text(s->app->version) + " " + text(s->app->display_version),
         "com.trevanolix.Trevanolix 1 1.0"},
        {"application delivery", std::to_string(s->app->delivery_mechanism), "1"},
        {"application install", text(s->app->installation_uuid), "6A1B2C3D-0000-4000-8000-00000000000A"},
        {"application platform", text(s->app->development_platform) + " " + text(s->app->development_platform_version), "(null) 2.0"},
        {"application process", text(s->app->process->path) + " " + text(s->app->process->name) + " " +
                                    std::to_string(s->app->process->pid) + " " + std::to_string(s->app->process->parent_process_id) + " " +
                                    text(s->app->process->parent_process_name),
         "/opt/trevanolix/trevanolix trevanolix 4242 1 systemd"},
        {"application key", text(s->app->organization->api_key), "0123456789abcdef0123456789abcdef01234567"},
        {"os", std::to_string(s->os->platform) + " " + text(s->os->version) + " " + std::to_string(s->os->jailbroken), "1 7.1 0"},
        {"device", std::to_string(s->device->arch) + " " + text(s->device->model) + " " + std::to_string(s->device->cores) + " " +
                       text(s->device->language),
         "1 x86_64 8 en_US"},
        {"device state", std::to_string(s->device->state) + " " + std::to_string(s->device->simulator), "0 0"},
        {"device memory and disk", std::to_string(s->device->ram) + " " + std::to_string(s->device->disk_space), "8053063680 68719476736"},
        {"device identifier", std::to_string(s->device->has_identifier), "0"},
        {"device identifiers", [&] {
             std::string out;
             for (size_t i = 0; i < s->device->n_identifiers; ++i) out += std::to_string(s->device->identifiers[i]->key) + "=" + s->device->identifiers[i]->value + ";";
             return out;
         }(), "52=5B0E7C1A-93D4-4F62-A8B1-2C6D0E9F3A75;51=conversion-42;53=tester-token;"},
        {"event", std::to_string(event->timestamp) + " " + text(event->type), "1393837260 crash"},
        {"event device", std::to_string(event->device->battery_level) + " " + std::to_string(event->device->battery_velocity) + " " +
                             std::to_string(event->device->disk_used) + " " + std::to_string(event->device->orientation) + " " +
                             std::to_string(event->device->ram_used),
         "0.750000 2 47244640256 1 7516192768"},
        {"event processes", std::to_string(event->os->n_processes) + " " + text(event->os->processes[1]->name), "2 trevanolix"},
        {"event application", std::to_string(event->app->background) + " " + std::to_string(event->app->ui_orientation) + " " +
                                  std::to_string(event->app->n_custom_attributes) + " " + text(event->app->custom_attributes[0]->key) + "=" +
                                  text(event->app->custom_attributes[0]->value),
         "1 1 2 a \"quoted\" key=value\n"},
        {"signal", text(execution->signal->name) + " " + text(execution->signal->code) + " " + std::to_string(execution->signal->address),
         "SIGSEGV SEGV_MAPERR 16"},
        {"binaries", std::to_string(execution->n_binaries) + " " + text(execution->binaries[1]->name) + " " +
                         bytes(execution->binaries[1]->uuid) + " " + std::to_string(execution->binaries[1]->arch),
         "3 /usr/lib/x86_64-linux-gnu/libc.so.6 202122232425262728292a2b2c2d2e2f 1"},
        {"threads", std::to_string(execution->n_threads) + " " + std::to_string(execution->threads[1]->importance) + " " +
                        text(execution->threads[1]->name) + " " + text(execution->threads[1]->objc_selector_name) + "|" +
                        text(execution->threads[0]->objc_selector_name),
         "3 4 worker \"one\" |<absent>"},
        {"crashed frames", std::to_string(execution->threads[1]->n_frames) + " " + std::to_string(execution->threads[1]->frames[0]->importance) +
                               " " + text(execution->threads[1]->frames[0]->symbol),
         "2 4 <absent>"},
        {"exception", text(execution->exception->type) + " " + text(execution->exception->reason) + " " +
                          std::to_string(execution->exception->n_frames) + " " + text(execution->exception->frames[0]->symbol) + " " +
                          text(execution->exception->frames[0]->file),
         "NSInvalidArgument\"Exception\" bad argument 2 -[Trainer start] Trainer.m"},
        {"log", text(event->log->content), "first line\nsecond line\n"},
    };
    // Every step is checked even after an earlier one fails, since EXPECT_EQ does not stop the
    // loop.
    for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << "case " << f.step;
    blackbox__session__free_unpacked(s, nullptr);
}
#endif

TEST_F(BBXCrashFileTest, RecordsThatDidNotArriveWholeAreInvalid)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>&)> edit;
        bool valid;
    };
    const Case cases[] = {
        {"whole", [](std::vector<std::string>&) {}, true},
        {"20 lines", [](std::vector<std::string>& l) { l.erase(l.begin() + 13); }, false},
        {"cut inside a line", [](std::vector<std::string>& l) { l[20] = l[20].substr(0, 20); }, false},
        {"a broken line in the middle", [](std::vector<std::string>& l) { l[5] = "garbage"; }, false},
        {"no schema", [](std::vector<std::string>& l) { l[0] = "{\"other\":1}"; }, false},
        {"empty", [](std::vector<std::string>& l) { l.clear(); }, false},
    };
    for (const Case& c : cases) EXPECT_EQ(BBXCrashFile(editedRecord(c.edit)).isValid(), c.valid) << "case " << c.name;
    EXPECT_FALSE(BBXCrashFile(dataFolder() / "missing.bbxrecord").isValid());
}

// The platform code is rewritten in the record, and the session's platform must be iPhone OS for 1
// and Linux for 5. Codes the format does not name must become Other, including 3541320848, which
// is above the signed 32-bit maximum of 2147483647.
TEST_F(BBXCrashFileTest, APlatformCodeTheSessionFormatDoesNotNameIsSentAsItsOtherPlatform)
{
    const struct {
        const char* code;
        Blackbox__Platform platform;
    } cases[] = {{"1", BLACKBOX__PLATFORM__IPHONE_OS}, {"5", BLACKBOX__PLATFORM__LINUX}, {"1000", BLACKBOX__PLATFORM__OTHER},
                 {"7", BLACKBOX__PLATFORM__OTHER}, {"3541320848", BLACKBOX__PLATFORM__OTHER}};
    for (const auto& c : cases) {
        BBXCrashFile file(editedRecord([&](std::vector<std::string>& lines) {
            // The comma in the pattern keeps the match from hitting a longer code that begins with
            // 1.
            const std::string golden = "\"platform_code\":1,";
            for (std::string& line : lines) {
                const size_t at = line.find(golden);
                if (at != std::string::npos) line.replace(at, golden.size(), std::string("\"platform_code\":") + c.code + ",");
            }
        }));
        ASSERT_TRUE(file.isValid()) << "case " << c.code;
        file.setProcessingExecutableUUID("00112233445566778899aabbccddeeff");
        file.symbolicateWithUUIDMap(kFixedMap);
        const auto session = dataFolder() / "edited.bbx";
        ASSERT_TRUE(file.writeBBXFileToPath(session)) << "case " << c.code;
        const std::string packed = fileText(session);
        Blackbox__Session* s = blackbox__session__unpack(nullptr, packed.size(), reinterpret_cast<const uint8_t*>(packed.data()));
        ASSERT_NE(s, nullptr) << "case " << c.code;
        EXPECT_EQ(s->os->platform, c.platform) << "case " << c.code;
        blackbox__session__free_unpacked(s, nullptr);
    }
}

// lookupUUID answers, for an address, the UUID and load base of the image whose range holds that
// address.
TEST_F(BBXCrashFileTest, SymbolicationFindsTheImageOfEachFrame)
{
    BBXCrashFile file(goldenRecord());
    std::string uuid;
    uint64_t base = 0;
    // Both ends of an image's range belong to it.
    ASSERT_TRUE(file.lookupUUID(&uuid, &base, 0x555555554000 + 0x20000));
    EXPECT_EQ(uuid, "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
    EXPECT_EQ(base, 0x555555554000u);
    ASSERT_TRUE(file.lookupUUID(&uuid, &base, 0x7ffff7c00000));
    EXPECT_EQ(uuid, "202122232425262728292a2b2c2d2e2f");
    // 0x1000 lies in no image, and a null UUID out-pointer makes the lookup fail even for an
    // address inside an image.
    EXPECT_FALSE(file.lookupUUID(&uuid, &base, 0x1000));
    EXPECT_FALSE(file.lookupUUID(nullptr, &base, 0x555555554000));

    // A crashed thread that is no thread of the list marks none.
    BBXCrashFile outside(editedRecord([](std::vector<std::string>& l) {
        // Line index 11 holds the threads. "\"crashed_thread\":1" is 18 characters and is replaced
        // by index 4, which lies outside a three-thread list.
        const size_t at = l[11].find("\"crashed_thread\":1");
        l[11].replace(at, 18, "\"crashed_thread\":4");
    }));
    // An empty map names nothing but still builds the thread list.
    outside.symbolicateWithUUIDMap({});
    ASSERT_EQ(outside.threads().size(), 3u);
    for (const auto& thread : outside.threads()) EXPECT_FALSE(thread->crashed());
    EXPECT_EQ(outside.threads()[2]->frames().size(), 0u);
    EXPECT_EQ(outside.threads()[1]->pthreadName(), "worker \"one\"");
    // Custom keys come back percent-unescaped, including a quoted key and a value that ends in a
    // newline.
    EXPECT_EQ(outside.customKeys(), (std::map<std::string, std::string>{{"a \"quoted\" key", "value\n"}, {"level", "3"}}));
}

TEST(BBXCrashFileLog, TheCrashLogIsARingFromItsLastOffset)
{
    // ringText turns a ring written up to an offset into reading order: offset 2 of "abcdef" gives
    // "cdefab". Offsets of 0, of the length or past it leave the text unchanged. An offset that
    // splits a two-byte UTF-8 sequence gives nullopt.
    EXPECT_EQ(BBXCrashFile::ringText("abcdef", 0), "abcdef");
    EXPECT_EQ(BBXCrashFile::ringText("abcdef", 2), "cdefab");
    EXPECT_EQ(BBXCrashFile::ringText("abcdef", 6), "abcdef");
    EXPECT_EQ(BBXCrashFile::ringText("abcdef", 99), "abcdef");
    EXPECT_EQ(BBXCrashFile::ringText("\xc3\xa9x", 1), std::nullopt);
    EXPECT_EQ(BBXPercentUnescape("a%20b"), "a b");
    // BBXPercentUnescape rejects a trailing lone percent, non-hex digits, and an escape whose
    // byte, 0xff, is never valid UTF-8.
    EXPECT_EQ(BBXPercentUnescape("100%"), std::nullopt);
    EXPECT_EQ(BBXPercentUnescape("%zz"), std::nullopt);
    EXPECT_EQ(BBXPercentUnescape("%ff"), std::nullopt);
}

using BBXCrashFileConversionTest = CrashContextTest;

// The child crashes inside the shared crashing library. Taking that function's address keeps this
// program linked to the library too, so the library's image is in this process's UUID map and the
// top frame can be named.
TEST_F(BBXCrashFileConversionTest, ARealCrashIsNamedWhereItsImageIsLoadedHere)
{
    // This program loads the crashing library too.
    volatile auto keep = &crashreporting_test_library_crash;
    (void)keep;
    const int status = runCrashChild(dataFolder().string(), "library");
    ASSERT_TRUE(WIFSIGNALED(status));
    // Setting up the context and flushing its queue lists this process's images before the map is
    // copied.
    BBXContextInitialize(&data);
    dispatch_sync(BBXContextQueue(), [] {});

    BBXCrashFile file(dataFolder() / "crashes" / (std::string(kCompact) + ".bbxrecord"));
    ASSERT_TRUE(file.isValid());
    file.symbolicateWithUUIDMap(BBXBinaryImageCopyUUIDMap());
    const std::shared_ptr<BBXThread>* crashed = nullptr;
    for (const auto& thread : file.threads()) {
        // The last thread marked crashed is the one kept.
        if (thread->crashed()) crashed = &thread;
    }
    ASSERT_NE(crashed, nullptr);
    ASSERT_FALSE((*crashed)->frames().empty());
    const BBXStackFrame& top = *(*crashed)->frames()[0];
    EXPECT_EQ(top.symbol(), "crashreporting_test_library_crash");
    // An offset under 256 bytes from the symbol's start places the frame inside that function and
    // not merely near it.
    EXPECT_LT(top.offset(), 256u);
    // Importance 4 is the value the golden session also gives a crashed thread's top frame.
    EXPECT_EQ(top.importance(), 4u);
    ASSERT_TRUE(file.writeBBXFileToPath(dataFolder() / "real.bbx"));
}

// The crashed thread of a real crash that ends in the C library (no frame pointers there) still reaches
// the crashing library's function that called it, named after symbolication; so does a crash right after
// start, before the context has listed the images.
TEST_F(BBXCrashFileConversionTest, CrashesInsideTheCLibraryNameTheirCallers)
{
    struct Case {
        const char* kind;
        int signal;
        const char* caller;
    };
    const Case cases[] = {
        {"library-abort", SIGABRT, "crashreporting_test_library_abort"},
        {"library-throw", SIGABRT, "crashreporting_test_library_throw"},
        {"library-strlen", SIGSEGV, "crashreporting_test_library_strlen"},
        // Right after start, before the context has listed the images: the record lists the loader's.
        {"early-library-abort", SIGABRT, "crashreporting_test_library_abort"},
        {"early-library", SIGSEGV, "crashreporting_test_library_crash"},
    };
    volatile auto keep = &crashreporting_test_library_abort;
    (void)keep;
    // All children run first, each in its own folder; the context is set up once afterwards, and
    // its image map serves every case.
    for (const Case& c : cases) {
        const auto folder = dataFolder() / c.kind;
        std::filesystem::create_directories(folder);
        const int status = runCrashChild(folder.string(), c.kind);
        ASSERT_TRUE(WIFSIGNALED(status)) << "case " << c.kind;
        EXPECT_EQ(WTERMSIG(status), c.signal) << "case " << c.kind;
    }
    BBXContextInitialize(&data);
    dispatch_sync(BBXContextQueue(), [] {});
    const std::map<std::string, uint64_t> images = BBXBinaryImageCopyUUIDMap();
    for (const Case& c : cases) {
        BBXCrashFile file(dataFolder() / c.kind / "crashes" / (std::string(kCompact) + ".bbxrecord"));
        ASSERT_TRUE(file.isValid()) << "case " << c.kind;
        file.symbolicateWithUUIDMap(images);
        std::vector<std::string> names;
        for (const auto& thread : file.threads()) {
            if (!thread->crashed()) continue;
            // A frame without a symbol counts as an empty name, so only named frames can match the
            // caller.
            for (const auto& frame : thread->frames()) names.push_back(frame->symbol().value_or(""));
        }
        EXPECT_NE(std::find(names.begin(), names.end(), c.caller), names.end()) << "case " << c.kind << ": " << ::testing::PrintToString(names);
    }
}

}  // namespace
