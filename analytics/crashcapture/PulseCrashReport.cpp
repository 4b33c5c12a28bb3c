/*
 * Decodes a stored crash report. reportWithData checks the header's length, magic and version
 * byte, requires ProtobufCLibrary::shared to succeed, and unpacks the bytes after the header into
 * a message that the report keeps in decoder_ and later frees through MessageDeleter.
 * PulseCrashReportDecoding then walks that message section by section and writes shared info
 * objects straight into the report's members, stopping at the first failing check. Any failure at
 * any stage becomes an invalid-report error carrying that first message, and null is returned.
 * imageForAddress afterwards searches the decoded images by address range.
 */
#include "analytics/crashcapture/PulseCrashReport.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "analytics/crashcapture/PulseCrashReport.pb-c.h"
#include "analytics/crashcapture/PulseCrashReportHeader.h"
#include "analytics/crashcapture/PulseCrashReporterError.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/system/ProtobufCLibrary.h"

namespace {

// Caps the codes accepted from a Mach exception record; a record with more is rejected as a whole
// rather than cut short.
constexpr size_t kMaxMachExceptionCodes = 255;

// The message itself is the key into the main bundle's localized strings.
std::string localized(const char* message)
{
    return NSBundle::mainBundle()->localizedStringForKey(message);
}

using StackFrames = std::vector<std::shared_ptr<PulseCrashReportStackFrameInfo>>;

// protobuf-c stores whatever number the file gives an enumeration field into the generated enumeration;
// the number is taken as it lies, since loading it as that type is undefined for a value it does not
// name.
template <typename Field>
int32_t storedNumber(const Field& field)
{
    // The memcpy below copies exactly four bytes, so the field must be a four-byte enumeration.
    static_assert(std::is_enum_v<Field> && sizeof(Field) == sizeof(int32_t));
    int32_t number;
    memcpy(&number, &field, sizeof number);
    return number;
}

// A number outside the format's enumeration reads as its unknown value.
PulseCrashReportOperatingSystem operatingSystem(int32_t number)
{
    // The accepted range runs from MacOSX to Unknown, so Unknown is both the last accepted value
    // and the fallback; a stored 99 or any negative number gives Unknown.
    return enumeratorInRange(number, PulseCrashReportOperatingSystemMacOSX, PulseCrashReportOperatingSystemUnknown)
        .value_or(PulseCrashReportOperatingSystemUnknown);
}

PulseCrashReportArchitecture architecture(int32_t number)
{
    // Same rule for the architecture: numbers from X86_32 through Unknown are kept, and any other
    // becomes Unknown.
    return enumeratorInRange(number, PulseCrashReportArchitectureX86_32, PulseCrashReportArchitectureUnknown)
        .value_or(PulseCrashReportArchitectureUnknown);
}

PulseCrashReportProcessorTypeEncoding typeEncoding(int32_t number)
{
    // Here Unknown opens the range and Mach closes it, so the fallback is the first enumerator
    // rather than the last.
    return enumeratorInRange(number, PulseCrashReportProcessorTypeEncodingUnknown, PulseCrashReportProcessorTypeEncodingMach)
        .value_or(PulseCrashReportProcessorTypeEncodingUnknown);
}

}  // namespace

// Builds the info objects of a decoded message, section by section, stopping at the first failing
// check; failure_ then holds its message.
class PulseCrashReportDecoding {
public:
    // Holds a reference to the report it fills, so the report must outlive the decoding.
    explicit PulseCrashReportDecoding(PulseCrashReport& report) : report_(report) {}

    bool build(const Pulsecrash__CrashReport& message);
    const std::string& failure() const { return failure_; }

private:
    // Records the message and returns false, so a check can end its builder in one statement; each
    // builder returns at its first failure, so the recorded text is the first one met.
    bool fail(const char* message)
    {
        failure_ = message;
        return false;
    }

    bool buildSystemInfo(const Pulsecrash__CrashReport__SystemInfo* info);
    bool buildMachineInfo(const Pulsecrash__CrashReport__MachineInfo* info);
    bool buildApplicationInfo(const Pulsecrash__CrashReport__ApplicationInfo* info);
    bool buildProcessInfo(const Pulsecrash__CrashReport__ProcessInfo* info);
    bool buildSignalInfo(const Pulsecrash__CrashReport__Signal* signal);
    bool buildThreads(const Pulsecrash__CrashReport& message);
    bool buildImages(const Pulsecrash__CrashReport& message);
    bool buildException(const Pulsecrash__CrashReport__Exception* exception);
    std::shared_ptr<PulseCrashReportProcessorInfo> processorInfo(const Pulsecrash__CrashReport__Processor* processor);
    bool stackFrames(Pulsecrash__CrashReport__Thread__StackFrame* const* frames, size_t count, StackFrames* out);
    std::shared_ptr<PulseCrashReportSymbolInfo> symbolInfo(const Pulsecrash__CrashReport__Symbol* symbol);

