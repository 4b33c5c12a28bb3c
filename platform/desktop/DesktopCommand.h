#pragma once
// DesktopCommand: runs one of the desktop's tools (the opener, the mail hand-off, the service manager)
// as a child process with its arguments as they are: found on PATH, started without a shell, so that
// no text of a URL, a subject or a path is ever read as a command. Standard input is /dev/null. What
// the tool writes (its output and its messages) never reaches the program's terminal: it is kept for
// the caller, who logs it with its own line.
//
// Any thread. run() waits for the tool to end (these tools hand their work on and return at once).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace DesktopCommand {

// What a tool said is kept up to this many bytes.
inline constexpr size_t kMaxSaid = 4096;

struct Result {
    // Its exit status (128 + the signal when a signal ended it); empty when it could not be started
    // (not found).
    std::optional<int> status;
    // What it wrote to its output and its messages, in the order written, without the trailing line
    // end; at most kMaxSaid bytes. Programs it started and left running write into nothing once it
    // ended (their writes fail), so they neither reach the terminal nor pile up.
    std::string said;
};

// The full path of `name` on PATH (an executable file); empty when there is none.
std::string find(const std::string& name);

// Runs argv[0] (looked up on PATH) with the rest as its arguments and waits for it. `quiet`: what it
// says is not even kept (it goes to /dev/null).
Result run(const std::vector<std::string>& argv, bool quiet = false);

}  // namespace DesktopCommand
