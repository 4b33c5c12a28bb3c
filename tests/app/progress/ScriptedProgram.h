#pragma once
// ScriptedProgram: the built program, headless, run on a data folder with its script fed line by line
// through a FIFO, and the kill shim (KillShim.c) preloaded. The shim reports each time the program is
// about to read its next line, so the test knows when a line has been carried out (the program then
// waits, its files at rest) and can end the process there with SIGKILL, or have the shim end it just
// before a given step of its file writing, or make every write fail from a step on.
//
// The data folder is made when nothing is in its place (a test may put a file there on purpose).
//
// Waits are on real conditions (a report, the end of the process) with generous bounds, never on a
// span of time. One object runs one process; not copyable.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/OtherUser.h"

class ScriptedProgram {
public:
    struct Options {
        std::filesystem::path dataFolder{};
        std::filesystem::path workFolder{};   // the FIFO, the output files, the shots
        std::optional<int64_t> killAtStep{};  // the shim's SIGKILL just before this step
        std::optional<int64_t> failFromStep{};  // the shim fails every step from this one on (a full disk)
        std::optional<int64_t> failSteps{};     // ... only this many steps, then the disk has room again
        std::string failErrno = "ENOSPC";        // ... with this error ("ENOSPC", "EDQUOT", "EIO")
        std::filesystem::path failWhile{};       // ... or every step while this file exists
        bool trace = false;                   // the shim reports every step (file and kind)
        std::string now = "2014-03-03 10:00";  // --now; empty: none, the program reads the system clock
        std::optional<int64_t> systemClock{};  // the system clock's seconds since 1970 at the start (the shim's)
        std::optional<uid_t> runAs{};         // that user and its own group, without root's rights (setpriv);
                                              // the program, the shim, the bundle and the sanitizers'
                                              // suppressions are handed to it as shared copies
        std::vector<std::string> environment{};   // NAME=VALUE entries that replace the inherited ones
    };
    // One step of the program's file writing, as the shim traced it.
    struct Step {
        int64_t number = 0;
        std::string what;   // write, fsync, truncate, rename, unlink
        std::string file;
        size_t line = 0;    // the script line in flight (1-based)
    };

    explicit ScriptedProgram(Options options);
    ~ScriptedProgram();
    ScriptedProgram(const ScriptedProgram&) = delete;
    ScriptedProgram& operator=(const ScriptedProgram&) = delete;

    // Starts the process; false with `error` when it cannot be started, or when the user it runs as
    // cannot reach a file the run needs (each named, with the reason).
    [[nodiscard]] bool start(std::string& error);
    // Waits until the program is about to read a line: true with the steps done so far; false when
    // the process ended first, or when no report came for five minutes (a failure of the test that
    // says so; the stuck process is killed).
    [[nodiscard]] bool waitForReading(int64_t& steps);
    // Hands the program one line; false when the process has ended.
    [[nodiscard]] bool feed(const std::string& line);
    // Feeds the lines one at a time, each once the program is about to read it (waitForReading);
    // `beforeLine`, when given, is told the steps done so far just before each is fed. Empty, or what
    // went wrong.
    [[nodiscard]] std::string feedLines(const std::vector<std::string>& lines,
                                        const std::function<void(int64_t steps)>& beforeLine = {});
    // Ends the script (the program then finishes and exits) and waits for the exit status.
    int finish();
    // SIGKILL now, and waits for the process.
    void kill();
    // Waits for the process to end; its wait status.
    int waitForEnd();
    // Whether the process was ended by SIGKILL.
    static bool killed(int waitStatus);

    const std::vector<Step>& steps() const { return steps_; }
    size_t linesFed() const { return linesFed_; }
    // What the program wrote to its standard error (for messages), and to its standard output.
    std::string errors() const;
    std::string output() const;

    // The program (TRX_KILL_TEST_PROGRAM names another build of it), the shim and the sanitizer
    // runtime the shim must follow in LD_PRELOAD.
    static std::filesystem::path program();
    static std::filesystem::path shim();

private:
    bool readReport(std::string& line);
    void closeScript();

    Options options_;
    std::unique_ptr<OtherUser::SharedFiles> shared_;   // what the other user's run opens (runAs)
    pid_t pid_ = -1;
    int reportFd_ = -1;
    int scriptFd_ = -1;
    std::string pending_;   // report bytes not yet split into lines
    std::vector<Step> steps_;
    size_t linesFed_ = 0;
    std::optional<int> status_;
};
