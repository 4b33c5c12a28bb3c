/*
 * Turns one crash record (BBXCrashFile) into a protobuf-c session message and writes it packed to
 * a file. The constructor fills session_ in fixed steps: session, user, application, operating
 * system, device, then the single crash event with its execution, threads, binaries and log. Every
 * sub-message, pointer array and string the message points to is allocated through make, array or
 * text, which keep a shared owner in owned_, so the raw pointers protobuf-c needs stay valid only
 * as long as the builder lives; write must therefore be called on a live builder. A record member
 * that is missing becomes 0, false, empty text or an unset optional field rather than an error.
 */
#include "crashreporting/BBXSessionBuilder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "crashreporting/BBXCrashFile.h"
#include "crashreporting/BBXDebugMode.h"
#include "crashreporting/BBXIdentity.h"
#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "platform/system/ProtobufCLibrary.h"

namespace {

using Execution = Blackbox__Session__Event__Application__Execution;
using Frame = Blackbox__Session__Event__Application__Execution__Thread__Frame;

// A missing value reads as 0, and a negative long long wraps to a large unsigned number (-1
// becomes 2^64-1); boolOf treats a missing value as false.
uint64_t unsignedOf(const Value* value) { return value ? static_cast<uint64_t>(value->longLongValue()) : 0; }
bool boolOf(const Value* value) { return value && value->boolValue(); }

}  // namespace

template <class T>
T* BBXSessionBuilder::make(const T& initial)
{
    // Copies `initial`, normally a protobuf-c INIT value, into a heap object whose owner is kept
    // in owned_; the returned raw pointer is valid for the builder's lifetime.
    auto object = std::make_shared<T>(initial);
    owned_.push_back(object);
    return object.get();
}

template <class T>
T** BBXSessionBuilder::array(size_t count)
{
    // At least one slot is allocated, so a count of 0 still gives a non-null array, and the
    // trailing () zero-fills it, so slots never filled stay null; for example array(0) yields one
    // null slot while the caller's count field stays 0.
    auto pointers = std::shared_ptr<T*[]>(new T*[count == 0 ? 1 : count]());
    owned_.push_back(pointers);
    return pointers.get();
}

char* BBXSessionBuilder::text(const std::string& value)
{
    // Copies size()+1 bytes so the terminating NUL comes along; the builder owns the copy, so
    // protobuf-c may keep pointing at it.
    auto copy = std::shared_ptr<char[]>(new char[value.size() + 1]);
    memcpy(copy.get(), value.c_str(), value.size() + 1);
    owned_.push_back(copy);
    return copy.get();
}

ProtobufCBinaryData BBXSessionBuilder::binaryDataFromString(const std::string& value)
{
    // The bytes live in a text copy, and the length excludes the NUL, so the terminator is not
    // packed.
    return {value.size(), reinterpret_cast<uint8_t*>(text(value))};
}

BBXSessionBuilder::BBXSessionBuilder(const BBXCrashFile& file) : file_(file)
{
    // Each step fills its own part of session_; populateDevice sets session_.device, which
    // populateDeviceIdentifiers then writes into.
    populateSession();
    populateUser();
    populateApp();
    populateOS();
    populateDevice();
    populateEvent();
}

void BBXSessionBuilder::populateSession()
{
    const std::string generator = file_.text("identity", "generator").value_or("");
    session_.generator = text(generator);
    // rfind(prefix, 0) == 0 is a prefix test; the first prefix that matches decides, a prefix
    // containing "Mac" gives the macOS type and the rest the iOS type, and a generator matching
    // none leaves has_generator_type false.
    for (const char* prefix : {"Blackbox iOS", "Blackbox Enterprise iOS", "Blackbox Mac", "Blackbox Enterprise Mac"}) {
        if (generator.rfind(prefix, 0) != 0) continue;
        session_.has_generator_type = true;
        session_.generator_type = NSString::contains(prefix, "Mac") ? BLACKBOX__GENERATOR_TYPE__MACOS_SDK : BLACKBOX__GENERATOR_TYPE__IOS_SDK;
        break;
    }
    // A record without an identifier gets a zero-length identifier instead of an unset one.
    session_.identifier = binaryDataFromString(file_.identifier().value_or(""));
    session_.started_at = unsignedOf(file_.member("identity", "started_at"));
    // ended_at is always marked present, so a missing end time is sent as 0; crashed is always
    // true because every session built here comes from a crash record.
    session_.has_ended_at = true;
    session_.ended_at = unsignedOf(file_.member("identity", "ended_at"));
    session_.has_crashed = true;
    session_.crashed = true;
}

