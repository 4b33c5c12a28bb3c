/*
 * Implements the upload stage behind a process-wide singleton. sendSessionsData stores each report
 * as a block through the index and, while the window has room, POSTs it as a task tagged with the
 * block's identifier. The task's outcome arrives on the main thread and is moved to the sender's
 * queue by onQueue, which keeps the task alive until then. A success deletes the block, applies
 * the reply's cookie chunk and, through unregisterTask, starts retransmission of the other stored
 * blocks. setupInstanceWithQueue must run before instance() returns anything.
 */
#include "analytics/PulseDataSender.h"

#include <algorithm>
#include <set>

#include "analytics/PulseGlobalVariableStorage.h"
#include "analytics/PulseHTTPResponse.h"
#include "analytics/PulseHttpAsyncTask.h"
#include "analytics/PulseNetworkUtil.h"
#include "analytics/PulseProtocolData.h"
#include "analytics/PulseUtil.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

// The mutex guards only the singleton pointer, not the sender's own work, which runs on its queue.
struct DataSenderSingleton {
    std::mutex mutex;
    std::shared_ptr<PulseDataSender> instance;
};

DataSenderSingleton& dataSenderSingleton()
{
    // The holder is made once, even when first calls race, by the rules for function-local
    // statics. It is never deleted, so it stays usable at exit. The reset hook is registered once,
    // on the first access.
    static DataSenderSingleton* made = [] {
        auto* s = new DataSenderSingleton;
        Environment::registerReset("PulseDataSender", [] { PulseDataSender::cleanup(); });
        return s;
    }();
    return *made;
}

}  // namespace

void PulseDataSender::setupInstanceWithQueue(const dispatch_queue_t& queue, std::weak_ptr<PulseDataSenderHost> host)
{
    std::shared_ptr<PulseDataSender> made;
    {
        DataSenderSingleton& s = dataSenderSingleton();
        std::lock_guard lock(s.mutex);
        // A second call does nothing: the first sender is kept, and the new queue and host are
        // dropped.
        if (s.instance) return;
        made = std::make_shared<PulseDataSender>(queue, std::move(host));
        s.instance = made;
    }
    // initialize and setup run after the lock is released, so instance() or cleanup() reached from
    // them cannot deadlock on the non-recursive mutex. instance() already returns the sender
    // before its set-up ends.
    made->initialize();
    made->setup();
}

std::shared_ptr<PulseDataSender> PulseDataSender::instance()
{
    DataSenderSingleton& s = dataSenderSingleton();
    std::lock_guard lock(s.mutex);
    return s.instance;
}

void PulseDataSender::cleanup()
{
    std::shared_ptr<PulseDataSender> dropped;
    {
        DataSenderSingleton& s = dataSenderSingleton();
        std::lock_guard lock(s.mutex);
        // The pointer is moved out under the lock and the tasks are cancelled outside it, so
        // cancellation never runs while the mutex is held.
        dropped = std::move(s.instance);
    }
    // A task holds the sender as its delegate until it ends: the tasks still listed (running, or waiting
    // for the main loop to start them) let go of it now.
    if (dropped) dropped->cancelTasks();
}

PulseDataSender::PulseDataSender(const dispatch_queue_t& queue, std::weak_ptr<PulseDataSenderHost> host)
    : PulseDataSenderBase(queue, std::move(host)), dataIndex_(PulseDataSenderIndex::instantiatedIndex())
{
}

std::string PulseDataSender::dataKey() const
{
    auto facade = host();
    // Without a key there is no data key: nothing is stored, and no other key's blocks are dropped.
    if (!facade || facade->apiKey().empty()) return {};
    // The hash is cut to 32 bits and widened as unsigned, so a negative hash prints as a positive
    // number. The trailing 140 is the same in every key, so keys differ only by API key.
    return NSString::format("Data_%lu_%d", uint64_t(uint32_t(PulseUtil::stringHash(facade->apiKey()))), 140);
}

void PulseDataSender::setup()
{
    const std::string key = dataKey();
    // The order matters: blocks of other keys are deleted first, then repeated reports, and only
    // then does retransmission start, so no discarded block is sent.
    dataIndex_->setupForCurrentDataKey(key);
    // One block per report: a store may hold a report twice from before that rule held.
    (void)dataIndex_->discardRepeatedBlocksForDataKey(key);
    retransmitNotSentBlocks();
}

