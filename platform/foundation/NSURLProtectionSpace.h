#pragma once
// NSURLProtectionSpace: what a server asks a client to authenticate against: its own certificate chain
// (server trust) during the TLS handshake, or a realm of an HTTP authentication scheme after a 401.
// A value type.
//
// The stand-in's URL loading verifies every TLS peer itself (libcurl against the trusted certificates);
// a server-trust space is shown to the code that asks for it, but nothing answered about it can turn
// that verification off.

#include <string>

inline constexpr const char* NSURLAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";
inline constexpr const char* NSURLAuthenticationMethodDefault = "NSURLAuthenticationMethodDefault";
inline constexpr const char* NSURLAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";
inline constexpr const char* NSURLAuthenticationMethodHTTPDigest = "NSURLAuthenticationMethodHTTPDigest";

struct NSURLProtectionSpace {
    std::string host;
    int port = 0;
    std::string protocol;   // "https", "http"
    std::string realm;      // empty for server trust
    std::string authenticationMethod = NSURLAuthenticationMethodDefault;

    // Whether the space carries the server's certificate chain: only for server trust.
    bool hasServerTrust() const { return authenticationMethod == NSURLAuthenticationMethodServerTrust; }
};