void BBXSessionBuilder::populateUser()
{
    auto* user = make(Blackbox__Session__User BLACKBOX__SESSION__USER__INIT);
    const std::optional<std::string> identifier = file_.text("user", "id");
    // The user identifier is always set: empty when the record has no id or unescaping it fails;
    // name and email stay null in either of those cases.
    user->identifier = text(identifier ? BBXPercentUnescape(*identifier).value_or("") : "");
    if (std::optional<std::string> name = file_.text("user", "name")) {
        if (std::optional<std::string> unescaped = BBXPercentUnescape(*name)) user->name = text(*unescaped);
    }
    if (std::optional<std::string> email = file_.text("user", "email")) {
        if (std::optional<std::string> unescaped = BBXPercentUnescape(*email)) user->email = text(*unescaped);
    }
    session_.user = user;
}

void BBXSessionBuilder::populateApp()
{
    auto* app = make(Blackbox__Session__Application BLACKBOX__SESSION__APPLICATION__INIT);
    app->identifier = text(file_.text("executable", "bundle_id").value_or(""));
    app->version = text(file_.text("executable", "version").value_or(""));
    if (std::optional<std::string> display = file_.text("executable", "display_version")) app->display_version = text(*display);
    app->has_delivery_mechanism = true;
    // Only an executable marked encrypted counts as App Store delivery; a missing flag gives the
    // developer mechanism.
    app->delivery_mechanism = boolOf(file_.member("executable", "encrypted")) ? BLACKBOX__DELIVERY_MECHANISM__APP_STORE
                                                                              : BLACKBOX__DELIVERY_MECHANISM__DEVELOPER;
    // Returns null when the member is missing or does not unescape, so the optional field stays
    // unset instead of holding empty text.
    auto unescaped = [this](const char* section, const char* key) -> char* {
        const std::optional<std::string> value = file_.text(section, key);
        const std::optional<std::string> plain = value ? BBXPercentUnescape(*value) : std::nullopt;
        return plain ? text(*plain) : nullptr;
    };
    app->installation_uuid = unescaped("identity", "install_id");
    app->development_platform = unescaped("executable", "dev_platform");
    app->development_platform_version = unescaped("executable", "dev_platform_version");

    auto* process = make(Blackbox__Session__Application__Process BLACKBOX__SESSION__APPLICATION__PROCESS__INIT);
    if (std::optional<std::string> path = file_.text("executable", "path")) process->path = text(*path);
    if (std::optional<std::string> name = file_.text("process_info", "name")) process->name = text(*name);
    // The pid and parent pid are narrowed to 32 bits; parent_process_id is marked present even
    // when the record lacks it.
    process->pid = static_cast<uint32_t>(unsignedOf(file_.member("process_info", "pid")));
    process->has_parent_process_id = true;
    process->parent_process_id = static_cast<uint32_t>(unsignedOf(file_.member("process_info", "parent_pid")));
    if (std::optional<std::string> parent = file_.text("process_info", "parent_name")) process->parent_process_name = text(*parent);
    app->process = process;

    auto* organization = make(Blackbox__Session__Application__Organization BLACKBOX__SESSION__APPLICATION__ORGANIZATION__INIT);
    if (std::optional<std::string> key = file_.text("identity", "api_key")) organization->api_key = text(*key);
    app->organization = organization;
    session_.app = app;
}

