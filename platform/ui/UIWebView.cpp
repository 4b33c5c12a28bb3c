/*
 * Loads a web page through a URL session whose delegate, UIWebViewLoader, forwards a callback to
 * the view only while it concerns the view's current task. loadRequest and reload end any running
 * task, offer the request to the view's delegate and start a data task only for http or https.
 * Redirects are offered again in the same way. The response and body build up in the loading
 * fields and move to the page fields only when the task completes without error. Clearing task_ is
 * what makes the loader ignore late callbacks of a cancelled task.
 */
#include "platform/ui/UIWebView.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURLError.h"
#include "platform/foundation/NSURLSession.h"
#include "platform/graphics/UIColor.h"

// The session's delegate: passes the calls of the view's current task on to the view while it lives.
// Main queue only, so the view pointer is cleared before the view goes.
class UIWebViewLoader : public NSURLSessionDelegate {
public:
    explicit UIWebViewLoader(UIWebView* view) : view_(view) {}
    void detach() { view_ = nullptr; }

    void URLSessionTaskWillPerformHTTPRedirection(NSURLSessionDataTask& task, const NSHTTPURLResponse&, const NSURLRequest& request,
                                                  RedirectHandler completionHandler) override
    {
        // A task that is no longer task_, because it was cancelled or replaced, has its redirect
        // refused, so a stale load never follows it.
        if (view_ && view_->isCurrent(task)) {
            view_->redirected(request, std::move(completionHandler));
        } else {
            completionHandler(std::nullopt);
        }
    }
    void URLSessionDataTaskDidReceiveResponse(NSURLSessionDataTask& task, const NSHTTPURLResponse& response) override
    {
        if (view_ && view_->isCurrent(task)) view_->received(response);
    }
    void URLSessionDataTaskDidReceiveData(NSURLSessionDataTask& task, const Value::Data& data) override
    {
        if (view_ && view_->isCurrent(task)) view_->receivedData(data);
    }
    void URLSessionTaskDidCompleteWithError(NSURLSessionDataTask& task, const NSError* error) override
    {
        if (view_ && view_->isCurrent(task)) view_->completed(error);
    }

private:
    // Raw pointer, cleared by detach in the view's destructor, so callbacks that arrive after the
    // view is gone reach nothing.
    UIWebView* view_;
};

namespace {

bool isFetchable(const NSURLRequest& request)
{
    // Lowercased first, so "HTTP" or "Https" also count as fetchable.
    const std::string scheme = NSString::lowercaseString(request.URL().scheme());
    return scheme == "http" || scheme == "https";
}

}  // namespace

UIWebView::UIWebView(CGRect frame) : UIView(frame)
{
    setBackgroundColor(UIColor::whiteColor());
    scrollView_ = std::make_shared<UIScrollView>(bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(scrollView_);
    // The loader keeps a raw this, and loader_ is shared with the session later, so the destructor
    // must detach it before the view goes.
    loader_ = std::make_shared<UIWebViewLoader>(this);
}

UIWebView::~UIWebView()
{
    // Detaching first means no callback of the cancelled task can reach this view; unlike
    // cancelRunning, no did-fail is reported.
    loader_->detach();
    if (task_) task_->cancel();
}

void UIWebView::loadRequest(const NSURLRequest& request)
{
    cancelRunning();
    // A NO leaves request_ unchanged. A request that is let through but not http or https is
    // recorded, with no did-start and no fetch.
    if (!offer(request, UIWebViewNavigationTypeOther)) return;
    request_ = request;
    if (!isFetchable(request)) return;
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
    fetch(request);
}

void UIWebView::reload()
{
    if (!request_) return;
    // cancelRunning calls the delegate, which may call loadRequest and replace request_; this copy
    // keeps the request being reloaded.
    const NSURLRequest again = *request_;
    cancelRunning();
    if (!offer(again, UIWebViewNavigationTypeReload) || !isFetchable(again)) return;
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
    fetch(again);
}

void UIWebView::stopLoading()
{
    cancelRunning();
}

bool UIWebView::offer(const NSURLRequest& request, UIWebViewNavigationType type)
{
    auto d = delegate();
    // No delegate, or one that has expired, counts as YES.
    return !d || d->webViewShouldStartLoadWithRequest(*this, request, type);
}

void UIWebView::fetch(const NSURLRequest& request)
{
    // Created on the first fetch and reused afterwards; its callbacks come on the main queue, as
    // the loader requires.
    if (!session_) {
        session_ = NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(), loader_,
                                                          dispatch_get_main_queue());
    }
    // Leftovers of an earlier, cancelled load are dropped, so the new page starts empty.
    loadingResponse_.reset();
    loadingData_.clear();
    task_ = session_->dataTaskWithRequest(request);
    task_->resume();
}

void UIWebView::cancelRunning()
{
    if (!task_) return;
    stopQuietly();
    // Reported synchronously, after task_ is cleared, so isLoading is false inside the callback;
    // the error carries request_'s URL string, or an empty one.
    if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, NSURLErrorMake(NSURLErrorCancelled, request_ ? request_->URL().absoluteString() : ""));
}

void UIWebView::stopQuietly()
{
    // task_ is cleared before cancel, so any callback the cancellation brings fails isCurrent and
    // is dropped.
    auto task = std::move(task_);
    task_ = nullptr;
    if (task) task->cancel();
}

void UIWebView::redirected(const NSURLRequest& next, std::function<void(std::optional<NSURLRequest>)> answer)
{
    // Offered first; a NO (or a scheme that is not fetched) ends the load here.
    if (!offer(next, UIWebViewNavigationTypeOther)) {
        // The redirect is refused and the task dropped, with no did-fail and no did-finish.
        answer(std::nullopt);
        stopQuietly();
        return;
    }
    // request_ follows a redirect target once it is let through, even one that will not be
    // fetched.
    request_ = next;
    if (!isFetchable(next)) {
        answer(std::nullopt);
        stopQuietly();
        return;
    }
    answer(next);
}

void UIWebView::received(const NSHTTPURLResponse& response)
{
    loadingResponse_ = response;
}

void UIWebView::receivedData(const Value::Data& data)
{
    loadingData_.insert(loadingData_.end(), data.begin(), data.end());
}

void UIWebView::completed(const NSError* error)
{
    // Cleared first, so isLoading is false in the delegate callbacks below.
    task_ = nullptr;
    auto d = delegate();
    if (error) {
        // On error, pageResponse_ and pageData_ keep the previous page, and the next fetch resets
        // the loading fields.
        if (d) d->webViewDidFailLoadWithError(*this, *error);
        return;
    }
    pageResponse_ = std::move(loadingResponse_);
    pageData_ = std::move(loadingData_);
    // Makes the moved-from fields definitely empty for the next load.
    loadingResponse_.reset();
    loadingData_.clear();
    setNeedsDisplay();
    if (d) d->webViewDidFinishLoad(*this);
}
