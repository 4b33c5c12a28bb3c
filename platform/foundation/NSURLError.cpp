#include "platform/foundation/NSURLError.h"

namespace {

const char* descriptionForCode(int64_t code)
{
    switch (code) {
    case NSURLErrorCancelled: return "cancelled";
    case NSURLErrorBadURL: return "bad URL";
    case NSURLErrorTimedOut: return "The request timed out.";
    case NSURLErrorUnsupportedURL: return "unsupported URL";
    case NSURLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
    case NSURLErrorCannotConnectToHost: return "Could not connect to the server.";
    case NSURLErrorNetworkConnectionLost: return "The network connection was lost.";
    case NSURLErrorHTTPTooManyRedirects: return "too many HTTP redirects";
    case NSURLErrorBadServerResponse: return "bad server response";
    case NSURLErrorCannotDecodeContentData: return "cannot decode raw data";
    case NSURLErrorSecureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case NSURLErrorServerCertificateHasBadDate: return "The certificate for this server has expired.";
    case NSURLErrorServerCertificateUntrusted: return "The certificate for this server is invalid.";
    default: return "unknown error";
    }
}

}  // namespace

NSError NSURLErrorMake(int64_t code, const std::string& failingURL)
{
    Value::Dictionary info;
    info[NSLocalizedDescriptionKey] = Value(descriptionForCode(code));
    if (!failingURL.empty()) info[NSURLErrorFailingURLStringErrorKey] = Value(failingURL);
    return NSError::errorWithDomain(NSURLErrorDomain, code, std::move(info));
}
