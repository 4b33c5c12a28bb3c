/*
 * Makes the captcha.force request: no parameters, sent as GET.
 */
#include "social/SNApiCaptcha.h"

std::shared_ptr<SNRequest> SNApiCaptcha::force() const
{
    return prepareRequestWithMethodName("force", {});
}
