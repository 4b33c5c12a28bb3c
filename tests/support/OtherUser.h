#pragma once
// Part of a test run as another user, without root's rights (tests that run as root would write
// anyway). That user may not pass through the folders above the checkout (a clone in root's home, or
// in a folder made by mktemp -d, is open to its owner only): what its run opens from the checkout or
// the build is handed to it as a copy in a folder of the test's own, never by opening the user's
// folders. What it still cannot reach is named, with the folder that stops it, before the run starts.

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace OtherUser {

// A path a run needs and how: R_OK, W_OK, X_OK or a combination, as access(2) takes them.
struct Need {
    std::filesystem::path path;
    int access = 0;
};

// The user the tests act as: nobody, with its own group (nogroup) and no other.
constexpr uid_t kNobody = 65534;

// A folder of the test's own under the temp folder, which every user may enter, holding what other
// users' runs need; removed with everything in it when the object goes.
class SharedFiles {
public:
    SharedFiles();
    ~SharedFiles();
    SharedFiles(const SharedFiles&) = delete;
    SharedFiles& operator=(const SharedFiles&) = delete;

    // A path of the same name that every user may read (and run, or enter) with the contents of
    // `original`, a file or a folder: a file is hard-linked where its own mode lets everyone read (and
    // run) it and the link can be made, and copied otherwise; a folder is made anew with its files
    // shared so. Throws std::filesystem::filesystem_error when it cannot be made.
    std::filesystem::path share(const std::filesystem::path& original);
    // A sanitizer's options ("name=value:name=value ...") with each suppressions file shared (the
    // value quoted, so that a path with blanks or colons stays whole).
    std::string shareSuppressions(const std::string& options);
    // Everything shared so far, as a run needs it: to read, and to run or enter.
    const std::vector<Need>& needs() const { return needs_; }

private:
    std::filesystem::path folder_;
    std::vector<Need> needs_;
};


// Empty when `user`, with its own group only, may use every path as it needs; otherwise a line for
// each it may not, saying which path and why: the folder on the way that does not let the user through
// (with its owner and mode), or the path's own mode, and the system's reason.
std::string unreachable(uid_t user, const std::vector<Need>& needs);

}  // namespace OtherUser
