/*
 * Tests the crash context's custom key table, user fields, development platform and recorded
 * exceptions, reading each back inside BBXContextStateUpdate. Each test starts from
 * CrashContextTest's setup and BBXContextInitialize(&data). table() copies the filled slots in
 * slot order as (key, value) pairs. BBXCustomKeySetValue takes the value first and the key second,
 * so a call ("3", "a") sets key "a" to "3". The two free handler functions record their calls in
 * earlierHandlerCalls, so the uncaught-exception test can see whether the handler installed before
 * the context gets called.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crashreporting/BBXContextQueue.h"
#include "crashreporting/BBXCustomKeys.h"
#include "crashreporting/BBXExceptionHandler.h"
#include "platform/foundation/NSUncaughtExceptionHandler.h"
#include "tests/crashreporting/CrashContextTestSupport.h"

// Earlier uncaught-exception handlers, named in the program's dynamic symbol table.
std::vector<std::string> earlierHandlerCalls;
void BBXTestEarlierExceptionHandler(const NSException& exception) { earlierHandlerCalls.push_back(exception.name()); }
// This one is installed as an earlier handler in one case, and that case expects it never to be
// called.
extern "C" void TFHandleExceptions(const NSException& exception) { earlierHandlerCalls.push_back("harness " + exception.name()); }

namespace {

class BBXCustomKeysTest : public CrashContextTest {
protected:
    void SetUp() override
    {
        CrashContextTest::SetUp();
        BBXContextInitialize(&data);
    }

    std::vector<std::pair<std::string, std::string>> table()
    {
        std::vector<std::pair<std::string, std::string>> entries;
        BBXContextStateUpdate([&](BBXContextState& state) {
            // customKeyCount says how many slots are filled; only those are read.
            for (uint32_t i = 0; i < state.customKeyCount.load(); ++i) entries.emplace_back(state.customKeys.load()[i].key, state.customKeys.load()[i].value);
        });
        return entries;
    }
};

TEST_F(BBXCustomKeysTest, AnExistingKeyGetsTheNewValueInItsPlace)
{
    // Setting key "a" a second time replaces "1" with "3" in its first slot. A null key (value
    // "4") or a null value (key "c") adds nothing.
    BBXCustomKeySetValue("1", "a");
    BBXCustomKeySetValue("2", "b");
    BBXCustomKeySetValue("3", "a");
    BBXCustomKeySetValue("4", nullptr);
    BBXCustomKeySetValue(nullptr, "c");
    EXPECT_EQ(table(), (std::vector<std::pair<std::string, std::string>>{{"a", "3"}, {"b", "2"}}));
}

TEST_F(BBXCustomKeysTest, WithTheTableFullTheOldestEntriesAreReplacedInTurn)
{
    // Keys key0 to key63 fill the 64 default slots. Keys 65 and 66 then replace the two oldest
    // entries in slots 0 and 1, and slot 2 still holds key2.
    for (int i = 0; i < 64; ++i) BBXCustomKeySetValue("v", ("key" + std::to_string(i)).c_str());
    BBXCustomKeySetValue("65", "new65");
    BBXCustomKeySetValue("66", "new66");
    const auto entries = table();
    ASSERT_EQ(entries.size(), 64u);
    EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"new65", "65"}));
    EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"new66", "66"}));
    EXPECT_EQ(entries[2].first, "key2");
}

TEST_F(BBXCustomKeysTest, TheSettingsLimitReplacesTheDefault)
{
    // With a limit of 2, key c replaces the oldest, a, in slot 0. Raising the limit to 100 lets 80
    // new keys grow the table to 82, above the default 64. A limit of 0 stops new keys but keeps
    // the existing ones.
    BBXCustomKeySetMaximumCount(2);
    for (const char* key : {"a", "b", "c"}) BBXCustomKeySetValue("v", key);
    EXPECT_EQ(table(), (std::vector<std::pair<std::string, std::string>>{{"c", "v"}, {"b", "v"}}));
    BBXCustomKeySetMaximumCount(100);
    for (int i = 0; i < 80; ++i) BBXCustomKeySetValue("v", ("more" + std::to_string(i)).c_str());
    EXPECT_EQ(table().size(), 82u);
    BBXCustomKeySetMaximumCount(0);
    BBXCustomKeySetValue("v", "never");
    EXPECT_EQ(table().size(), 82u);
}

TEST_F(BBXCustomKeysTest, LongValuesKeepTheirFirst1024BytesWithoutASplitEscape)
{
    struct Case {
        const char* name;
        std::string value;
        std::string stored;
    };
    // Values are cut at 1024 bytes. A three-byte percent escape that would cross the cut is
    // dropped whole: after 1022 bytes "%41" would need bytes 1022 to 1024, so only 1022 are kept.
    // After 1021 bytes it ends on the last byte and stays.
    const Case cases[] = {
        {"2000 bytes", std::string(2000, 'x'), std::string(1024, 'x')},
        {"an escape at the cut", std::string(1022, 'x') + "%41rest", std::string(1022, 'x')},
        {"an escape just before", std::string(1021, 'x') + "%41rest", std::string(1021, 'x') + "%41"},
        {"exactly 1024", std::string(1024, 'y'), std::string(1024, 'y')},
    };
    for (const Case& c : cases) {
        BBXCustomKeySetValue(c.value.c_str(), c.name);
        std::string stored;
        for (const auto& [key, value] : table()) {
            if (key == c.name) stored = value;
        }
        EXPECT_EQ(stored, c.stored) << "case " << c.name;
    }
}

TEST_F(BBXCustomKeysTest, UserFieldsAndTheExceptionRecordAreReplacedWhole)
{
    // The second identifier replaces the first, and a null email leaves the field null.
    BBXContextSetUserField(BBXUserField::identifier, "42");
    BBXContextSetUserField(BBXUserField::identifier, "43");
    BBXContextSetUserField(BBXUserField::email, nullptr);
    BBXContextSetDevelopmentPlatform("Unity", "5.0");
    BBXExceptionRecord("Custom", "a \"reason\" 100%", {{0x10, "main", "main.cpp", 12}, {0x20, std::nullopt, std::nullopt, 0}});
    // A second exception record replaces the first whole: name, reason, and a frame list that
    // shrinks from two frames to one.
    BBXExceptionRecord("Custom2", "second", {{0x30, std::nullopt, std::nullopt, 0}});
    BBXContextStateUpdate([](BBXContextState& state) {
        EXPECT_STREQ(state.userIdentifier.load(), "43");
        EXPECT_EQ(state.userEmail.load(), nullptr);
        EXPECT_STREQ(state.developmentPlatformName.load(), "Unity");
        EXPECT_STREQ(state.exception.name, "Custom2");
        EXPECT_STREQ(state.exception.reason, "second");
        ASSERT_EQ(state.exception.frameCount, 1u);
        EXPECT_EQ(state.exception.frames[0].address, 0x30u);
    });
    BBXExceptionRecord("Custom", "a \"reason\" 100%", {{0x10, "main", "main.cpp", 12}});
    BBXContextStateUpdate([](BBXContextState& state) {
        // The reason is stored percent-escaped: space becomes %20, a quote %22 and a percent sign
        // %25.
        EXPECT_STREQ(state.exception.reason, "a%20%22reason%22%20100%25");
        EXPECT_STREQ(state.exception.frames[0].symbol, "main");
        EXPECT_STREQ(state.exception.frames[0].file, "main.cpp");
        EXPECT_EQ(state.exception.frames[0].line, 12u);
    });
}

TEST_F(BBXCustomKeysTest, AnUncaughtExceptionIsStoredAndTheEarlierHandlerCalledWhenItCanBeNamed)
{
    struct Case {
        const char* name;
        NSUncaughtExceptionHandler* earlier;
        std::vector<std::string> calls;
    };
    const Case cases[] = {{"a named handler", &BBXTestEarlierExceptionHandler, {"Boom"}},
                          {"the harness's handler", &TFHandleExceptions, {}},
                          {"none", nullptr, {}}};
    for (const Case& c : cases) {
        // Each case starts from a clean environment, so initializing the context installs
        // BBXUncaughtExceptionHandler over the case's earlier handler.
        Environment::resetAll();
        NSSetUncaughtExceptionHandler(c.earlier);
        BBXContextInitialize(&data);
        EXPECT_EQ(NSGetUncaughtExceptionHandler(), &BBXUncaughtExceptionHandler) << "case " << c.name;
        earlierHandlerCalls.clear();
        NSException exception("Boom", "it \"broke\" 100%");
        exception.setCallStackReturnAddresses({0x1000, 0x2000});
        // The handler stores the name, the escaped reason and each return address as a frame with
        // no symbol. It calls only the named earlier handler, not the harness's handler and not a
        // missing one.
        BBXUncaughtExceptionHandler(exception);
        EXPECT_EQ(earlierHandlerCalls, c.calls) << "case " << c.name;
        BBXContextStateUpdate([&](BBXContextState& state) {
            EXPECT_STREQ(state.exception.name, "Boom") << "case " << c.name;
            EXPECT_STREQ(state.exception.reason, "it%20%22broke%22%20100%25") << "case " << c.name;
            ASSERT_EQ(state.exception.frameCount, 2u) << "case " << c.name;
            EXPECT_EQ(state.exception.frames[1].address, 0x2000u) << "case " << c.name;
            EXPECT_EQ(state.exception.frames[1].symbol, nullptr) << "case " << c.name;
        });
        // Forgetting the context puts the earlier handler back.
        Environment::resetAll();
        EXPECT_EQ(NSGetUncaughtExceptionHandler(), c.earlier) << "case " << c.name;
    }
    // Clears the global handler so that later tests do not find this one installed.
    NSSetUncaughtExceptionHandler(nullptr);
}

TEST_F(BBXCustomKeysTest, TheApplicationsFramesKeepTheirSymbolFileAndLine)
{
    // A frame given a symbol, file and line keeps all three in the record, while a frame built
    // from an address alone has a null symbol.
    auto frame = BBXStackFrame::stackFrameWithAddress(0x40);
    frame->setSymbol("draw");
    frame->setFileName("Chart.cpp");
    frame->setLineNumber(7);
    BBXExceptionRecord("Custom", "why", std::vector<std::shared_ptr<BBXStackFrame>>{frame, BBXStackFrame::stackFrameWithAddress(0x50)});
    BBXContextStateUpdate([](BBXContextState& state) {
        ASSERT_EQ(state.exception.frameCount, 2u);
        EXPECT_EQ(state.exception.frames[0].address, 0x40u);
        EXPECT_STREQ(state.exception.frames[0].symbol, "draw");
        EXPECT_STREQ(state.exception.frames[0].file, "Chart.cpp");
        EXPECT_EQ(state.exception.frames[0].line, 7u);
        EXPECT_EQ(state.exception.frames[1].symbol, nullptr);
    });
}

}  // namespace
