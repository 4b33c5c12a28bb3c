#include "tests/app/progress/SharedResult.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/PropertyList.h"

namespace fs = std::filesystem;

namespace {

// A file as this build has it: its path, size and time of change.
std::string identityOf(const fs::path& file)
{
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0) return file.string() + " absent";
    return file.string() + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// The test run this process belongs to: the process that started it (ctest, for all of its shards) and
// that process's start, so that a later run with the same process id is another.
std::string runOf(pid_t parent)
{
    std::ifstream in("/proc/" + std::to_string(parent) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The fields after the command's closing parenthesis; the start time is the 22nd field of all.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    return std::to_string(parent) + "-" + field;
}

bool running(const std::string& folderName)
{
    const pid_t pid = pid_t(std::strtol(folderName.c_str(), nullptr, 10));
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace

fs::path sharedResultsFolder()
{
    static const fs::path folder = []() -> fs::path {
        const char* root = std::getenv("TRX_KILL_REFERENCES");
        if (!root || !*root) return {};
        const std::string build = identityOf(ScriptedProgram::program()) + "\n" + identityOf(ScriptedProgram::shim()) + "\n" +
                                  identityOf(fs::read_symlink("/proc/self/exe"));
        std::ostringstream name;
        name << runOf(::getppid()) << "-" << std::hex << std::hash<std::string>{}(build);
        const fs::path own = fs::path(root) / name.str();
        std::error_code ec;
        // What the runs that have ended left is of no more use.
        for (const auto& entry : fs::directory_iterator(root, ec))
            if (entry.path() != own && !running(entry.path().filename().string())) fs::remove_all(entry.path(), ec);
        fs::create_directories(own, ec);
        return own;
    }();
    return folder;
}

std::string sharedResult(const std::string& name, const std::function<Value(const fs::path& folder)>& make, Value& result,
                         fs::path& folder)
{
    const fs::path root = sharedResultsFolder();
    folder = root / name;
    const fs::path lockFile = root / (name + ".lock");
    const int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return "cannot open " + lockFile.string() + ": " + std::strerror(errno);
    while (::flock(lock, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const std::string error = "cannot lock " + lockFile.string() + ": " + std::strerror(errno);
        ::close(lock);
        return error;
    }
    const fs::path file = folder / "result.plist";
    std::string error;
    if (!fs::exists(file)) {
        // Made aside and moved into place whole: a process that ended while making it left no result.
        const fs::path making = root / (name + ".making");
        std::error_code ec;
        fs::remove_all(making, ec);
        fs::remove_all(folder, ec);
        fs::create_directories(making, ec);
        result = make(making);
        if (!PropertyList::write(result, making / "result.plist")) error = "cannot write " + (making / "result.plist").string();
        else if (fs::rename(making, folder, ec); ec) error = "cannot move " + making.string() + ": " + ec.message();
    } else if (auto read = PropertyList::fromFile(file)) {
        result = std::move(*read);
    } else {
        error = "cannot read " + file.string();
    }
    ::close(lock);
    return error;
}

Value stepsValue(const std::vector<ScriptedProgram::Step>& steps)
{
    Value::Array array;
    for (const ScriptedProgram::Step& step : steps)
        array.emplace_back(Value::Array{Value(step.number), Value(step.what), Value(step.file), Value(step.line)});
    return Value(std::move(array));
}

std::vector<ScriptedProgram::Step> stepsFrom(const Value& value)
{
    std::vector<ScriptedProgram::Step> steps;
    if (const Value::Array* array = value.asArray()) {
        for (const Value& entry : *array) {
            if (entry.count() != 4) continue;
            steps.push_back({entry.at(0).longLongValue(), entry.at(1).stringValue(), entry.at(2).stringValue(), size_t(entry.at(3).longLongValue())});
        }
    }
    return steps;
}
