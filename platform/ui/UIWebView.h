#pragma once
// UIWebView: a view that loads web pages. There is no HTML engine here: the page is fetched through the
// URL loading (the shared cookie jar, TLS peers checked), kept as it came, and drawn as a plain white
// page; no script runs and no form can be filled in.
//
// Navigation: every request the view is about to load, the first one and each redirect's target, is
// offered to the delegate's should-start first; a NO stops the load quietly there. A redirect is never
// followed by the URL loading itself. A target of a scheme other than http and https is offered and
// never fetched (the load stops quietly). The last page of a load ends in did-finish (whatever its HTTP
// status), a transport failure in did-fail; a new load or a stop ends the running one with did-fail
// NSURLErrorCancelled (-999), reported at once. A view that goes away cancels its load without a word.
//
// Main thread: the delegate is called on the main queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSHTTPURLResponse.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/Value.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIView.h"

class UIWebView;
class NSURLSession;
class NSURLSessionDataTask;
class UIWebViewLoader;

enum UIWebViewNavigationType : int64_t {
    UIWebViewNavigationTypeLinkClicked = 0,
    UIWebViewNavigationTypeFormSubmitted = 1,
    UIWebViewNavigationTypeBackForward = 2,
    UIWebViewNavigationTypeReload = 3,
    UIWebViewNavigationTypeFormResubmitted = 4,
    UIWebViewNavigationTypeOther = 5,
};

// Every operation is optional; should-start answers YES unless overridden.
class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                                   UIWebViewNavigationType navigationType)
    {
        return true;
    }
    virtual void webViewDidStartLoad(UIWebView& webView) {}
    virtual void webViewDidFinishLoad(UIWebView& webView) {}
    virtual void webViewDidFailLoadWithError(UIWebView& webView, const NSError& error) {}
};

class UIWebView : public UIView {
public:
    explicit UIWebView(CGRect frame = CGRectZero);
    ~UIWebView() override;

    // Not owned: the delegate must outlive its use or be a weak reference that expires.
    std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIWebViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Ends a running load (did-fail -999), then offers the request to should-start (type "other") and,
    // when it is let through, fetches it.
    void loadRequest(const NSURLRequest& request);
    // Ends a running load with did-fail -999; nothing when none runs.
    void stopLoading();
    // Loads the last page's request again (type "reload").
    void reload();
    bool isLoading() const { return task_ != nullptr; }

    // The request of the page being loaded or shown last; nullopt before any.
    const std::optional<NSURLRequest>& request() const { return request_; }
    // The last page that finished: its response and body (nullopt / empty before any).
    const std::optional<NSHTTPURLResponse>& pageResponse() const { return pageResponse_; }
    const Value::Data& pageData() const { return pageData_; }

    // The page's scroll view, as large as the web view.
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }

private:
    friend class UIWebViewLoader;

    bool offer(const NSURLRequest& request, UIWebViewNavigationType type);
    void fetch(const NSURLRequest& request);
    void cancelRunning();
    void stopQuietly();
    // Callbacks of the loader, for the task they concern.
    bool isCurrent(const NSURLSessionDataTask& task) const { return task_.get() == &task; }
    void redirected(const NSURLRequest& next, std::function<void(std::optional<NSURLRequest>)> answer);
    void received(const NSHTTPURLResponse& response);
    void receivedData(const Value::Data& data);
    void completed(const NSError* error);

    std::weak_ptr<UIWebViewDelegate> delegate_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UIWebViewLoader> loader_;
    std::shared_ptr<NSURLSession> session_;
    std::shared_ptr<NSURLSessionDataTask> task_;
    std::optional<NSURLRequest> request_;
    std::optional<NSHTTPURLResponse> loadingResponse_;
    Value::Data loadingData_;
    std::optional<NSHTTPURLResponse> pageResponse_;
    Value::Data pageData_;
};