    PulseCrashReport& report_;
    std::string failure_;
};

bool PulseCrashReportDecoding::build(const Pulsecrash__CrashReport& message)
{
    // The UUID is optional; when present its length must equal the UUID type's size, so a 15-byte
    // value fails before any section is built.
    if (message.report_info && message.report_info->has_uuid) {
        if (message.report_info->uuid.len != sizeof(PulseCrashReport::UUID)) return fail("Report UUID value is not a standard 16 bytes");
        PulseCrashReport::UUID uuid;
        memcpy(uuid.data(), message.report_info->uuid.data, uuid.size());
        report_.uuid_ = uuid;
    }
    // Short-circuit order fixes which failure is reported: system, machine, application, process,
    // signal, threads, images, exception, and the first false stops the rest. Machine, process and
    // exception sections are skipped when absent; the others are required and fail inside their
    // builders.
    return buildSystemInfo(message.system_info) && (!message.machine_info || buildMachineInfo(message.machine_info)) &&
           buildApplicationInfo(message.application_info) && (!message.process_info || buildProcessInfo(message.process_info)) &&
           buildSignalInfo(message.signal) && buildThreads(message) && buildImages(message) &&
           (!message.exception || buildException(message.exception));
}

bool PulseCrashReportDecoding::buildSystemInfo(const Pulsecrash__CrashReport__SystemInfo* info)
{
    if (!info) return fail("Crash report is missing System Information section");
    if (!info->os_version) return fail("Crash report is missing System Information OS version field");
    // The build string is optional and stays nullopt when absent; only the OS version is required.
    std::optional<std::string> build;
    if (info->os_build) build = info->os_build;
    // Enumeration fields go through storedNumber and the range mappers, so an unknown number
    // becomes Unknown rather than an error. The timestamp is whole seconds since 1970, converted
    // to double for NSDate.
    report_.systemInfo_ = std::make_shared<PulseCrashReportSystemInfo>(
        operatingSystem(storedNumber(info->operating_system)), info->os_version, std::move(build),
        architecture(storedNumber(info->architecture)),
        NSDate::dateWithTimeIntervalSince1970(static_cast<double>(info->timestamp)));
    return true;
}

std::shared_ptr<PulseCrashReportProcessorInfo> PulseCrashReportDecoding::processorInfo(const Pulsecrash__CrashReport__Processor* processor)
{
    // Returns null after recording the failure; callers treat null as failure and return false
    // without a message of their own.
    if (!processor) {
        fail("Crash report is missing processor info section");
        return nullptr;
    }
    return std::make_shared<PulseCrashReportProcessorInfo>(typeEncoding(storedNumber(processor->encoding)), processor->type,
                                                           processor->subtype);
}

bool PulseCrashReportDecoding::buildMachineInfo(const Pulsecrash__CrashReport__MachineInfo* info)
{
    std::shared_ptr<PulseCrashReportProcessorInfo> processor;
    // The processor is optional: absent leaves it null, while present but failing ends the build.
    // The section pointer itself is not tested here, since build only calls this with a present
    // section.
    if (info->processor && !(processor = processorInfo(info->processor))) return false;
    std::optional<std::string> model;
    if (info->model) model = info->model;
    report_.machineInfo_ = std::make_shared<PulseCrashReportMachineInfo>(std::move(model), std::move(processor), info->processor_count,
                                                                         info->logical_processor_count);
    return true;
}

bool PulseCrashReportDecoding::buildApplicationInfo(const Pulsecrash__CrashReport__ApplicationInfo* info)
{
    // Identifier and version are both required; the section has no optional field.
    if (!info) return fail("Crash report is missing Application Information section");
    if (!info->identifier) return fail("Crash report is missing Application Information app identifier field");
    if (!info->version) return fail("Crash report is missing Application Information app version field");
    report_.applicationInfo_ = std::make_shared<PulseCrashReportApplicationInfo>(info->identifier, info->version);
    return true;
}