void PulseDataSender::sendSessionsData(const Value::Data& data)
{
    PulseUtil::guarded([&] {
        // The session layer hands over the very same bytes again when nothing changed between two of its
        // reports (an application that ends right after its pause reports the unchanged session at both
        // in the same instant). The block that holds them stands for both: the report is neither stored
        // nor started a second time, so the collector accepts it once.
        if (auto stored = dataIndex_->blockWithData(data, dataKey())) {
            PulseUtil::log(2, "Pulse: the report is stored already, id [%@]", stored->identifier());
            // A block that a running task already carries is skipped, so the same bytes are never
            // POSTed twice at once. When the window is full, the block waits for a later trigger.
            if (!identifiersInFlight().contains(stored->identifier()) && hasOngoingTasksWindow())
                sendData(data, stored->identifier());
            return;
        }
        // When storing fails (no key, or the file cannot be written), the report is still sent,
        // with an empty tag. A success then removes nothing, and the report is not retransmitted.
        const std::optional<std::string> identifier = storeData(data);
        if (hasOngoingTasksWindow()) sendData(data, identifier.value_or(""));
    });
}

std::set<std::string> PulseDataSender::identifiersInFlight() const
{
    std::set<std::string> inFlight;
    for (const auto& task : runningTasks()) {
        // Tasks with an empty tag carry reports that were never stored, so they are left out.
        if (std::string tag = task->tag(); !tag.empty()) inFlight.insert(std::move(tag));
    }
    return inFlight;
}

std::optional<std::string> PulseDataSender::storeData(const Value::Data& data)
{
    const std::string key = dataKey();
    if (key.empty()) return std::nullopt;
    auto block = PulseDataSenderBlockInfo::initWithData(data);
    if (!block) return std::nullopt;
    dataIndex_->addBlockInfo(block, key);
    return block->identifier();
}

void PulseDataSender::removeStoredDataWithIdentifier(const std::string& identifier)
{
    dataIndex_->removeBlockInfoWithIdentifier(identifier, dataKey());
}

void PulseDataSender::sendData(const std::optional<Value::Data>& data, const std::string& identifier)
{
    if (!data) return;
    // The URL is read again for every POST, so a changed server address applies from the next
    // upload on.
    auto url = NSURL::URLWithString(PulseNetworkUtil::serverURL());
    if (!url) {
        PulseUtil::log(2, "PulseSession: Could not connect to server: %@", "the data endpoint is no URL");
        return;
    }
    // shared_from_this requires the sender to be owned by a shared_ptr, which
    // setupInstanceWithQueue ensures.
    auto self = std::static_pointer_cast<PulseDataSender>(shared_from_this());
    auto task = PulseHttpAsyncTask::sendMethod("POST", *url, *data, {{"content-type", "application/octet-stream"}},
                                               std::static_pointer_cast<PulseHttpAsyncTaskDelegate>(self), false);
    task->setTag(identifier);
    // The task is registered on the queue before its main-thread start, so the window count and
    // identifiersInFlight include it at once.
    registerNewTask(task);
    // The task starts in the main run loop, so that thread receives the connection callbacks.
    dispatch_async(dispatch_get_main_queue(), [task] { task->startInRunLoop(NSRunLoop::currentRunLoop()); });
}

bool PulseDataSender::everSentReportSuccessfully() const { return dataIndex_->sentReportSuccessfully(); }

void PulseDataSender::onQueue(std::function<void(PulseDataSender&)> work)
{
    auto work_queue = queue();
    if (!work_queue) return;
    std::weak_ptr<PulseDataSenderBase> weak = weak_from_this();
    // The sender is captured weakly, so work that runs after the sender is gone does nothing.
    dispatch_async(work_queue, [weak, work = std::move(work)] {
        if (auto self = weak.lock()) work(static_cast<PulseDataSender&>(*self));
    });
}

void PulseDataSender::requestSuccessful(PulseHttpAsyncTask& task, const PulseHTTPResponse& response)
{
    // The task is captured by shared pointer, so it outlives the main-thread callback until the
    // queued work has run.
    auto held = task.shared_from_this();
    onQueue([held, response](PulseDataSender& sender) { sender.requestSuccessComplete(*held, response); });
}

void PulseDataSender::requestDidFail(PulseHttpAsyncTask& task, const PulseHTTPResponse& response)
{
    auto held = task.shared_from_this();
    onQueue([held, response](PulseDataSender& sender) {
        const std::string reason = response.error() ? response.error()->localizedDescription() : std::string("(null)");
        PulseUtil::log(2, "PulseSession: Could not connect to server: %@", reason);
        // A failed upload leaves its block stored and starts no retransmission; the block leaves
        // at a later trigger.
        sender.unregisterTask(held.get(), false);
    });
}

void PulseDataSender::requestDidCancel(PulseHttpAsyncTask& task, const PulseHTTPResponse&)
{
    auto held = task.shared_from_this();
    onQueue([held](PulseDataSender& sender) { sender.unregisterTask(held.get(), false); });
}

