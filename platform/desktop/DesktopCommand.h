#pragma once
// DesktopCommand: runs one of the desktop's tools (the opener, the mail hand-off, the service manager)
// as a child process with its arguments as they are: found on PATH, started without a shell, so that
// no text of a URL, a subject or a path is ever read as a command. Standard input is /dev/null; the
// tool's output goes where the program's goes.
//
// Any thread. run() waits for the tool to end (these tools hand their work on and return at once).

#include <optional>
#include <string>
#include <vector>

namespace DesktopCommand {

// The full path of `name` on PATH (an executable file); empty when there is none.
std::string find(const std::string& name);

// Runs argv[0] (looked up on PATH) with the rest as its arguments and waits for it. Answers its exit
// status (128 + the signal when a signal ended it); empty when it could not be started (not found).
// `quiet`: its output and messages go to /dev/null.
std::optional<int> run(const std::vector<std::string>& argv, bool quiet = false);

}  // namespace DesktopCommand
