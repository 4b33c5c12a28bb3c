// The analytics agent's own files, read back at launch: the session a killed or crashed run left (taken
// over into the saved sessions), the saved sessions, the sender's index of unsent blocks, the cookie map,
// and a keychain entry's archive. The input is the bytes of each file in turn.
//
// Properties: any file is read or set aside without an exception or a sanitizer report; a file that
// cannot be decoded is deleted; the take-over always ends with a new session, which alone the session
// file then holds; the index never names a block outside the agent's folder.

#include <filesystem>

#include "analytics/PulseDataSender.h"
#include "analytics/PulseDataSenderIndex.h"
#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/PulseSession.h"
#include "analytics/PulseUtil.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"

namespace fs = std::filesystem;

namespace {

// One fixed key, so every step and every input uses the same per-key file paths.
constexpr const char* kApiKey = "QW7PE9TMF1XXZQ7FJX8D";

std::shared_ptr<PulseGlobalVariableStorage> settings()
{
    // The key is set on each call so it is back in place after resetState resets the shared
    // instance.
    auto shared = PulseGlobalVariableStorage::sharedInstance();
    shared->setApiKey(kApiKey);
    return shared;
}

void takeOverSession(std::string_view bytes)
{
    const std::string path = PulseSession::currentSessionFilePath(kApiKey);
    // The input is written and decoded directly first, so the decoder sees the raw bytes.
    FuzzSupport::writeFile(path, bytes);
    const auto left = PulseUtil::safeUnarchiveObjectOfClassWithFile<PulseSession>(path);
    // Reading a decoded session's data exercises its encoding as well.
    if (left) (void)left->data();
    // Written again, because the first read may have deleted or changed the file; the take-over
    // then starts from the input's bytes.
    FuzzSupport::writeFile(path, bytes);
    // Making the launch's session takes over whatever the file holds.
    const auto session = PulseSession::sessionWithApiKey(kApiKey, NSDate::date());
    FUZZ_CHECK(session != nullptr, "a launch always has a session");
    // The file now holds the new session (or nothing), never what was left behind.
    const auto saved = PulseUtil::safeUnarchiveObjectOfClassWithFile<PulseSession>(path);
    // The start time tells the sessions apart: a saved session with another start time would be
    // the one left behind.
    FUZZ_CHECK(!fs::exists(path) || (saved && saved->startTime() == session->startTime()),
               "the session left behind is taken over or dropped, and the file holds the new one");
    // Whatever the file held, including any session just taken over, each saved session must come
    // out as data.
    for (const Value& record : PulseSession::savedSessions(kApiKey)) FUZZ_CHECK(record.asData() != nullptr, "saved sessions are reports");
}

void readSavedSessions(std::string_view bytes)
{
    // Here the input is the saved-sessions file itself, not a session taken over into it.
    FuzzSupport::writeFile(PulseSession::sessionsFilePath(kApiKey), bytes);
    for (const Value& record : PulseSession::savedSessions(kApiKey)) FUZZ_CHECK(record.asData() != nullptr, "saved sessions are reports");
}

void readIndex(std::string_view bytes)
{
    FuzzSupport::writeFile(PulseDataSenderIndex::filePath(), bytes);
    (void)PulseUtil::safeUnarchiveObjectOfClassWithFile<PulseDataSenderIndex>(PulseDataSenderIndex::filePath());
    // As with the session, the index is decoded directly first, then a fresh copy is written for
    // instantiatedIndex to read.
    FuzzSupport::writeFile(PulseDataSenderIndex::filePath(), bytes);
    const auto index = PulseDataSenderIndex::instantiatedIndex();
    FUZZ_CHECK(index != nullptr, "the index is there, read or new");
    // Both sides are normalised, so a path with dot segments is judged by where it really lies.
    // For example, the folder followed by "../x" has a different parent and fails the check.
    const fs::path folder = fs::path(PulseUtil::filePathDirectory()).lexically_normal();
    for (const auto& [key, blocks] : index->indexMap()) {
        for (const auto& block : blocks) {
            FUZZ_CHECK(block != nullptr, "the index holds no empty records");
            FUZZ_CHECK(fs::path(block->path()).lexically_normal().parent_path() == folder, "a block lies in the agent's folder: " + block->path());
            (void)block->data();
        }
    }
    // Runs the index's data-key setup on whatever was read, with a key of the form the seeds use.
    index->setupForCurrentDataKey("Data_1_140");
}

void readCookies(std::string_view bytes)
{
    auto shared = settings();
    const auto path = shared->persistentCookiesFilePath();
    FUZZ_CHECK(path.has_value(), "the cookie file has a place");
    FuzzSupport::writeFile(*path, bytes);
    // Reads the cookie file just written from the input.
    shared->initPersistentMap();
    // The bound must hold however many entries the file lists.
    FUZZ_CHECK(shared->persistentCookiesMap().size() <= PulseGlobalVariableStorage::kMaxCookies, "at most 1000 cookies are kept");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    // Seeds are written only when TRX_FUZZ_WRITE_SEEDS is set; writeSeeds then exits, so no
    // fuzzing follows.
    if (const auto folder = FuzzSupport::seedFolder()) {
        auto shared = settings();
        auto session = PulseSession::sessionWithAPIKey(kApiKey, "1.0", NSDate::date());
        session->recordEvent(std::string("Workout finished"), {{"sets", Value(5)}, {"exercise", Value("Push-ups")}});
        session->recordEvent(std::string("Rest"), {}, true);
        // The file is written by the agent's own code, so the seed is a real encoding.
        FUZZ_CHECK(session->saveToDisk(), "the session can be saved");
        const auto read = [](const std::string& path) {
            const auto bytes = readFile(path);
            FUZZ_CHECK(bytes.has_value(), "a written file reads: " + path);
            return std::string(bytes->begin(), bytes->end());
        };
        std::vector<std::pair<std::string, std::string>> seeds{{"current-session", read(PulseSession::currentSessionFilePath(kApiKey))}};
        // The saved-sessions seed holds the one session just recorded, as data.
        PulseSession::setSavedSessions({Value(*session->data())}, kApiKey);
        seeds.emplace_back("saved-sessions", read(PulseSession::sessionsFilePath(kApiKey)));
        const auto index = std::make_shared<PulseDataSenderIndex>();
        index->setSentReportSuccessfully(true);
        index->addBlockInfo(std::make_shared<PulseDataSenderBlockInfo>("3F2504E0-4F89-11D3-9A0C-0305E82C3301", 812, NSDate::date()), "Data_1_140");
        index->addBlockInfo(std::make_shared<PulseDataSenderBlockInfo>("6BA7B810-9DAD-11D1-80B4-00C04FD430C8", 96, NSDate::date()), "Data_2_140");
        // The index file is read straight after the two adds, with no separate save call.
        seeds.emplace_back("sender-index", read(PulseDataSenderIndex::filePath()));
        (void)shared->updateIfChangedCookieValue(Value::Data{'4', '2'}, Value::Data{'u', 'i', 'd'});
        shared->setPersistentGlobal("device", "a1b2");
        shared->savePersistentGlobalsToDisk();
        // The globals are saved explicitly before reading, while the cookie file is read without a
        // separate save here.
        seeds.emplace_back("cookies", read(*shared->persistentCookiesFilePath()));
        seeds.emplace_back("globals", read(*shared->persistentGlobalsFilePath()));
        // This seed is an archive made in memory, not read from a file.
        const auto keychain = PulseUtil::archivedDataWithPropertyList(Value(Value::Dictionary{{"installID", Value("a1b2c3")}, {"count", Value(3)}}));
        seeds.emplace_back("keychain-entry", std::string(keychain->begin(), keychain->end()));
        FuzzSupport::writeSeeds(*folder, seeds);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes = FuzzSupport::text(data, size);
    (void)settings();
    (void)PulseUtil::propertyListFromArchivedData(FuzzSupport::bytes(data, size));
    // Each reader gets the same bytes, so one input can reach any of the decoders.
    takeOverSession(bytes);
    readSavedSessions(bytes);
    readIndex(bytes);
    readCookies(bytes);
    // Clearing the shared instances and the data folder makes each input start as a first launch.
    FuzzSupport::resetState();
    return 0;
}
