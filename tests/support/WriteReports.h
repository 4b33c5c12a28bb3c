#pragma once
// The reports of the stores' file writes (WriteReport) heard while it lives, for the stores' tests: each
// as the file and the POSIX error underlying its failure (0: written).

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/foundation/WriteReport.h"

class WriteReports {
public:
    struct Heard {
        std::filesystem::path file;
        int posixError = 0;
        friend bool operator==(const Heard&, const Heard&) = default;
        friend void PrintTo(const Heard& heard, std::ostream* os)
        {
            *os << heard.file << ": " << (heard.posixError ? std::strerror(heard.posixError) : "written");
        }
    };

    WriteReports()
    {
        WriteReport::setListener([state = state_](const std::filesystem::path& file, const NSError* failure) {
            std::lock_guard lock(state->mutex);
            state->heard.push_back({file, failure ? posixErrorOf(*failure) : 0});
        });
    }
    ~WriteReports() { WriteReport::setListener({}); }
    WriteReports(const WriteReports&) = delete;
    WriteReports& operator=(const WriteReports&) = delete;

    // What was heard since the last call.
    std::vector<Heard> take()
    {
        std::lock_guard lock(state_->mutex);
        return std::exchange(state_->heard, {});
    }

    // The POSIX error under a failure; -1 when it carries none.
    static int posixErrorOf(const NSError& error)
    {
        const auto it = error.userInfo.find(NSUnderlyingErrorKey);
        if (it == error.userInfo.end()) return -1;
        const Value* domain = it->second.get("domain");
        const Value* code = it->second.get("code");
        return domain && code && domain->stringValue() == NSPOSIXErrorDomain ? int(code->intValue()) : -1;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<Heard> heard;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};
