#include "tests/app/progress/ScriptedProgram.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// The test's own environment, walked to build the program's.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// A report or the end of the process comes within this bound, or the program is stuck.
constexpr int kReportTimeoutMilliseconds = 300 * 1000;

// The sanitizer runtime this test runs with, which must come first in the program's LD_PRELOAD.
std::string sanitizerRuntime()
{
    // Each mapping line's path begins at its first slash; the first libasan or libtsan mapping
    // wins, and when neither is loaded the preload names the shim alone.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        if (line.find("libasan.so") != std::string::npos || line.find("libtsan.so") != std::string::npos) return line.substr(slash);
    }
    return {};
}

// Read whole, not a character at a time: the full-disk tests read the output after every line.
std::string contentsOf(const fs::path& file)
{
    // A file that does not open gives an empty text.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

}  // namespace

ScriptedProgram::ScriptedProgram(Options options) : options_(std::move(options)) {}

ScriptedProgram::~ScriptedProgram()
{
    // A started process that has not been reaped is killed and reaped here, so none outlives its
    // runner.
    if (pid_ > 0 && !status_) kill();
    closeScript();
    if (reportFd_ >= 0) ::close(reportFd_);
}

fs::path ScriptedProgram::program()
{
    // Another build of the program (an older one, to see what the tests find in it) may stand in.
    const char* other = std::getenv("TRX_KILL_TEST_PROGRAM");
    // An empty variable counts as unset.
    return other && *other ? fs::path(other) : fs::path(TRX_PROGRAM);
}
fs::path ScriptedProgram::shim() { return TRX_KILL_SHIM; }

