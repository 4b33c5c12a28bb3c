#pragma once
// PulseHttpAsyncTaskDelegate: how an HTTP task of the analytics agent reports its outcome. Every
// operation is optional (the defaults do nothing). Calls arrive on the thread of the run loop the task
// was started in.

class PulseHttpAsyncTask;
class PulseHTTPResponse;

class PulseHttpAsyncTaskDelegate {
public:
    virtual ~PulseHttpAsyncTaskDelegate() = default;
    // A status of 200 to 299.
    virtual void requestSuccessful(PulseHttpAsyncTask& task, const PulseHTTPResponse& response) {}
    // A transport failure or any other status (the response then holds the body and headers).
    virtual void requestDidFail(PulseHttpAsyncTask& task, const PulseHTTPResponse& response) {}
    // Only when a caller reports a cancel itself (PulseConnectionDelegate::connectionCanceled).
    virtual void requestDidCancel(PulseHttpAsyncTask& task, const PulseHTTPResponse& response) {}
};
