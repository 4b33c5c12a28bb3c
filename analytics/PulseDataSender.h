#pragma once
// PulseDataSender: the agent's upload stage. Each report the session layer hands over is first stored
// as a block file and recorded in the index, then POSTed to the data endpoint ("application/octet-stream",
// the endpoint's URL read for every POST); a block is deleted only after a 2xx reply. Blocks that could
// not go stay stored and leave at the next trigger: the sender's creation (a new start of the agent),
// every accepted report, and the network becoming reachable. At most 9 uploads run at once; once every
// task has ended, at most the newest 50 blocks are kept. The collector's reply sets and removes the
// agent's cookies.
//
// A singleton made by setupInstanceWithQueue (the facade, in the first task on its queue) and dropped by
// cleanup() or Environment::resetAll(). Everything runs on the agent's queue; the HTTP callbacks arrive
// on the main thread and hop there at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "analytics/PulseDataSenderBase.h"
#include "analytics/PulseDataSenderIndex.h"
#include "analytics/PulseHttpAsyncTaskDelegate.h"
#include "platform/foundation/Value.h"

class PulseHTTPResponse;

class PulseDataSender : public PulseDataSenderBase, public PulseHttpAsyncTaskDelegate {
public:
    static constexpr int16_t kCookieChunkType = 286;

    // Makes the sender when there is none: loads the index, drops the blocks of other data keys and the
    // repeats of a report stored twice, and retransmits the stored ones. Call on `queue`.
    static void setupInstanceWithQueue(const dispatch_queue_t& queue, std::weak_ptr<PulseDataSenderHost> host);
    // The sender; null before set-up and after cleanup.
    static std::shared_ptr<PulseDataSender> instance();
    static void cleanup();
    // "Data_<hash of the API key, unsigned>_140"; empty without a host.
    std::string dataKey() const;

    PulseDataSender(const dispatch_queue_t& queue, std::weak_ptr<PulseDataSenderHost> host);

    // The entry of the session layer: stores the report, and sends it at once when the window is open.
    // A report whose bytes a stored block holds already is not stored again: that block is sent at once
    // instead, unless it is on its way.
    void sendSessionsData(const Value::Data& data);
    // The stored block's identifier; empty when it could not be stored.
    std::optional<std::string> storeData(const Value::Data& data);
    void removeStoredDataWithIdentifier(const std::string& identifier);
    void sendData(const std::optional<Value::Data>& data, const std::string& identifier);
    // Whether a report was ever accepted (kept in the index across launches).
    bool everSentReportSuccessfully() const;

    // --- The HTTP task's outcome (main thread) ---
    void requestSuccessful(PulseHttpAsyncTask& task, const PulseHTTPResponse& response) override;
    void requestDidFail(PulseHttpAsyncTask& task, const PulseHTTPResponse& response) override;
    void requestDidCancel(PulseHttpAsyncTask& task, const PulseHTTPResponse& response) override;

    // --- On the queue ---
    void requestSuccessComplete(PulseHttpAsyncTask& task, const PulseHTTPResponse& response);
    // Reads the collector's reply: a chunk of type 286 with the cookies to set or remove; an empty body
    // forgets every cookie (in memory). A reply that does not hold together raises "Malformed data" and
    // nothing is saved.
    void parseResponse(const PulseHTTPResponse& response);
    // Applies the cookie list that starts at the front of `bytes`; answers the index just past it.
    int32_t parseCookies(std::span<const uint8_t> bytes);

    PulseDataSenderIndex& dataIndex() { return *dataIndex_; }

protected:
    void retransmitNotSentBlocks() override;
    void didCompleteAllTasks() override;

private:
    void setup();
    // The identifiers of the blocks that running tasks carry.
    std::set<std::string> identifiersInFlight() const;
    // Runs `work` on the queue with this sender, if both still exist.
    void onQueue(std::function<void(PulseDataSender&)> work);

    std::shared_ptr<PulseDataSenderIndex> dataIndex_;
};