bool ScriptedProgram::start(std::string& error)
{
    fs::create_directories(options_.workFolder);
    // Checked with symlink_status so that a data folder given as a symbolic link, even a dangling
    // one, is left as it is; errors are ignored through ec.
    if (std::error_code ec; !fs::exists(fs::symlink_status(options_.dataFolder, ec))) fs::create_directories(options_.dataFolder);
    const fs::path fifo = options_.workFolder / "script.fifo";
    // A fifo left by an earlier run in the same work folder would make mkfifo fail.
    fs::remove(fifo);
    // For another user the fifo is handed to that user, with its group left unchanged.
    if (::mkfifo(fifo.c_str(), 0600) != 0 || (options_.runAs && ::chown(fifo.c_str(), *options_.runAs, gid_t(-1)) != 0)) {
        error = "mkfifo: " + std::string(std::strerror(errno));
        return false;
    }
    // Read and write: the program's opening never waits, and closing it is the script's end.
    scriptFd_ = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    int report[2];
    if (scriptFd_ < 0 || ::pipe(report) != 0) {
        error = "fifo or pipe: " + std::string(std::strerror(errno));
        return false;
    }
    // Only the read end stays here, closed on exec; the write end has no such flag, so the program
    // inherits it and learns its number from TRX_KILL_REPORT_FD.
    reportFd_ = report[0];
    ::fcntl(reportFd_, F_SETFD, FD_CLOEXEC);

    std::vector<std::string> environment;
    // An inherited entry is dropped when its name, up to and including the "=", is that of an
    // option entry: an option "LANG=C" drops an inherited "LANG=...", so the option's value is the
    // only one.
    const auto replaced = [this](const std::string& entry) {
        return std::any_of(options_.environment.begin(), options_.environment.end(), [&entry](const std::string& own) {
            return entry.compare(0, own.find('=') + 1, own, 0, own.find('=') + 1) == 0;
        });
    };
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The harness sets these itself below, so none of them may reach the program from the
        // test's own environment.
        if (entry.rfind("TREVANOLIX_DATA_DIR=", 0) == 0 || entry.rfind("LD_PRELOAD=", 0) == 0 || entry.rfind("TRX_KILL_", 0) == 0 ||
            entry.rfind("TRX_FAIL_", 0) == 0 ||
            replaced(entry))
            continue;
        environment.push_back(entry);
    }
    environment.insert(environment.end(), options_.environment.begin(), options_.environment.end());

    // Another user may not pass through the folders that hold the checkout and the build: it runs
    // shared copies of the program and the shim, on a shared copy of the bundle, with the sanitizers'
    // suppressions shared too, and is first asked whether it reaches all it needs.
    fs::path programFile = program();
    fs::path shimFile = shim();
    if (options_.runAs) {
        shared_ = std::make_unique<OtherUser::SharedFiles>();
        programFile = shared_->share(programFile);
        shimFile = shared_->share(shimFile);
        // Overridden below when the environment names a bundle folder.
        fs::path bundle = program().parent_path() / "resources";   // where the program looks without one named
        for (std::string& entry : environment) {
            const size_t equals = entry.find('=');
            if (equals == std::string::npos) continue;
            const std::string name = entry.substr(0, equals);
            const std::string value = entry.substr(equals + 1);
            if (name == "TREVANOLIX_BUNDLE_DIR" && !value.empty()) bundle = value;
            else if (name.ends_with("SAN_OPTIONS"))
                entry = name + "=" + shared_->shareSuppressions(value);
        }
        // The original bundle entry goes, and the shared copy's path takes its place.
        std::erase_if(environment, [](const std::string& entry) { return entry.rfind("TREVANOLIX_BUNDLE_DIR=", 0) == 0; });
        environment.push_back("TREVANOLIX_BUNDLE_DIR=" + shared_->share(bundle).string());
        std::vector<OtherUser::Need> needs = shared_->needs();
        // Besides the shared copies, the user must read and write the fifo and pass through the
        // work folder and the data folder's parent.
        needs.insert(needs.end(), {{fifo, R_OK | W_OK}, {options_.workFolder, X_OK}, {options_.dataFolder.parent_path(), X_OK}});
        if (const std::string unreachable = OtherUser::unreachable(*options_.runAs, needs); !unreachable.empty()) {
            error = "user " + std::to_string(*options_.runAs) + " cannot reach what the program's run needs:\n" + unreachable;
            ::close(report[1]);
            return false;
        }
    }
    // The shim is preloaded through a descriptor the program inherits: LD_PRELOAD cannot name a path
    // with a blank or a colon in it, as a checkout's may have.
    const int shimFd = ::open(shimFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (shimFd < 0) {
        error = "cannot open the shim " + shimFile.string() + ": " + std::strerror(errno);
        ::close(report[1]);
        return false;
    }
    const std::string runtime = sanitizerRuntime();
    // The runtime comes first, then the shim by its descriptor; in the child /proc/self is the
    // child, which holds the same descriptor number through the dup2 below.
    std::string preload = "LD_PRELOAD=" + (runtime.empty() ? std::string() : runtime + " ") + "/proc/self/fd/" + std::to_string(shimFd);
    // Another user's program starts through setpriv and env, which must not carry the preloads themselves.
    if (!options_.runAs) environment.push_back(preload);
    environment.push_back("TREVANOLIX_DATA_DIR=" + options_.dataFolder.string());
    environment.push_back("TRX_KILL_REPORT_FD=" + std::to_string(report[1]));
    environment.push_back("TRX_KILL_SCRIPT=" + fifo.string());
    if (options_.trace) environment.push_back("TRX_KILL_TRACE=1");
    if (options_.killAtStep) environment.push_back("TRX_KILL_AT_STEP=" + std::to_string(*options_.killAtStep));
    if (options_.failFromStep) environment.push_back("TRX_FAIL_FROM_STEP=" + std::to_string(*options_.failFromStep));
    if (options_.failSteps) environment.push_back("TRX_FAIL_STEPS=" + std::to_string(*options_.failSteps));
    if (!options_.failWhile.empty()) environment.push_back("TRX_FAIL_WHILE=" + options_.failWhile.string());
    // The errno is passed only when a failure is asked for.
    if (options_.failFromStep || !options_.failWhile.empty()) environment.push_back("TRX_FAIL_ERRNO=" + options_.failErrno);
    if (options_.systemClock) environment.push_back("TRX_KILL_SYSTEM_CLOCK=" + std::to_string(*options_.systemClock));
    std::vector<char*> envp;
    // The pointers lead into environment's strings, which must stay unchanged until the spawn.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::vector<std::string> arguments;
    if (options_.runAs) {
        const std::string id = std::to_string(*options_.runAs);
        // setpriv sets the real and effective user and group ids and clears the supplementary
        // groups; env then sets the preload and starts the program.
        arguments = {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--", "env", preload};
    }
    arguments.push_back(programFile.string());
    arguments.push_back("--headless");
    if (!options_.now.empty()) {
        arguments.push_back("--now");
        arguments.push_back(options_.now);
    }
    arguments.push_back("--script");
    arguments.push_back(fifo.string());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is empty; output and errors go to the files that output() and errors() read.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (options_.workFolder / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (options_.workFolder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Duplicating a descriptor onto itself in a spawn clears its close-on-exec flag in the child
    // only.
    posix_spawn_file_actions_adddup2(&actions, shimFd, shimFd);   // kept open across the exec
    posix_spawn_file_actions_addchdir_np(&actions, options_.workFolder.c_str());
    // The spawnp variant searches PATH, which setpriv needs as the first argument.
    const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(report[1]);
    ::close(shimFd);
    if (rc != 0) {
        pid_ = -1;
        error = "posix_spawn: " + std::string(std::strerror(rc));
        return false;
    }
    return true;
}

bool ScriptedProgram::readReport(std::string& line)
{
    while (true) {
        // Whole lines are taken from pending_; a partial line waits there for the rest.
        if (const auto newline = pending_.find('\n'); newline != std::string::npos) {
            line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return true;
        }
        pollfd p{reportFd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, kReportTimeoutMilliseconds);
        if (ready == 0) {
            // Stuck: said here, and ended, so that nothing waits on it for good.
            ADD_FAILURE() << "still waiting for the program's next report after " << kReportTimeoutMilliseconds / 1000
                          << " s (it was fed " << linesFed_ << " line(s)): " << errors();
            // The kill lets a later waitForEnd return instead of blocking.
            if (pid_ > 0 && !status_) ::kill(pid_, SIGKILL);
            return false;
        }
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        char buffer[4096];
        const ssize_t n = ::read(reportFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of file means every writer has closed; an unfinished last line stays in pending_.
        if (n <= 0) return false;   // the process ended
        pending_.append(buffer, size_t(n));
    }
}

bool ScriptedProgram::waitForReading(int64_t& steps)
{
    std::string line;
    while (readReport(line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "R") {
            in >> steps;
            return true;
        }
        if (kind == "S") {
            Step step;
            in >> step.number >> step.what;
            std::getline(in >> std::ws, step.file);
            step.line = linesFed_;
            steps_.push_back(std::move(step));
        }
    }
    return false;
}

bool ScriptedProgram::feed(const std::string& line)
{
    // After closeScript nothing can be fed.
    if (scriptFd_ < 0) return false;
    const std::string text = line + "\n";
    // A short write counts as failure and is not counted as fed.
    if (::write(scriptFd_, text.data(), text.size()) != ssize_t(text.size())) return false;
    ++linesFed_;
    return true;
}

std::string ScriptedProgram::feedLines(const std::vector<std::string>& lines,
                                       const std::function<void(int64_t steps)>& beforeLine)
{
    int64_t steps = 0;
    for (const std::string& line : lines) {
        if (!waitForReading(steps)) return "the program ended before the line \"" + line + "\": " + errors();
        if (beforeLine) beforeLine(steps);
        if (!feed(line)) return "cannot feed the line \"" + line + "\"";
    }
    return {};
}

void ScriptedProgram::closeScript()
{
    if (scriptFd_ >= 0) ::close(scriptFd_);
    scriptFd_ = -1;
}

int ScriptedProgram::finish()
{
    // Closing the only writer ends the script; the reports are then drained to end of file so that
    // steps taken after the last line are still recorded.
    closeScript();
    int64_t ignored = 0;
    while (waitForReading(ignored)) {
    }
    return waitForEnd();
}

void ScriptedProgram::kill()
{
    if (pid_ > 0 && !status_) ::kill(pid_, SIGKILL);
    waitForEnd();
}

int ScriptedProgram::waitForEnd()
{
    // The status is cached; -1 when no process was started.
    if (status_) return *status_;
    if (pid_ <= 0) return -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = status;
    return status;
}

bool ScriptedProgram::killed(int waitStatus)
{
    // True only for an end by SIGKILL, so a normal exit or another signal does not count as the
    // kill.
    return WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGKILL;
}

std::string ScriptedProgram::errors() const
{
    // Read anew on each call, so it holds what the program has written so far.
    return contentsOf(options_.workFolder / "stderr.txt");
}

std::string ScriptedProgram::output() const
{
    return contentsOf(options_.workFolder / "stdout.txt");
}
