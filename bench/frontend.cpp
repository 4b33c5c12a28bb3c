// The program as a person meets it: how long it takes from the start of the process to its first
// rendered frame (headless), against the floor (an empty program linked to the same libraries, which
// costs only their loading), and how many threads it starts until then; how long it takes to its end
// when it only starts and quits, how long one frame of the busiest screens takes to render, and how much
// memory a scripted training day needs at its peak.
//
// The start-up measures and the training day start the built program (trevanolix) as a separate
// process; the frames are rendered in this process, on the application launched as the program
// launches it.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/model/AppDelegate.h"
#include "app/screens/MainStoryboard.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSDate.h"
#include "platform/frontend/ApplicationHost.h"
#include "platform/frontend/ScreenRenderer.h"
#include "platform/frontend/ScriptDriver.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Monday 2014-03-03 10:00 in Berlin, as the end-to-end scripts start.
constexpr const char* kNow = "2014-03-03 10:00";

fs::path freshFolder(const std::string& name)
{
    fs::path folder = fs::temp_directory_path() / ("trx-bench-" + name + "-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder / "data");
    return folder;
}

// A started process with the script on its standard input (or in a file) and its standard output on a
// pipe.
struct Child {
    pid_t pid = -1;
    int input = -1;    // the program's standard input
    int output = -1;   // its standard output
};

// The program's environment: the data folder in `work`, Berlin's time zone, English, the agents'
// endpoints closed, and the rest of this process's environment.
std::vector<std::string> programEnvironment(const fs::path& work)
{
    // The agents report to closed ports of this machine, as in the end-to-end tests: the headless driver
    // waits for transfers before every step, and a name server's answer (a few milliseconds, five seconds
    // when a query is lost) is no part of what the program does.
    std::vector<std::string> env{"TREVANOLIX_DATA_DIR=" + (work / "data").string(), "TZ=Europe/Berlin", "LANG=en_US.UTF-8",
                                 "TREVANOLIX_PULSE_DATA_URL=" TRX_CLOSED_PULSE_URL,
                                 "BlackboxAPIEndpoint=" TRX_CLOSED_BLACKBOX_URL};
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("TREVANOLIX_DATA_DIR=", 0) == 0 || entry.rfind("TZ=", 0) == 0 || entry.rfind("LANG=", 0) == 0 ||
            entry.rfind("LANGUAGE=", 0) == 0 || entry.rfind("LC_", 0) == 0 ||
            entry.rfind("TREVANOLIX_PULSE_DATA_URL=", 0) == 0 || entry.rfind("BlackboxAPIEndpoint=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& words)
{
    std::vector<char*> result;
    for (auto& word : words) result.push_back(word.data());
    result.push_back(nullptr);
    return result;
}

// The program headless on the data folder in `work`, at the end-to-end scripts' time.
std::vector<std::string> programWords(const std::vector<std::string>& extraArguments)
{
    std::vector<std::string> words{TRX_PROGRAM, "--headless", "--now", kNow};
    words.insert(words.end(), extraArguments.begin(), extraArguments.end());
    return words;
}

// Starts `words` (the program first) in `work` with the program's environment. `traced`: the child
// asks to be traced by this thread and stops before it runs the program.
Child spawnCommand(const fs::path& work, std::vector<std::string> words, bool traced = false)
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {};
    std::vector<std::string> env = programEnvironment(work);
    const std::vector<char*> argv = pointers(words), envp = pointers(env);
    Child child;
    if (traced) {
        // fork, not posix_spawn: the child must ask for the trace between the two.
        child.pid = fork();
        if (child.pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            close(in[1]);
            close(out[0]);
            if (chdir(work.c_str()) != 0) _exit(127);
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            raise(SIGSTOP);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    } else {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
        if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) child.pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    close(in[0]);
    close(out[1]);
    if (child.pid < 0) {
        close(in[1]);
        close(out[0]);
        return {};
    }
    child.input = in[1];
    child.output = out[0];
    return child;
}

Child spawnProgram(const fs::path& work, const std::vector<std::string>& extraArguments)
{
    return spawnCommand(work, programWords(extraArguments));
}

// Reads the program's output to its end and waits for it; answers its exit status and resources.
int finish(Child& child, rusage& usage)
{
    if (child.input >= 0) close(child.input);
    char buffer[4096];
    while (read(child.output, buffer, sizeof buffer) > 0) {
    }
    close(child.output);
    int status = 0;
    wait4(child.pid, &status, 0, &usage);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Starts `words` on a fresh data folder in `work` with `script` on its standard input, and answers the
// seconds from the start to the first byte of its output (`untilOutput`) or to its end; negative when
// it does not get there or does not end with status 0.
double timeOneStart(const fs::path& work, const std::vector<std::string>& words, const std::string& script, bool untilOutput)
{
    fs::remove_all(work / "data");
    fs::create_directories(work / "data");
    const auto start = std::chrono::steady_clock::now();
    Child child = spawnCommand(work, words);
    if (child.pid < 0) return -1;
    const bool written = write(child.input, script.data(), script.size()) == ssize_t(script.size());
    char first = 0;
    const bool output = !untilOutput || read(child.output, &first, 1) == 1;
    const auto outputAt = std::chrono::steady_clock::now();
    rusage usage{};
    const int status = finish(child, usage);
    if (!written || !output || status != 0) return -1;
    const auto end = untilOutput ? outputAt : std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The first frame's script: the screen rendered as a picture, then listed; the listing's first byte on
// the pipe marks the end of the first frame.
const char* const kFirstFrameScript = "shot first.png\ndump\nquit\n";

// From the start of the process to its first frame, each start paired with one of the floor program
// (an empty program linked to the same libraries, which writes a byte and ends: what loading them costs,
// which no code of the program can remove) and the two taking turns, so that the machine's drift
// reaches both. The iteration time is the program's; `floor_ms` and `frame_ms` are the medians,
// `ratio` the median of the pairs' ratios.
void BM_ProcessStartToFirstFrame(benchmark::State& state)
{
    const fs::path work = freshFolder("start");
    std::vector<double> frames, floors, ratios;
    for (auto _ : state) {
        const double floor = timeOneStart(work, {TRX_FLOOR_PROGRAM}, "", true);
        const double frame = timeOneStart(work, programWords({}), kFirstFrameScript, true);
        if (floor <= 0 || frame <= 0) {
            state.SkipWithError(floor <= 0 ? "the floor program did not write" : "the program did not show a frame");
            break;
        }
        state.SetIterationTime(frame);
        frames.push_back(frame);
        floors.push_back(floor);
        ratios.push_back(frame / floor);
    }
    state.counters["frame_ms"] = median(frames) * 1e3;
    state.counters["floor_ms"] = median(floors) * 1e3;
    state.counters["ratio"] = median(ratios);
    fs::remove_all(work);
}
BENCHMARK(BM_ProcessStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The threads the program starts from its start to its first frame, counted once (under a trace, which
// slows it): `threads` started, as the kernel reports each new one to its tracer. The time is of no
// meaning here.
void BM_ThreadsStartedToFirstFrame(benchmark::State& state)
{
    const fs::path work = freshFolder("threads");
    long started = -1;
    for (auto _ : state) {
        fs::remove_all(work / "data");
        fs::create_directories(work / "data");
        Child child = spawnCommand(work, programWords({}), true);
        if (child.pid < 0) {
            state.SkipWithError("cannot start " TRX_PROGRAM);
            break;
        }
        int status = 0;
        waitpid(child.pid, &status, 0);   // stopped before it runs the program
        ptrace(PTRACE_SETOPTIONS, child.pid, nullptr, PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL);
        ptrace(PTRACE_CONT, child.pid, nullptr, nullptr);
        // Another thread talks to the program; this one, its tracer, counts its new threads until the
        // listing after the picture arrives.
        std::atomic<long> clones{0};
        std::atomic<long> atFrame{-1};
        std::thread talker([&] {
            const std::string script = kFirstFrameScript;
            char first = 0;
            if (write(child.input, script.data(), script.size()) == ssize_t(script.size()) &&
                read(child.output, &first, 1) == 1)
                atFrame = clones.load();
            close(child.input);
            char buffer[4096];
            while (read(child.output, buffer, sizeof buffer) > 0) {
            }
        });
        for (;;) {
            const pid_t thread = waitpid(-1, &status, __WALL);
            if (thread < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                if (thread == child.pid) break;
                continue;
            }
            if (!WIFSTOPPED(status)) continue;
            int signal = WSTOPSIG(status);
            if (signal == SIGTRAP && (status >> 16) == PTRACE_EVENT_CLONE) ++clones;
            // The trace's own stops (its events, a new thread's first stop) are no signal of the program's.
            if (signal == SIGTRAP || signal == SIGSTOP) signal = 0;
            ptrace(PTRACE_CONT, thread, nullptr, signal);
        }
        talker.join();
        close(child.output);
        started = atFrame.load();
        if (started < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not show a frame under the trace");
            break;
        }
    }
    state.counters["threads"] = double(started);
    fs::remove_all(work);
}
BENCHMARK(BM_ThreadsStartedToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

// From the start of the process to its end when the script only quits: what every start costs before
// anything is drawn or written as a picture (loading, the application's launch, its end).
void BM_ProcessStartToQuit(benchmark::State& state)
{
    const fs::path work = freshFolder("quit");
    for (auto _ : state) {
        const double seconds = timeOneStart(work, programWords({}), "quit\n", false);
        if (seconds <= 0) {
            state.SkipWithError("the program did not quit cleanly");
            break;
        }
        state.SetIterationTime(seconds);
    }
    fs::remove_all(work);
}
BENCHMARK(BM_ProcessStartToQuit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Runs an end-to-end script (tests/e2e/<name>.script) through the program on a fresh data folder once
// per iteration, timing the whole process; answers the largest peak resident memory of the runs (KiB).
long timeScriptFile(benchmark::State& state, const std::string& name)
{
    const fs::path work = freshFolder(name);
    long peakKiB = 0;
    for (auto _ : state) {
        fs::remove_all(work / "data");
        fs::create_directories(work / "data");
        const auto start = std::chrono::steady_clock::now();
        Child child = spawnProgram(work, {"--script", TRX_SOURCE_DIR "/tests/e2e/" + name + ".script"});
        if (child.pid < 0) {
            state.SkipWithError("cannot start " TRX_PROGRAM);
            break;
        }
        rusage usage{};
        const int status = finish(child, usage);
        if (status != 0) {
            state.SkipWithError("the script failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peakKiB = std::max(peakKiB, long(usage.ru_maxrss));
    }
    fs::remove_all(work);
    return peakKiB;
}

// A scripted training day (tests/e2e/training-day.script): its peak resident memory and its length.
void BM_TrainingDayPeakMemory(benchmark::State& state)
{
    state.counters["peak_MiB"] = double(timeScriptFile(state, "training-day")) / 1024.0;
}
BENCHMARK(BM_TrainingDayPeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// --- Frames of the application's screens, rendered in this process ---

// The application launched as the program launches it, brought to a screen by a script.
class LaunchedApplication {
public:
    explicit LaunchedApplication(const std::string& script) : folder_(freshFolder("frames"))
    {
        Environment::resetAll();
        Environment::setDataFolder(folder_ / "data");
        Clock::setManual(NSDate{415530000.0});
        host_ = std::make_unique<ApplicationHost>([] {
            MainStoryboard::registerStoryboard();
            return std::make_shared<AppDelegate>();
        });
        host_->launch();
        ScriptDriver driver(*host_, out_, out_);
        std::istringstream in(script);
        ok_ = driver.run(in) == 0;
    }
    ~LaunchedApplication()
    {
        auto app = UIApplication::sharedApplication();
        if (!app->isTerminated()) app->terminate();
        app.reset();
        Environment::resetAll();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    bool ok() const { return ok_; }
    std::string output() const { return out_.str(); }

private:
    fs::path folder_;
    std::unique_ptr<ApplicationHost> host_;
    std::ostringstream out_;
    bool ok_ = false;
};

const char* const kExerciseList = "tap Push-ups\n";
const char* const kWorkoutResting =
    "tap Push-ups\ntap Start\nswipe left\nswipe left\nswipe left\nswipe left\ntap Begin\ntype 45\ntap Done\ntap No\n"
    "tap Start\ntap-at 160 384\ntap Done\nwait 10\n";

void markEverythingForDisplay(UIView& view)
{
    view.setNeedsDisplay();
    for (const auto& sub : view.subviews()) markEverythingForDisplay(*sub);
}

// One frame as the window shows it: the layer trees composited into the screen's picture, compared
// with the last one. `redraw`: every view draws itself again first (a frame where everything changed).
void renderFrames(benchmark::State& state, const char* script, bool redraw)
{
    LaunchedApplication application(script);
    if (!application.ok()) {
        state.SkipWithError(("the screen could not be reached: " + application.output()).c_str());
        return;
    }
    ScreenRenderer renderer;
    renderer.render();
    for (auto _ : state) {
        if (redraw)
            for (UIWindow* window : UIWindow::windows()) markEverythingForDisplay(*window);
        benchmark::DoNotOptimize(renderer.render());
    }
}

void BM_FrameOfExerciseList(benchmark::State& state) { renderFrames(state, kExerciseList, state.range(0) != 0); }
void BM_FrameOfWorkoutDuringRest(benchmark::State& state) { renderFrames(state, kWorkoutResting, state.range(0) != 0); }
BENCHMARK(BM_FrameOfExerciseList)->ArgName("redraw")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOfWorkoutDuringRest)->ArgName("redraw")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Benchmarks live in bench/ beside the copied bundle, one folder below it.
    std::error_code ec;
    const fs::path beside = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "resources";
    if (!std::getenv("TREVANOLIX_BUNDLE_DIR") && fs::is_directory(beside / "fonts", ec)) Environment::setBundleFolder(beside);
    setenv("TZ", "Europe/Berlin", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(name);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The application's components may leave threads running (a lookup in flight): end as the program
    // ends, without waiting for them.
    std::_Exit(0);
}

// A scripted year (tests/e2e/reminders-year.script): two weekly reminders set, then `wait 31536000` with
// the application away; the clock jumps from one due event to the next.
void BM_ScriptedYearOfWeeklyReminders(benchmark::State& state)
{
    timeScriptFile(state, "reminders-year");
}
BENCHMARK(BM_ScriptedYearOfWeeklyReminders)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