bool PulseCrashReportDecoding::buildProcessInfo(const Pulsecrash__CrashReport__ProcessInfo* info)
{
    // Absent text fields become nullopt instead of failing; the process section has no required
    // field.
    auto text = [](const char* value) { return value ? std::optional<std::string>(value) : std::nullopt; };
    std::optional<NSDate> start;
    // The start time is used only when has_start_time is set, so a stored 0 without the flag stays
    // absent rather than becoming 1970.
    if (info->has_start_time) start = NSDate::dateWithTimeIntervalSince1970(static_cast<double>(info->start_time));
    // native is an integer in the message; any nonzero value counts as true.
    report_.processInfo_ = std::make_shared<PulseCrashReportProcessInfo>(text(info->process_name), info->process_id, text(info->process_path),
                                                                         start, text(info->parent_process_name),
                                                                         info->parent_process_id, info->native != 0);
    return true;
}

bool PulseCrashReportDecoding::buildSignalInfo(const Pulsecrash__CrashReport__Signal* signal)
{
    // Name and code are required; the fault address is taken as it lies, 0 included.
    if (!signal) return fail("Crash report is missing Signal Information section");
    if (!signal->name) return fail("Crash report is missing signal name field");
    if (!signal->code) return fail("Crash report is missing signal code field");
    report_.signalInfo_ = std::make_shared<PulseCrashReportSignalInfo>(signal->name, signal->code, signal->address);
    if (const Pulsecrash__CrashReport__Signal__MachException* mach = signal->mach_exception) {
        // For example, 256 codes fail the whole report, while 255 are copied into a vector of that
        // size along with the exception type.
        if (mach->n_codes > kMaxMachExceptionCodes) return fail("Crash report includes too many Mach Exception codes");
        report_.machExceptionInfo_ = std::make_shared<PulseCrashReportMachExceptionInfo>(
            mach->type, std::vector<uint64_t>(mach->codes, mach->codes + mach->n_codes));
    }
    return true;
}

std::shared_ptr<PulseCrashReportSymbolInfo> PulseCrashReportDecoding::symbolInfo(const Pulsecrash__CrashReport__Symbol* symbol)
{
    if (!symbol) {
        fail("Crash report is missing symbol information");
        return nullptr;
    }
    // Without has_end_address the end becomes 0, whatever the stored field holds.
    return std::make_shared<PulseCrashReportSymbolInfo>(symbol->name, symbol->start_address,
                                                        symbol->has_end_address ? symbol->end_address : 0);
}

bool PulseCrashReportDecoding::stackFrames(Pulsecrash__CrashReport__Thread__StackFrame* const* frames, size_t count, StackFrames* out)
{
    // Frames are appended in stored order. A null entry or a failing symbol ends the loop with out
    // holding only the frames already pushed, which both callers then discard.
    for (size_t i = 0; i < count; ++i) {
        const Pulsecrash__CrashReport__Thread__StackFrame* frame = frames[i];
        if (!frame) return fail("Crash report is missing stack frame information");
        std::shared_ptr<PulseCrashReportSymbolInfo> symbol;
        // A frame may lack a symbol and keeps a null one, but a present symbol that fails ends the
        // decode.
        if (frame->symbol && !(symbol = symbolInfo(frame->symbol))) return false;
        out->push_back(std::make_shared<PulseCrashReportStackFrameInfo>(frame->pc, std::move(symbol)));
    }
    return true;
}

bool PulseCrashReportDecoding::buildThreads(const Pulsecrash__CrashReport& message)
{
    // At least one thread is required; zero threads fail even if every other section is sound.
    if (message.n_threads == 0) return fail("Crash report is missing thread state information");
    for (size_t i = 0; i < message.n_threads; ++i) {
        const Pulsecrash__CrashReport__Thread* thread = message.threads[i];
        StackFrames frames;
        if (!stackFrames(thread->frames, thread->n_frames, &frames)) return false;
        std::vector<std::shared_ptr<PulseCrashReportRegisterInfo>> registers;
        for (size_t r = 0; r < thread->n_registers; ++r) {
            // Each register needs a name; its value is taken as it lies.
            if (!thread->registers[r]->name) return fail("Missing register name in register value");
            registers.push_back(std::make_shared<PulseCrashReportRegisterInfo>(thread->registers[r]->name, thread->registers[r]->value));
        }
        // Threads keep stored order and their stored number. crashed counts as true when nonzero,
        // and nothing limits how many threads carry it.
        report_.threads_.push_back(std::make_shared<PulseCrashReportThreadInfo>(thread->thread_number, std::move(frames), thread->crashed != 0,
                                                                                std::move(registers)));
    }
    return true;
}

