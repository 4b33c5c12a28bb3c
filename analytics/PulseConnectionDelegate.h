#pragma once
// PulseConnectionDelegate: collects what one connection of a PulseHttpAsyncTask brings (response, body,
// error), records the outcome as the agent's last network error and tells the task's delegate. It holds
// the task and the task's delegate until the connection is done, then lets them go.
//
// Its callbacks run on the thread of the run loop the task was started in.

#include <memory>
#include <optional>

#include "analytics/PulseHTTPResponse.h"
#include "analytics/PulseHttpAsyncTaskDelegate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/Value.h"

class PulseConnectionDelegate {
public:
    PulseConnectionDelegate(std::shared_ptr<PulseHttpAsyncTaskDelegate> taskDelegate, std::shared_ptr<PulseHttpAsyncTask> taskParent);
    PulseConnectionDelegate(const PulseConnectionDelegate&) = delete;
    PulseConnectionDelegate& operator=(const PulseConnectionDelegate&) = delete;

    // YES once the connection finished, failed or was reported cancelled.
    bool isDone() const { return done_; }
    // The response so far (body, status, headers, error).
    PulseHTTPResponse constructResponse() const;
    // Reports a cancel to the delegate; the agent itself never does.
    void connectionCanceled();

    void connectionDidReceiveResponse(const NSHTTPURLResponse& response);
    void connectionDidReceiveData(const Value::Data& data);
    // Success for a status of 200 to 299; anything else (no response at all included) is a failure,
    // recorded as the error "Failed to load url" 4.
    void connectionDidFinishLoading();
    void connectionDidFailWithError(const NSError& error);

private:
    // Tells the delegate once and lets go of the task and the delegate.
    void finish(void (PulseHttpAsyncTaskDelegate::*message)(PulseHttpAsyncTask&, const PulseHTTPResponse&));

    Value::Data body_;
    std::optional<NSHTTPURLResponse> response_;
    std::shared_ptr<PulseHttpAsyncTaskDelegate> httpTaskDelegate_;
    std::shared_ptr<PulseHttpAsyncTask> httpTask_;
    std::optional<NSError> error_;
    bool done_ = false;
};
