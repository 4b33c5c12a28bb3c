#pragma once
// The fixture of the front-end tests: the demo application (DemoApp.h) launched on the manual clock,
// and a script driver writing into strings.

#include <memory>
#include <sstream>
#include <string>

#include "platform/frontend/ApplicationHost.h"
#include "platform/frontend/ScriptDriver.h"
#include "platform/ui/DesktopServices.h"
#include "tests/platform/frontend/DemoApp.h"
#include "tests/support/TestSupport.h"

class FrontendTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        DemoApp::journal().clear();
        host = std::make_unique<ApplicationHost>(DemoApp::makeDelegate());
        host->launch();
        driver = std::make_unique<ScriptDriver>(*host, out, err);
    }
    void TearDown() override
    {
        DesktopServices::install(nullptr);
        driver.reset();
        host.reset();
        TrxTest::TearDown();
    }

    struct Result {
        int status;
        std::string out;
        std::string err;
    };
    // Runs the lines as one script.
    Result runScript(const std::string& script)
    {
        out.str({});
        err.str({});
        std::istringstream in(script);
        const int status = driver->run(in);
        return {status, out.str(), err.str()};
    }

    std::ostringstream out, err;
    std::unique_ptr<ApplicationHost> host;
    std::unique_ptr<ScriptDriver> driver;
};