bool PulseCrashReportDecoding::buildImages(const Pulsecrash__CrashReport& message)
{
    // At least one binary image is required, checked before any image is read.
    if (message.n_binary_images == 0) return fail("Crash report is missing binary image information");
    for (size_t i = 0; i < message.n_binary_images; ++i) {
        const Pulsecrash__CrashReport__BinaryImage* image = message.binary_images[i];
        if (!image->name) return fail("Missing image name in image record");
        std::shared_ptr<PulseCrashReportProcessorInfo> processor;
        if (image->code_type && !(processor = processorInfo(image->code_type))) return false;
        const bool hasUUID = image->has_uuid;
        // The UUID bytes become hex text of whatever length is stored; without has_uuid the string
        // is empty, and the flag tells that apart from a stored empty UUID.
        const std::string uuid = hasUUID ? Digest::hexString(image->uuid.data, image->uuid.len) : std::string();
        report_.images_.push_back(std::make_shared<PulseCrashReportBinaryImageInfo>(std::move(processor), image->base_address, image->size,
                                                                                    image->name, hasUUID, uuid));
    }
    return true;
}

bool PulseCrashReportDecoding::buildException(const Pulsecrash__CrashReport__Exception* exception)
{
    // Name and reason are required, while the frame list may be empty: a count of 0 leaves frames
    // empty and still succeeds.
    if (!exception->name) return fail("Crash report is missing exception name field");
    if (!exception->reason) return fail("Crash report is missing exception reason field");
    StackFrames frames;
    if (!stackFrames(exception->frames, exception->n_frames, &frames)) return false;
    report_.exceptionInfo_ = std::make_shared<PulseCrashReportExceptionInfo>(exception->name, exception->reason, std::move(frames));
    return true;
}

void PulseCrashReport::MessageDeleter::operator()(Pulsecrash__CrashReport* message) const
{
    // The null allocator matches the one passed to unpack, so the message is freed with the same
    // default allocator.
    pulsecrash__crash_report__free_unpacked(message, nullptr);
}

PulseCrashReport::~PulseCrashReport() = default;

std::shared_ptr<PulseCrashReport> PulseCrashReport::reportWithData(std::span<const uint8_t> data, NSError* error)
{
    // Each early return goes through this, setting error to an invalid-report error with the
    // message and yielding null.
    auto failWith = [&](const std::string& message) {
        setError(error, pulseCrashReporterError(PulseCrashReporterErrorInvalidCrashReport, message));
        return nullptr;
    };
    // At least one byte must follow the header: data exactly as long as the header fails as
    // truncated, because the test is <=.
    if (data.size() <= PULSECRASH_REPORT_HEADER_LENGTH) return failWith(localized("Could not decode truncated crash log"));
    if (memcmp(data.data(), PULSECRASH_REPORT_MAGIC, PULSECRASH_REPORT_MAGIC_LENGTH) != 0) return failWith(localized("Could not decode invalid crash log header"));
    // The byte right after the magic must equal PULSECRASH_REPORT_VERSION; any other value is
    // named in the message.
    if (data[PULSECRASH_REPORT_MAGIC_LENGTH] != PULSECRASH_REPORT_VERSION)
        return failWith(NSString::format(localized("Could not decode unsupported crash report version: %d"), static_cast<int>(data[PULSECRASH_REPORT_MAGIC_LENGTH])));

    std::string why;
    // Without the protobuf-c library nothing can be unpacked, so its reason is passed on to the
    // caller.
    if (!ProtobufCLibrary::shared(&why)) return failWith("Could not decode the crash report: " + why);

    // Made with new because the constructor is not public.
    std::shared_ptr<PulseCrashReport> report(new PulseCrashReport());
    // Only the bytes after the header are unpacked, with the default allocator; the report owns
    // the message from here until it is destroyed.
    report->decoder_.reset(pulsecrash__crash_report__unpack(nullptr, data.size() - PULSECRASH_REPORT_HEADER_LENGTH, data.data() + PULSECRASH_REPORT_HEADER_LENGTH));
    // A null result means protobuf-c rejected the bytes.
    if (!report->decoder_) return failWith(localized("An unknown error occured decoding the crash report"));

    PulseCrashReportDecoding decoding(*report);
    // On a failing section the partly filled report is dropped here, and the caller gets only null
    // and the error.
    if (!decoding.build(*report->decoder_)) return failWith(decoding.failure());
    return report;
}

std::shared_ptr<PulseCrashReportBinaryImageInfo> PulseCrashReport::imageForAddress(uint64_t address) const
{
    for (const auto& image : images_) {
        // base <= address is tested first, so address - base cannot wrap. For example, base 0x1000
        // and size 0x100 accept 0x1000 through 0x10FF and reject 0x1100. Images are searched in
        // stored order, and the first that contains the address wins.
        if (image->imageBaseAddress() <= address && address - image->imageBaseAddress() < image->imageSize()) return image;
    }
    return nullptr;
}
