#pragma once
// SNApiCaptcha: the API's "captcha" methods, as requests ready to execute (SNRequest). A value; any thread.

#include <cstdint>
#include <memory>

#include "social/SNApiBase.h"

class SNApiCaptcha : public SNApiBase {
public:
    SNApiCaptcha() : SNApiBase("captcha") {}

    // captcha.force: the API answers it with a captcha (error 14).
    std::shared_ptr<SNRequest> force() const;
};
