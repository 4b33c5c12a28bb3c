#pragma once
// SNError: the social-network client's record of a failure: what the API said in its "error" member,
// what a login callback said when it was refused, or why the client itself gave up. It travels to the
// caller inside a platform error of the domain "SNSdkErrorDomain" under "SnErrorDescriptionKey".
//
// Codes of the outer record: -101 an API error (the API's own record is `apiError`; for a refused login
// the reason and description are in this record), -102 request canceled, -103 request not prepared, any
// other code the HTTP status of a failed transfer (0 without a response).
//
// A record is filled where the failure is found (a processing thread) and then only read; it is not
// guarded. Make it with the factories below.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"
#include "social/SNObject.h"

class SNRequest;

inline constexpr const char* SNSdkErrorDomain = "SNSdkErrorDomain";
inline constexpr const char* SnErrorDescriptionKey = "SnErrorDescriptionKey";

enum : int64_t {
    SN_API_ERROR = -101,
    SN_CANCELED = -102,
    SN_REQUEST_NOT_PREPARED = -103,
};

class SNError : public SNObject, public NSErrorUserObject {
public:
    SNError() = default;

    // A record with only the code.
    static std::shared_ptr<SNError> errorWithCode(int64_t errorCode);
    // From the reply's "error" member: an outer record of code -101 whose `apiError` holds "error_code"
    // (its integer value; 0 when absent), "error_msg" and "request_params"; for API code 14 also
    // "captcha_img" and "captcha_sid", for 17 "redirect_uri".
    static std::shared_ptr<SNError> errorWithJson(const Value& errorMember);
    // From a refused login callback's pairs: code -101, `errorReason` = "error_reason", `errorMessage` =
    // "error_description" with its percent escapes decoded as UTF-8.
    static std::shared_ptr<SNError> errorWithQuery(const std::map<std::string, std::string>& pairs);

    // The platform error carrying a record: domain "SNSdkErrorDomain", the record's code, the localized
    // description from the message of `apiError` (else of the record; else the main bundle's text for
    // "Something went wrong"), and under "SnErrorDescriptionKey" `apiError` when there is one, else the
    // record itself.
    static NSError errorWithSnError(const std::shared_ptr<SNError>& record);
    // A copy of `error` (same domain and code) that also carries `record` under "SnErrorDescriptionKey".
    static NSError copyWithSnError(const NSError& error, const std::shared_ptr<SNError>& record);
    // The record an error carries; null when it carries none.
    static std::shared_ptr<SNError> snError(const NSError& error);

    // Answers the captcha of this record (API error 14): its request is sent again with "captcha_sid" and
    // "captcha_key" = the answer among its parameters (signed with them).
    void answerCaptcha(const std::string& answer);

    // "<SNError: %p; ...>" by code, as the client logs it.
    std::string description() const;

    std::shared_ptr<SNError> apiError;
    // The request that failed; set when the error is reported or processed.
    std::shared_ptr<SNRequest> request;
    int64_t errorCode { 0 };
    std::optional<std::string> errorMessage;
    std::optional<std::string> errorReason;
    // The parameters the API echoes back ("request_params"); null when absent.
    Value requestParams;
    std::optional<std::string> captchaSid;
    std::optional<std::string> captchaImg;
    std::optional<std::string> redirectUri;
};
