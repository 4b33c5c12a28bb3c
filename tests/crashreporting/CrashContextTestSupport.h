#pragma once
// The crash context's fixture: init data with the crash files in the test's data folder, the context set
// up from it, and the helpers the capture tests share (a region's access rights, the record read back).

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "crashreporting/BBXContextSetup.h"
#include "crashreporting/BBXSDKController.h"
#include "crashreporting/BBXSettingsClient.h"
#include "crashreporting/Blackbox.h"
#include "crashreporting/BBXCrashHandler/BBXFile.h"
#include "crashreporting/BBXIdentity.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/PropertyList.h"
#include "tests/crashreporting/CrashFilePaths.h"
#include "tests/support/MainLoopWait.h"
#include "tests/support/TestSupport.h"

// The access rights of the mapping that holds `address` ("rw-p", "r--p", ...), from /proc/self/maps; empty
// when no mapping holds it.
inline std::string mappingRights(const void* address)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const auto where = reinterpret_cast<uintptr_t>(address);
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range;
        std::string rights;
        fields >> range >> rights;
        const size_t dash = range.find('-');
        const uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (where >= start && where < end) return rights;
    }
    return {};
}

inline std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class CrashContextTest : public TrxTest {
protected:
    static constexpr const char* kSessionIdentifier = CrashFilePaths::kSessionIdentifier;
    static constexpr const char* kAPIKey = CrashFilePaths::kAPIKey;

    void SetUp() override
    {
        TrxTest::SetUp();
        sourceBundle = Environment::bundleFolder();
        crashes = dataFolder() / "crashes";
        std::filesystem::create_directories(crashes);
        paths = std::make_unique<CrashFilePaths>(crashes);
        recordPath = paths->record;
        markerPath = paths->marker;
        sessionLogPath = paths->sessionLog;
        crashLogPath = paths->crashLog;
        data = paths->initData(&environment);
    }

    // A bundle of the source tree's Info.plist changed by `change`, in force from now on (before the
    // context is set up: the main bundle reads it once).
    void changeBundle(const std::function<void(Value&)>& change)
    {
        const std::filesystem::path source = sourceBundle;
        const std::filesystem::path bundle = dataFolder() / "bundle";
        std::filesystem::remove_all(bundle);
        std::filesystem::create_directories(bundle);
        for (const auto& entry : std::filesystem::directory_iterator(source)) {
            if (entry.path().filename() != "Info.plist") std::filesystem::create_symlink(entry.path(), bundle / entry.path().filename());
        }
        Value info = PropertyList::fromFile(source / "Info.plist").value_or(Value::dictionary());
        change(info);
        ASSERT_TRUE(PropertyList::write(info, bundle / "Info.plist", PropertyList::Format::XML));
        Environment::setBundleFolder(bundle);
    }

    std::filesystem::path sourceBundle;
    std::filesystem::path crashes;
    std::unique_ptr<CrashFilePaths> paths;
    std::string recordPath;
    std::string markerPath;
    std::string sessionLogPath;
    std::string crashLogPath;
    BBXBuildEnvironment environment;
    BBXContextInitData data;
};

// Waits until the started kit's settings load has ended (the controller's queue has run what the start
// queued, and no request of its client is in flight), so that nothing of one case runs into the next.
inline void settleStartedKit(const std::shared_ptr<Blackbox>& kit)
{
    if (!kit || !kit->controller() || !kit->settingsClient()) return;
    dispatch_sync(kit->controller()->queue(), [] {});
    EXPECT_TRUE(runMainLoopUntil("the settings client's transactions to end", [&] { return kit->settingsClient()->webClient()->runningTransactionCount() == 0; }));
    dispatch_sync(kit->controller()->queue(), [] {});
}
