#pragma once
// BBXSessionBuilder: turns one read crash record (BBXCrashFile) into its Blackbox.Session message and
// writes it as the session file. The message and everything it points at belong to the builder and live
// as long as it does. One thread at a time.

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "crashreporting/BBXSession.pb-c.h"

class BBXCrashFile;
class BBXStackFrame;

class BBXSessionBuilder {
public:
    // Fills the message from `file` (its threads and exception frames as symbolicated).
    explicit BBXSessionBuilder(const BBXCrashFile& file);
    BBXSessionBuilder(const BBXSessionBuilder&) = delete;
    BBXSessionBuilder& operator=(const BBXSessionBuilder&) = delete;

    const Blackbox__Session& session() const { return session_; }

    // Packs the message and writes it with one write, mode 0644; true when every byte was written.
    [[nodiscard]] bool write(const std::filesystem::path& path) const;

private:
    void populateSession();
    void populateUser();
    void populateApp();
    void populateOS();
    void populateDevice();
    void populateDeviceIdentifiers();
    void populateEvent();
    void populateEventDevice(Blackbox__Session__Event__Device& device);
    void populateExecution(Blackbox__Session__Event__Application__Execution& execution);
    void populateSignal(Blackbox__Session__Event__Application__Execution__Signal& signal);
    void populateThreads(Blackbox__Session__Event__Application__Execution& execution);
    void populateBinaries(Blackbox__Session__Event__Application__Execution& execution);
    Blackbox__Session__Event__Application__Execution__Thread__Frame** populatePbufFrames(
        const std::vector<std::shared_ptr<BBXStackFrame>>& frames);

    // Memory the message points at, owned here.
    template <class T>
    T* make(const T& initial);
    template <class T>
    T** array(size_t count);
    char* text(const std::string& value);
    ProtobufCBinaryData binaryDataFromString(const std::string& value);

    const BBXCrashFile& file_;
    Blackbox__Session session_ = BLACKBOX__SESSION__INIT;
    std::deque<std::shared_ptr<void>> owned_;
};