void BBXSessionBuilder::populateOS()
{
    auto* os = make(Blackbox__Session__OperatingSystem BLACKBOX__SESSION__OPERATING_SYSTEM__INIT);
    // The record's platform code is outside input: a number the session format does not name is sent as
    // its "other" platform.
    os->platform = knownEnumerator(unsignedOf(file_.member("host", "platform_code")),
                                   {BLACKBOX__PLATFORM__MAC_OS_X, BLACKBOX__PLATFORM__IPHONE_OS, BLACKBOX__PLATFORM__IPHONE_SIMULATOR,
                                    BLACKBOX__PLATFORM__ANDROID, BLACKBOX__PLATFORM__WINDOWS, BLACKBOX__PLATFORM__LINUX,
                                    BLACKBOX__PLATFORM__BLACKBERRY, BLACKBOX__PLATFORM__OTHER})
                       .value_or(BLACKBOX__PLATFORM__OTHER);
    // The OS version is required text, so a missing one becomes empty; the build version is set
    // only when present.
    os->version = text(file_.text("host", "os_version").value_or(""));
    if (std::optional<std::string> build = file_.text("host", "os_build")) os->build_version = text(*build);
    os->has_jailbroken = true;
    os->jailbroken = boolOf(file_.member("host", "jailbroken"));
    session_.os = os;
}

void BBXSessionBuilder::populateDevice()
{
    auto* device = make(Blackbox__Session__Device BLACKBOX__SESSION__DEVICE__INIT);
    // The record's architecture code is cast to the session enum as it stands, here and for every
    // binary image.
    device->arch = static_cast<Blackbox__Architecture>(file_.architecture());
    if (std::optional<std::string> model = file_.text("host", "model")) device->model = text(*model);
    device->has_cores = true;
    device->cores = static_cast<uint32_t>(unsignedOf(file_.member("host", "cores")));
    if (std::optional<std::string> locale = file_.text("host", "locale")) device->language = text(*locale);
    // A platform code of 2 counts as a simulator, both for state bit 1 and for the simulator
    // field.
    const bool simulator = unsignedOf(file_.member("host", "platform_code")) == 2;
    // State is a bit set: 1 simulator, 2 jailbroken, 4 debugger, 16 vendor internal, 32 dyld
    // insert; bit 8 is never set, so a jailbroken device under a debugger gives 2|4 = 6.
    uint32_t state = 0;
    if (boolOf(file_.member("host", "vendor_internal"))) state |= 16;
    if (boolOf(file_.member("host", "jailbroken"))) state |= 2;
    if (simulator) state |= 1;
    if (boolOf(file_.member("process_info", "debugger"))) state |= 4;
    if (boolOf(file_.member("process_info", "dyld_insert"))) state |= 32;
    device->has_state = true;
    device->state = state;
    device->has_simulator = true;
    device->simulator = simulator;
    device->has_ram = true;
    // Total RAM is the sum of active, inactive, wired and free memory from the process stats; each
    // missing member adds 0.
    for (const char* key : {"active", "inactive", "wired", "freeMem"}) device->ram += unsignedOf(file_.member("process_stats", key));
    device->has_disk_space = true;
    device->disk_space = unsignedOf(file_.member("storage", "total"));
    // Both device identifier fields are set only when the record has a device id; the identifier
    // is the SHA-1 hex of the device id followed by the API key, with an empty key when none is
    // recorded.
    if (std::optional<std::string> deviceId = file_.deviceId()) {
        const std::string apiKey = file_.text("identity", "api_key").value_or("");
        device->has_identifier = true;
        device->identifier = binaryDataFromString(BBXSHA1HexStringFromConcatenation(*deviceId, apiKey));
        device->has_udid = true;
        device->udid = binaryDataFromString(*deviceId);
    }
    session_.device = device;
    populateDeviceIdentifiers();
}

// Each identifier the record has, in the order 50, 52, 51, 53.
void BBXSessionBuilder::populateDeviceIdentifiers()
{
    const std::pair<Blackbox__DeviceIdentifierType, std::optional<std::string>> identifiers[] = {
        {BLACKBOX__DEVICE_IDENTIFIER_TYPE__IOS_UDID, file_.deviceId()},
        {BLACKBOX__DEVICE_IDENTIFIER_TYPE__IOS_VENDOR_IDENTIFIER, file_.vendorId()},
        {BLACKBOX__DEVICE_IDENTIFIER_TYPE__IOS_ADVERTISING_IDENTIFIER, file_.advertisingId()},
        {BLACKBOX__DEVICE_IDENTIFIER_TYPE__TESTER_DEVICE_TOKEN, file_.fontToken()},
    };
    // Four slots hold the four candidates; missing ones are skipped, so present entries are packed
    // at the front, count stays within 4, and unused slots remain null.
    auto** entries = array<Blackbox__Session__Device__Identifier>(4);
    size_t count = 0;
    for (const auto& [key, value] : identifiers) {
        if (!value) continue;
        auto* entry = make(Blackbox__Session__Device__Identifier BLACKBOX__SESSION__DEVICE__IDENTIFIER__INIT);
        entry->key = key;
        entry->value = text(*value);
        entries[count++] = entry;
    }
    session_.device->n_identifiers = count;
    session_.device->identifiers = entries;
}