void PulseDataSender::requestSuccessComplete(PulseHttpAsyncTask& task, const PulseHTTPResponse& response)
{
    PulseUtil::log(2, "PulseSession: async http response code: %d, id [%@]", response.statusCode(), task.tag());
    // The flag is set and the block removed before parsing, so a reply that fails to parse still
    // counts as delivered.
    dataIndex_->setSentReportSuccessfully(true);
    removeStoredDataWithIdentifier(task.tag());
    try {
        parseResponse(response);
    } catch (const NSException& exception) {
        PulseUtil::log(2, "Failed to parse response with exception %@", exception.name() + ": " + exception.reason());
    } catch (const std::exception& exception) {
        PulseUtil::log(2, "Failed to parse response with exception %@", exception.what());
    }
    // Unregistering with success retransmits the other stored blocks. This block is already gone
    // from the index, so it is not sent again.
    unregisterTask(&task, true);
}

void PulseDataSender::parseResponse(const PulseHTTPResponse& response)
{
    static const Value::Data kEmpty;
    // A reply with no body is handled like an empty one.
    const Value::Data& body = response.body() ? *response.body() : kEmpty;
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    if (body.empty()) {
        settings->removeAllCookies();
        return;
    }
    // The header is a 16-bit chunk type at offset 0 and a 32-bit length at 2, then a 16-bit field
    // at 6; the cookie list starts at 8.
    const int16_t type = PulseProtocolData::getInt16FromData(body, 0);
    (void)PulseProtocolData::getInt32FromData(body, 2);   // the chunk length, not checked
    if (type != kCookieChunkType) {
        PulseUtil::log(2, "%s: Got unexpected chunk typd %x", "-[PulseDataSender parseResponse:]", uint32_t(uint16_t(type)));
        throw NSException("Malformed data", "unexpected chunk type");
    }
    constexpr int32_t kCookiesStart = 8;   // the 6-byte header and the 16-bit field read past
    (void)PulseProtocolData::getInt16FromData(body, 6);
    if (size_t(kCookiesStart) > body.size()) throw NSException("Malformed data", "no cookie list");
    // The returned end is relative to the list, so the closing field is read at 8 + end. For
    // example, a count of 0 returns 2, so the closing field is read at offset 10.
    const int32_t end = parseCookies(std::span<const uint8_t>(body).subspan(kCookiesStart));
    (void)PulseProtocolData::getInt16FromData(body, kCookiesStart + end);   // the closing field must be there
    // The save is reached only when no read or check threw.
    settings->savePersistentGlobalsToDisk();
}

int32_t PulseDataSender::parseCookies(std::span<const uint8_t> bytes)
{
    const int16_t count = PulseProtocolData::getInt16FromData(bytes, 0);
    // With a count of zero or less, the list is only its 2-byte count, so 2 is returned.
    if (count < 1) return 2;
    auto settings = PulseGlobalVariableStorage::sharedInstance();
    int32_t position = 2;
    for (int32_t read = 0;;) {
        // Running out of bytes before count cookies ends the list without throwing. The position
        // returned is then at or past the end of the span.
        if (size_t(position) >= bytes.size()) {
            PulseUtil::log(2, "%s: Unable to read all cookies from response, number read %d", "-[PulseDataSender parseCookies:]",
                           read + 1);
            return position;
        }
        auto field = [&](int32_t at) -> std::span<const uint8_t> {
            const int16_t length = PulseProtocolData::getInt16FromData(bytes, at);
            // A negative length, or a field that would run past the span, throws and aborts the
            // whole reply before the save.
            if (length < 0 || size_t(at) + 2 + size_t(length) > bytes.size())
                throw NSException("Malformed data", NSString::format("cookie field of length %d at %d", length, at));
            return bytes.subspan(size_t(at) + 2, size_t(length));
        };
        const std::span<const uint8_t> key = field(position);
        const std::span<const uint8_t> value = field(position + 2 + int32_t(key.size()));
        (void)settings->updateIfChangedCookieValue(Value::Data(value.begin(), value.end()), Value::Data(key.begin(), key.end()));
        // Each cookie takes two length prefixes plus its bytes. For example, key "ab" and value
        // "xyz" at position 2 take 2+2+2+3 = 9 bytes, so the next cookie starts at 11.
        position += int32_t(key.size() + value.size()) + 4;
        if (++read == count) return position;
    }
}

void PulseDataSender::retransmitNotSentBlocks()
{
    // The window is checked again inside the loop, because each sendData registers a task. With 8
    // running, only one more block goes.
    if (!hasOngoingTasksWindow()) return;
    const std::set<std::string> inFlight = identifiersInFlight();
    // Blocks are visited in index order, oldest first, since the index appends new ones.
    for (const auto& block : dataIndex_->notSentBlocksForDataKey(dataKey())) {
        if (inFlight.contains(block->identifier())) continue;
        if (!hasOngoingTasksWindow()) return;
        PulseUtil::guarded([&] { sendData(block->data(), block->identifier()); });
    }
}

// Called by the base when the last task is unregistered, so stored blocks are trimmed to the limit
// only when no upload runs.
void PulseDataSender::didCompleteAllTasks() { (void)dataIndex_->discardOutdatedBlocksForDataKey(dataKey()); }
