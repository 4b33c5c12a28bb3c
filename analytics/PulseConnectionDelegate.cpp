/*
 * Gathers one HTTP connection's response, body chunks and error from the connection callbacks. On
 * the first terminal callback (cancel, finish or failure) it reports the outcome to the task
 * delegate exactly once and updates the shared last-network-error state.
 */
#include "analytics/PulseConnectionDelegate.h"

#include "analytics/PulseHttpAsyncTask.h"
#include "analytics/PulseNetworkUtil.h"
#include "analytics/PulseUtil.h"

PulseConnectionDelegate::PulseConnectionDelegate(std::shared_ptr<PulseHttpAsyncTaskDelegate> taskDelegate,
                                                 std::shared_ptr<PulseHttpAsyncTask> taskParent)
    : httpTaskDelegate_(std::move(taskDelegate)), httpTask_(std::move(taskParent))
{
}

PulseHTTPResponse PulseConnectionDelegate::constructResponse() const
{
    // The response is passed by pointer, or as null when none arrived.
    return PulseHTTPResponse(response_ ? &*response_ : nullptr, body_, error_);
}

void PulseConnectionDelegate::connectionCanceled()
{
    // done_ makes the three terminal callbacks exclusive: the first one wins and later ones return
    // at once.
    if (done_) return;
    done_ = true;
    finish(&PulseHttpAsyncTaskDelegate::requestDidCancel);
}

void PulseConnectionDelegate::connectionDidReceiveResponse(const NSHTTPURLResponse& response)
{
    PulseUtil::log(2, "Pulse: HTTP connection delegate received response[%@]", response.description());
    response_ = response;
}

void PulseConnectionDelegate::connectionDidReceiveData(const Value::Data& data)
{
    // Chunks are appended in arrival order to form the body.
    body_.insert(body_.end(), data.begin(), data.end());
}

void PulseConnectionDelegate::connectionDidFinishLoading()
{
    if (done_) return;
    done_ = true;
    // No response gives status 0 and so a failure. For example, 204 counts as success and 304 as
    // failure.
    const int64_t status = response_ ? response_->statusCode() : 0;
    if (status >= 200 && status <= 299) {
        PulseNetworkUtil::setLastNetworkOperationError(std::nullopt);
        finish(&PulseHttpAsyncTaskDelegate::requestSuccessful);
        return;
    }
    // A non-2xx status is recorded as a generic error with code 4, while error_ stays unset, so
    // the response passed on carries no error.
    PulseNetworkUtil::setLastNetworkOperationError(NSError::errorWithDomain("Failed to load url", 4));
    finish(&PulseHttpAsyncTaskDelegate::requestDidFail);
}

void PulseConnectionDelegate::connectionDidFailWithError(const NSError& error)
{
    if (done_) return;
    // error_ is set before finish so constructResponse includes it.
    error_ = error;
    done_ = true;
    PulseNetworkUtil::setLastNetworkOperationError(error);
    finish(&PulseHttpAsyncTaskDelegate::requestDidFail);
}

void PulseConnectionDelegate::finish(void (PulseHttpAsyncTaskDelegate::*message)(PulseHttpAsyncTask&, const PulseHTTPResponse&))
{
    // Moving the pointers out releases the delegate and task after the call and turns any later
    // finish into a no-op; the message is sent only if both are present.
    auto delegate = std::move(httpTaskDelegate_);
    auto task = std::move(httpTask_);
    if (delegate && task) ((*delegate).*message)(*task, constructResponse());
}
