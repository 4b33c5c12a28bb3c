/*
 * Builds failure records from an API "error" member, from a refused login callback's pairs, or
 * from a bare code, and moves them into and out of platform errors under "SnErrorDescriptionKey".
 * An API reply becomes a -101 outer record wrapping the API's own record. answerCaptcha uses the
 * request stored in the record to resend the failed call with the answer.
 */
#include "social/SNError.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "social/SNRequest.h"

namespace {

std::optional<std::string> textMember(const Value& object, const char* key)
{
    const Value* value = object.get(key);
    if (!value || value->isNull()) return std::nullopt;
    if (value->isString()) return *value->asString();
    return value->stringValue();
}

}  // namespace

std::shared_ptr<SNError> SNError::errorWithCode(int64_t errorCode)
{
    auto record = std::make_shared<SNError>();
    record->errorCode = errorCode;
    return record;
}

std::shared_ptr<SNError> SNError::errorWithJson(const Value& errorMember)
{
    auto inner = std::make_shared<SNError>();
    const Value* code = errorMember.get("error_code");
    // A missing "error_code" gives 0. The captcha and redirect fields are read only for codes 14
    // and 17, so for other codes they stay empty even when the reply has them.
    inner->errorCode = code ? code->longLongValue() : 0;
    inner->errorMessage = textMember(errorMember, "error_msg");
    if (const Value* params = errorMember.get("request_params")) inner->requestParams = *params;
    if (inner->errorCode == 14) {
        inner->captchaImg = textMember(errorMember, "captcha_img");
        inner->captchaSid = textMember(errorMember, "captcha_sid");
    } else if (inner->errorCode == 17) {
        inner->redirectUri = textMember(errorMember, "redirect_uri");
    }
    auto outer = errorWithCode(SN_API_ERROR);
    outer->apiError = std::move(inner);
    return outer;
}

std::shared_ptr<SNError> SNError::errorWithQuery(const std::map<std::string, std::string>& pairs)
{
    auto record = errorWithCode(SN_API_ERROR);
    if (auto it = pairs.find("error_reason"); it != pairs.end()) record->errorReason = it->second;
    if (auto it = pairs.find("error_description"); it != pairs.end()) record->errorMessage = NSString::percentDecode(it->second);
    return record;
}

NSError SNError::errorWithSnError(const std::shared_ptr<SNError>& record)
{
    // The API's own record is preferred. For a -101 built from JSON, the message and the carried
    // record come from apiError, while the error code stays -101 from the outer record. For a
    // refused login there is no apiError, so the outer record carries its own message.
    const std::shared_ptr<SNError>& carried = record->apiError ? record->apiError : record;
    std::string description = carried->errorMessage ? *carried->errorMessage
                                                    : NSBundle::mainBundle()->localizedStringForKey("Something went wrong");
    NSError error = NSError::errorWithDomain(SNSdkErrorDomain, record->errorCode, {{NSLocalizedDescriptionKey, Value(description)}});
    error.userObjects[SnErrorDescriptionKey] = carried;
    return error;
}

NSError SNError::copyWithSnError(const NSError& error, const std::shared_ptr<SNError>& record)
{
    NSError copy = error;
    copy.userObjects[SnErrorDescriptionKey] = record;
    return copy;
}

std::shared_ptr<SNError> SNError::snError(const NSError& error)
{
    auto it = error.userObjects.find(SnErrorDescriptionKey);
    if (it == error.userObjects.end()) return nullptr;
    return std::dynamic_pointer_cast<SNError>(it->second);
}

std::string SNError::description() const
{
    // %p is given a plain pointer to the record.
    const void* self = this;
    switch (errorCode) {
    case SN_API_ERROR:
        return NSString::format("<SNError: %p; Internal API error {%@}>", self,
                                apiError ? apiError->description() : std::string("(null)"));
    case SN_CANCELED: return NSString::format("<SNError: %p; SDK error (request canceled)>", self);
    case SN_REQUEST_NOT_PREPARED: return NSString::format("<SNError: %p; SDK error (request not prepared)>", self);
    default:
        // Here fall the API's own codes held inside a -101 record, and the HTTP status codes of
        // failed transfers.
        return NSString::format("<SNError: %p; API error {code: %ld; message: %@;}>", self, errorCode,
                                errorMessage.value_or("(null)"));
    }
}

void SNError::answerCaptcha(const std::string& answer)
{
    // A record with no request does nothing. A missing captcha_sid is sent as an empty string.
    if (!request) return;
    request->addExtraParameters({{"captcha_sid", Value(captchaSid.value_or(""))}, {"captcha_key", Value(answer)}});
    // The parameters are added before the repeat so that the resent call is signed with them.
    request->repeat();
}
