/*
 * Renders a decoded crash report as crash-log text in a fixed order: header, signal and uncaught
 * exception, each thread's frames, the crashed thread's registers, then the binary images sorted
 * by base address. A single code type is chosen first, from the first image with a known Mach
 * processor or else from the system architecture, and its lp64 flag sets the width of every
 * address column. Each frame is matched to an image through the report's address lookup and shown
 * either as symbol plus offset or as image base plus offset. formatReport then passes the text on
 * as UTF-8 bytes or squeezes it to ASCII.
 */
#include "analytics/crashcapture/PulseCrashReportTextFormatter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/foundation/NSLog.h"
#include "platform/kernel/MachCPU.h"

namespace {

constexpr const char* kMissing = "???";
constexpr uint64_t kCPUTypePowerPC = 18;

// printf into a string, for the log's fixed-width columns.
[[gnu::format(printf, 1, 2)]] std::string textf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    // The sizing pass runs on a copy, because a va_list cannot be reused once vsnprintf has
    // consumed it; a negative length (an encoding error) gives an empty string.
    const int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // The size passed is one more than the text so vsnprintf has room for its terminating NUL;
    // e.g. "%02X" of 10 measures 2 and writes "0A" plus the NUL.
    if (length > 0) vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

std::string lastPathComponent(const std::string& path)
{
    // Returns everything after the last slash; a path without a slash comes back whole, and one
    // ending in a slash gives an empty name.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string valueOrMissing(const std::optional<std::string>& value)
{
    return value ? *value : kMissing;
}

// The UUID's standard text form: upper-case hexadecimal in groups of 8-4-4-4-12.
std::string uuidText(const PulseCrashReport::UUID& uuid)
{
    std::string text;
    for (size_t i = 0; i < uuid.size(); ++i) {
        // Hyphens go in before bytes 4, 6, 8 and 10, which turns a 16-byte UUID into those digit
        // groups.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += textf("%02X", uuid[i]);
    }
    return text;
}

std::string operatingSystemName(PulseCrashReportOperatingSystem os)
{
    switch (os) {
    case PulseCrashReportOperatingSystemMacOSX:
    // The simulator shares the Mac OS X name; e.g. Unknown prints as "Unknown (3)".
    case PulseCrashReportOperatingSystemiPhoneSimulator: return "Mac OS X";
    case PulseCrashReportOperatingSystemiPhoneOS: return "iPhone OS";
    default: return textf("Unknown (%d)", static_cast<int>(os));
    }
}

// The header's Code Type name, plus whether addresses are 64-bit, which picks 16 or 8 hex digits
// for every address column.
struct CodeType {
    std::string name;
    bool lp64 = true;
};

bool isMach(const std::shared_ptr<PulseCrashReportProcessorInfo>& processor)
{
    // A null processor, or one not using Mach type encoding, counts as unknown.
    return processor && processor->typeEncoding() == PulseCrashReportProcessorTypeEncodingMach;
}

std::optional<CodeType> codeTypeOfProcessor(const std::shared_ptr<PulseCrashReportProcessorInfo>& processor)
{
    // Only Mach-encoded processors of the five listed types give a code type; anything else
    // returns empty so that codeTypeOf moves on to the next image.
    if (!isMach(processor)) return std::nullopt;
    switch (processor->type()) {
    case Kernel::kMachCPUTypeARM64: return CodeType{"ARM-64", true};
    case Kernel::kMachCPUTypeX86_64: return CodeType{"X86-64", true};
    case Kernel::kMachCPUTypeX86: return CodeType{"X86", false};
    case Kernel::kMachCPUTypeARM: return CodeType{"ARM", false};
    case kCPUTypePowerPC: return CodeType{"PPC", false};
    default: return std::nullopt;
    }
}

// The first image of a known processor decides; without one, the system's architecture.
CodeType codeTypeOf(const PulseCrashReport& report)
{
    // Images are tried in report order, not sorted, so the first listed image with a recognized
    // processor decides; e.g. if that image is x86_64, every column in the log is 16 digits wide.
    for (const auto& image : report.images()) {
        if (std::optional<CodeType> type = codeTypeOfProcessor(image->processorInfo())) return *type;
    }
    switch (const PulseCrashReportArchitecture architecture = report.systemInfo()->architecture()) {
    case PulseCrashReportArchitectureX86_32: return {"X86", false};
    case PulseCrashReportArchitectureX86_64: return {"X86-64", true};
    case PulseCrashReportArchitectureARMv6:
    case PulseCrashReportArchitectureARMv7: return {"ARM", false};
    case PulseCrashReportArchitecturePPC: return {"PPC", false};
    // An unrecognized architecture still gets 64-bit columns; e.g. PPC64 prints "Unknown (4)".
    default: return {textf("Unknown (%d)", static_cast<int>(architecture)), true};
    }
}

std::string architectureName(const std::shared_ptr<PulseCrashReportProcessorInfo>& processor)
{
    if (!isMach(processor)) return kMissing;
    const uint64_t subtype = processor->subtype();
    switch (processor->type()) {
    case Kernel::kMachCPUTypeARM64: return subtype == 0 ? "arm64" : subtype == 13 ? "armv8" : "arm64-unknown";
    case Kernel::kMachCPUTypeX86_64: return "x86_64";
    case Kernel::kMachCPUTypeX86: return "i386";
    case Kernel::kMachCPUTypeARM: return subtype == 6 ? "armv6" : subtype == 9 ? "armv7" : subtype == 11 ? "armv7s" : "arm-unknown";
    case kCPUTypePowerPC: return "powerpc";
    default: return kMissing;
    }
}

std::string symbolName(const PulseCrashReport& report, const std::string& name)
{
    switch (report.systemInfo()->operatingSystem()) {
    case PulseCrashReportOperatingSystemMacOSX:
    case PulseCrashReportOperatingSystemiPhoneOS:
    case PulseCrashReportOperatingSystemiPhoneSimulator:
        // On the three named systems, one leading underscore is stripped, but a lone "_" is kept;
        // e.g. "_main" becomes "main".
        return name.size() >= 2 && name[0] == '_' ? name.substr(1) : name;
    default:
        // Other systems keep the name unchanged and log this message once for every symbol
        // formatted.
        NSLog("Symbol prefix rules are unknown for this OS!");
        return name;
    }
}

std::string formatStackFrame(const PulseCrashReportStackFrameInfo& frame, size_t frameIndex, const PulseCrashReport& report, bool lp64)
{
    const uint64_t pc = frame.instructionPointer();
    const std::shared_ptr<PulseCrashReportBinaryImageInfo> image = report.imageForAddress(pc);
    const std::string imageName = image ? lastPathComponent(image->imageName()) : kMissing;
    std::string symbol;
    if (const auto& info = frame.symbolInfo()) {
        // The offset is measured from the symbol's start; e.g. pc 0x1010 in a symbol starting at
        // 0x1000 prints "main + 16".
        symbol = textf("%s + %lld", symbolName(report, info->symbolName()).c_str(), static_cast<long long>(pc - info->startAddress()));
    } else {
        const uint64_t base = image ? image->imageBaseAddress() : 0;
        // Without a symbol, the containing image's base and offset are shown; with no image, both
        // print as 0.
        symbol = textf("0x%llx + %lld", static_cast<unsigned long long>(base), static_cast<long long>(image ? pc - base : 0));
    }
    // Columns: the index padded to 4, the image name padded to 35, then the address zero-padded to
    // 16 or 8 hex digits by lp64, e.g. 0x0000000100001010.
    return textf("%-4ld%-35s 0x%0*llx %s\n", static_cast<long>(frameIndex), imageName.c_str(), lp64 ? 16 : 8,
                 static_cast<unsigned long long>(pc), symbol.c_str());
}

std::string formatFrames(const std::vector<std::shared_ptr<PulseCrashReportStackFrameInfo>>& frames, const PulseCrashReport& report, bool lp64)
{
    std::string text;
    // Frames are numbered from 0 in the order they are stored.
    for (size_t i = 0; i < frames.size(); ++i) text += formatStackFrame(*frames[i], i, report, lp64);
    return text;
}

std::string formatHeader(const PulseCrashReport& report, const CodeType& codeType)
{
    const auto& system = *report.systemInfo();
    const auto& application = *report.applicationInfo();
    const auto& process = report.processInfo();
    const auto& machine = report.machineInfo();
    std::string text;
    text += "Incident Identifier: " + (report.uuid() ? uuidText(*report.uuid()) : std::string(kMissing)) + "\n";
    text += "CrashReporter Key:   TODO\n";
    text += "Hardware Model:      " + (machine ? valueOrMissing(machine->modelName()) : std::string(kMissing)) + "\n";
    text += "Process:         " + (process ? valueOrMissing(process->processName()) : std::string(kMissing)) + " [" +
            (process ? std::to_string(process->processID()) : std::string(kMissing)) + "]\n";
    text += "Path:            " + (process ? valueOrMissing(process->processPath()) : std::string(kMissing)) + "\n";
    // The application identifier and version are plain strings and print even when they are empty.
    text += "Identifier:      " + application.applicationIdentifier() + "\n";
    text += "Version:         " + application.applicationVersion() + "\n";
    text += "Code Type:       " + codeType.name + "\n";
    text += "Parent Process:  " + (process ? valueOrMissing(process->parentProcessName()) : std::string(kMissing)) + " [" +
            (process ? std::to_string(process->parentProcessID()) : std::string(kMissing)) + "]\n";
    text += "\n";
    text += "Date/Time:       " + (system.timestamp() ? system.timestamp()->description() : std::string(kMissing)) + "\n";
    text += "OS Version:      " + operatingSystemName(system.operatingSystem()) + " " + system.operatingSystemVersion() + " (" +
            valueOrMissing(system.operatingSystemBuild()) + ")\n";
    text += "Report Version:  104\n";
    text += "\n";
    return text;
}

std::string formatSignalAndException(const PulseCrashReport& report, bool lp64)
{
    const auto& signal = *report.signalInfo();
    // signalInfo is dereferenced here, and systemInfo and applicationInfo in the header, so the
    // report must carry all three.
    std::string text = "Exception Type:  " + signal.name() + "\n";
    text += textf("Exception Codes: %s at 0x%llx\n", signal.code().c_str(), static_cast<unsigned long long>(signal.address()));
    // Only the first thread marked as crashed is named here.
    for (const auto& thread : report.threads()) {
        if (thread->crashed()) {
            text += textf("Crashed Thread:  %ld\n", static_cast<long>(thread->threadNumber()));
            break;
        }
    }
    text += "\n";
    if (const auto& exception = report.exceptionInfo()) {
        text += "Application Specific Information:\n";
        text += "*** Terminating app due to uncaught exception '" + exception->exceptionName() + "', reason: '" +
                exception->exceptionReason() + "'\n";
        text += "\n";
        // The backtrace heading appears only when the exception has frames; the name and reason
        // print either way.
        if (!exception->stackFrames().empty()) {
            text += "Last Exception Backtrace:\n";
            text += formatFrames(exception->stackFrames(), report, lp64);
            text += "\n";
        }
    }
    return text;
}

std::string formatRegisters(const PulseCrashReport& report, const PulseCrashReportThreadInfo& thread, const CodeType& codeType)
{
    const auto& machine = report.machineInfo();
    // Masking to the low 24 bits drops any flag bits above them, so a processor type that differs
    // from ARM only in those bits also counts. The check uses the machine's processor, not the
    // code type.
    const bool armMachine = machine && isMach(machine->processorInfo()) &&
                            (machine->processorInfo()->type() & 0xffffff) == static_cast<uint64_t>(Kernel::kMachCPUTypeARM);
    std::string text = textf("Thread %ld crashed with %s Thread State:\n", static_cast<long>(thread.threadNumber()), codeType.name.c_str());
    const auto& registers = thread.registers();
    for (size_t i = 0; i < registers.size(); ++i) {
        std::string name = registers[i]->registerName();
        // On such machines r12 is shown under the name ip.
        if (armMachine && name == "r12") name = "ip";
        const auto value = static_cast<unsigned long long>(registers[i]->registerValue());
        text += codeType.lp64 ? textf("%6s: 0x%016llx ", name.c_str(), value) : textf("%6s: 0x%08llx ", name.c_str(), value);
        // Four registers go on each line, with a break after the last register even when its row
        // is short; e.g. 6 registers give rows of 4 and 2.
        if ((i + 1) % 4 == 0 || i + 1 == registers.size()) text += "\n";
    }
    return text + "\n";
}

std::string formatImages(const PulseCrashReport& report, bool lp64)
{
    const auto& process = report.processInfo();
    // A copy is sorted so the report's own order, which codeTypeOf relies on, stays untouched;
    // stable_sort keeps images with equal bases in report order.
    std::vector<std::shared_ptr<PulseCrashReportBinaryImageInfo>> images = report.images();
    std::stable_sort(images.begin(), images.end(),
                     [](const auto& a, const auto& b) { return a->imageBaseAddress() < b->imageBaseAddress(); });
    std::string text = "Binary Images:\n";
    for (const auto& image : images) {
        const auto base = static_cast<unsigned long long>(image->imageBaseAddress());
        // The end is the last byte, inclusive; e.g. base 0x1000 with size 0x100 ends at 0x10ff. A
        // zero size prints the base as both ends instead of base - 1.
        const unsigned long long end = image->imageSize() == 0 ? base : base + image->imageSize() - 1;
        // A "+" marks the image whose path exactly equals the process path.
        const bool isProcess = process && process->processPath() && *process->processPath() == image->imageName();
        const std::string uuid = image->hasImageUUID() ? image->imageUUID() : kMissing;
        const std::string rest = textf("%s%s %s  <%s> %s\n", isProcess ? "+" : " ", lastPathComponent(image->imageName()).c_str(),
                                       architectureName(image->processorInfo()).c_str(), uuid.c_str(), image->imageName().c_str());
        // %# adds the 0x prefix and right-aligns the value in 18 or 10 characters, room for 16 or
        // 8 digits plus the prefix.
        text += lp64 ? textf("%#18llx - %#18llx ", base, end) : textf("%#10llx - %#10llx ", base, end);
        text += rest;
    }
    return text;
}

}  // namespace

// Stores both settings as given; neither is checked here.
PulseCrashReportTextFormatter::PulseCrashReportTextFormatter(PulseCrashReportTextFormat textFormat, uint64_t stringEncoding)
    : textFormat_(textFormat)
    , stringEncoding_(stringEncoding)
{
}

// Builds the log in one pass. The code type is computed once and passed to every section, and the
// crashed thread's registers follow the frames of all threads.
std::string PulseCrashReportTextFormatter::stringValueForCrashReport(const PulseCrashReport& report, PulseCrashReportTextFormat)
{
    const CodeType codeType = codeTypeOf(report);
    std::string text = formatHeader(report, codeType);
    text += formatSignalAndException(report, codeType.lp64);

    std::shared_ptr<PulseCrashReportThreadInfo> crashed;
    for (const auto& thread : report.threads()) {
        text += thread->crashed() ? textf("Thread %ld Crashed:\n", static_cast<long>(thread->threadNumber()))
                                  : textf("Thread %ld:\n", static_cast<long>(thread->threadNumber()));
        text += formatFrames(thread->stackFrames(), report, codeType.lp64);
        text += "\n";
        // If several threads are marked as crashed, the last one supplies the registers, while the
        // exception section names the first.
        if (thread->crashed()) crashed = thread;
    }
    if (crashed) text += formatRegisters(report, *crashed, codeType);
    text += formatImages(report, codeType.lp64);
    return text;
}

std::optional<Value::Data> PulseCrashReportTextFormatter::formatReport(const PulseCrashReport& report, NSError*) const
{
    const std::string text = stringValueForCrashReport(report, textFormat_);
    // Any setting other than ASCII copies the UTF-8 bytes unchanged.
    if (stringEncoding_ != PulseCrashASCIIStringEncoding) return Value::Data(text.begin(), text.end());
    // ASCII: each character outside it (a UTF-8 lead byte and its continuation bytes) becomes one "?".
    Value::Data bytes;
    // E.g. "é" is C3 A9: C3 is a lead byte and becomes "?", and A9 is a continuation byte and is
    // dropped.
    for (const unsigned char c : text) {
        if (c < 0x80) bytes.push_back(c);
        else if ((c & 0xC0) != 0x80) bytes.push_back('?');
    }
    return bytes;
}