void BBXSessionBuilder::populateEvent()
{
    auto* event = make(Blackbox__Session__Event BLACKBOX__SESSION__EVENT__INIT);
    // The event timestamp is the session's ended_at, 0 when missing.
    event->timestamp = unsignedOf(file_.member("identity", "ended_at"));
    event->type = text("crash");

    auto* device = make(Blackbox__Session__Event__Device BLACKBOX__SESSION__EVENT__DEVICE__INIT);
    populateEventDevice(*device);
    event->device = device;

    auto* os = make(Blackbox__Session__Event__OperatingSystem BLACKBOX__SESSION__EVENT__OPERATING_SYSTEM__INIT);
    const auto processes = file_.crashData().find("external_process_info");
    // A missing external_process_info, or one that is not an array, gives zero processes, and
    // array(0) still hands back a non-null array.
    const Value::Array* list = processes == file_.crashData().end() ? nullptr : processes->second.asArray();
    os->n_processes = list ? list->size() : 0;
    os->processes = array<Blackbox__Session__Application__Process>(os->n_processes);
    for (size_t i = 0; i < os->n_processes; ++i) {
        auto* process = make(Blackbox__Session__Application__Process BLACKBOX__SESSION__APPLICATION__PROCESS__INIT);
        process->pid = static_cast<uint32_t>(unsignedOf((*list)[i].get("pid")));
        // Each process gets its pid (0 when missing) and a name only when the entry has one.
        if (const Value* name = (*list)[i].get("name")) process->name = text(name->stringValue());
        os->processes[i] = process;
    }
    event->os = os;

    auto* app = make(Blackbox__Session__Event__Application BLACKBOX__SESSION__EVENT__APPLICATION__INIT);
    app->has_background = true;
    app->background = boolOf(file_.member("host", "is_backgrounded"));
    app->has_ui_orientation = true;
    app->ui_orientation = static_cast<uint32_t>(unsignedOf(file_.member("host", "ui_orientation")));
    // customKeys comes back as a std::map, so attributes are packed in key order and a key appears
    // only once.
    const std::map<std::string, std::string> keys = file_.customKeys();
    app->n_custom_attributes = keys.size();
    app->custom_attributes = array<Blackbox__CustomAttribute>(keys.size());
    size_t i = 0;
    for (const auto& [key, value] : keys) {
        auto* attribute = make(Blackbox__CustomAttribute BLACKBOX__CUSTOM_ATTRIBUTE__INIT);
        attribute->key = text(key);
        attribute->value = text(value);
        app->custom_attributes[i++] = attribute;
    }
    auto* execution = make(Execution BLACKBOX__SESSION__EVENT__APPLICATION__EXECUTION__INIT);
    populateExecution(*execution);
    app->execution = execution;
    event->app = app;

    const Value* lastOffset = file_.member("log", "last_offset");
    // A log is attached only when the log file opens, the record has a last offset, and ringText
    // returns content from the whole file read into memory; otherwise event->log stays unset.
    std::ifstream log(file_.logFilePath(), std::ios::binary);
    if (log && lastOffset) {
        const std::string bytes((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        if (std::optional<std::string> content = BBXCrashFile::ringText(bytes, unsignedOf(lastOffset))) {
            auto* entry = make(Blackbox__Session__Event__Log BLACKBOX__SESSION__EVENT__LOG__INIT);
            entry->content = text(*content);
            event->log = entry;
        }
    }
    // The session always holds exactly one event.
    session_.n_events = 1;
    session_.events = array<Blackbox__Session__Event>(1);
    session_.events[0] = event;
}

void BBXSessionBuilder::populateEventDevice(Blackbox__Session__Event__Device& device)
{
    device.has_battery_level = true;
    // A missing battery level is parsed from empty text; the charging state number is sent as the
    // battery velocity.
    device.battery_level = NSString::floatValue(file_.text("host", "battery_level").value_or(""));
    device.has_battery_velocity = true;
    device.battery_velocity = static_cast<int32_t>(unsignedOf(file_.member("host", "charging_state")));
    // Disk used is set only when storage total exists: total minus free, with a missing free
    // counting as 0, so total 100 and free 30 give 70.
    if (const Value* total = file_.member("storage", "total")) {
        device.has_disk_used = true;
        device.disk_used = unsignedOf(total) - unsignedOf(file_.member("storage", "free"));
    }
    device.has_orientation = true;
    device.orientation = static_cast<uint32_t>(unsignedOf(file_.member("host", "device_orientation")));
    device.has_proximity_on = true;
    device.proximity_on = boolOf(file_.member("host", "proximity_on"));
    device.has_ram_used = true;
    // Used RAM adds active, inactive and wired memory only, leaving out the free memory that the
    // device's total includes.
    for (const char* key : {"active", "inactive", "wired"}) device.ram_used += unsignedOf(file_.member("process_stats", key));
}

void BBXSessionBuilder::populateExecution(Execution& execution)
{
    // Signal, binaries, threads and exception are always attached; the exception message stays
    // empty unless the record names an exception.
    auto* signal = make(Blackbox__Session__Event__Application__Execution__Signal BLACKBOX__SESSION__EVENT__APPLICATION__EXECUTION__SIGNAL__INIT);
    populateSignal(*signal);
    execution.signal = signal;
    populateBinaries(execution);
    populateThreads(execution);

    auto* exception =
        make(Blackbox__Session__Event__Application__Execution__Exception BLACKBOX__SESSION__EVENT__APPLICATION__EXECUTION__EXCEPTION__INIT);
    // Reason and frames are filled only when the exception has a name; a reason that does not
    // unescape is left unset, while the frames are still packed.
    if (std::optional<std::string> name = file_.text("exception", "name")) {
        exception->type = text(*name);
        const std::optional<std::string> reason = file_.text("exception", "reason");
        const std::optional<std::string> plain = reason ? BBXPercentUnescape(*reason) : std::nullopt;
        if (plain) exception->reason = text(*plain);
        exception->n_frames = file_.exceptionFrames().size();
        exception->frames = populatePbufFrames(file_.exceptionFrames());
    }
    execution.exception = exception;
}

void BBXSessionBuilder::populateSignal(Blackbox__Session__Event__Application__Execution__Signal& signal)
{
    // A signal name in the record selects the signal section; otherwise the Mach exception section
    // supplies name, code and address.
    if (file_.member("signal", "name")) {
        signal.name = text(file_.text("signal", "name").value_or(""));
        signal.code = text(file_.text("signal", "code_name").value_or(""));
        signal.address = unsignedOf(file_.member("signal", "address"));
        return;
    }
    signal.name = text(file_.text("mach_exception", "name").value_or(""));
    // The code name is preferred; without it the numeric code is printed in decimal (code 1 gives
    // "1"), and a missing code gives empty text.
    if (std::optional<std::string> codeName = file_.text("mach_exception", "code_name")) {
        signal.code = text(*codeName);
    } else {
        const Value* code = file_.member("mach_exception", "code");
        signal.code = text(code ? NSString::format("%lld", code->longLongValue()) : std::string());
    }
    signal.address = unsignedOf(file_.member("mach_exception", "subcode"));
}

void BBXSessionBuilder::populateBinaries(Execution& execution)
{
    // Binaries keep the order sortedBinaryImageData gives; a missing path or uuid becomes empty,
    // and the uuid is lowercased before it is stored as bytes.
    const Value::Array& images = file_.sortedBinaryImageData();
    execution.n_binaries = images.size();
    execution.binaries = array<Blackbox__Session__Event__Application__Execution__BinaryImage>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        auto* image = make(Blackbox__Session__Event__Application__Execution__BinaryImage
                               BLACKBOX__SESSION__EVENT__APPLICATION__EXECUTION__BINARY_IMAGE__INIT);
        image->base_address = unsignedOf(images[i].get("address"));
        image->size = unsignedOf(images[i].get("size"));
        image->name = text(images[i].get("path") ? images[i].get("path")->stringValue() : std::string());
        image->has_uuid = true;
        image->uuid = binaryDataFromString(NSString::lowercaseString(images[i].get("uuid") ? images[i].get("uuid")->stringValue() : ""));
        image->has_arch = true;
        image->arch = static_cast<Blackbox__Architecture>(file_.architecture());
        execution.binaries[i] = image;
    }
}

void BBXSessionBuilder::populateThreads(Execution& execution)
{
    const auto& threads = file_.threads();
    execution.n_threads = threads.size();
    execution.threads = array<Blackbox__Session__Event__Application__Execution__Thread>(threads.size());
    // The Objective-C selector is attached only to threads reporting crashed(), and only when the
    // record has one.
    const std::optional<std::string> selector = file_.objcSelectorName();
    for (size_t i = 0; i < threads.size(); ++i) {
        auto* thread =
            make(Blackbox__Session__Event__Application__Execution__Thread BLACKBOX__SESSION__EVENT__APPLICATION__EXECUTION__THREAD__INIT);
        if (threads[i]->pthreadName()) thread->name = text(*threads[i]->pthreadName());
        if (threads[i]->dispatchQueueName()) thread->alternate_name = text(*threads[i]->dispatchQueueName());
        thread->importance = threads[i]->importance();
        if (threads[i]->crashed() && selector) thread->objc_selector_name = text(*selector);
        thread->n_frames = threads[i]->frames().size();
        thread->frames = populatePbufFrames(threads[i]->frames());
        execution.threads[i] = thread;
    }
}

Frame** BBXSessionBuilder::populatePbufFrames(const std::vector<std::shared_ptr<BBXStackFrame>>& frames)
{
    auto** out = array<Frame>(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        auto* frame = make(Frame BLACKBOX__SESSION__EVENT__APPLICATION__EXECUTION__THREAD__FRAME__INIT);
        // Both offset and address_offset carry the frame's offset value.
        frame->pc = frames[i]->address();
        if (frames[i]->symbol()) frame->symbol = text(*frames[i]->symbol());
        if (frames[i]->fileName()) frame->file = text(*frames[i]->fileName());
        frame->has_offset = true;
        frame->offset = frames[i]->offset();
        frame->has_address_offset = true;
        frame->address_offset = frames[i]->offset();
        frame->has_importance = true;
        frame->importance = frames[i]->importance();
        out[i] = frame;
    }
    return out;
}

bool BBXSessionBuilder::write(const std::filesystem::path& path) const
{
    std::string why;
    // Packing needs the protobuf-c library loaded; when it cannot be, the reason is logged and
    // nothing is written.
    if (!ProtobufCLibrary::shared(&why)) {
        NSLog("[Blackbox] Unable to serialize protobuf file: %@", why);
        return false;
    }
    const size_t size = blackbox__session__get_packed_size(&session_);
    std::vector<uint8_t> buffer;
    try {
        // The buffer is sized exactly to the packed size; an allocation failure returns false
        // instead of throwing.
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        BBXDebugLog("[Blackbox] [CrashFile] Unable to allocate buffer to seralize protobuf file");
        return false;
    }
    blackbox__session__pack(&session_, buffer.data());
    // The file is created or truncated with mode 0644, so an existing session file at the path is
    // overwritten.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const ssize_t written = fd >= 0 ? ::write(fd, buffer.data(), size) : -1;
    // errno is saved before close so a close failure cannot replace the error from open or write.
    const int error = errno;
    if (fd >= 0) close(fd);
    // Success needs the whole buffer in one write; a short write returns false and leaves the
    // partial file in place.
    if (written != static_cast<ssize_t>(size)) {
        BBXDebugLog("[Blackbox] Protobuf write failed.  Wrote %zd/%zd (%d)", int64_t(written), uint64_t(size), error);
        return false;
    }
    return true;
}
