#pragma once
// PulseFileStep: one write of each of the agent's session and settings files per step. The agent's
// queue runs each of its tasks (a recording, a pause, an end; the session's start at launch is one
// task) inside a step. While a step lives on the calling thread, a write offered to `write` waits in
// memory, a later write or deletion of the same file replacing it, and `read`, `exists` and `remove`
// see what waits; when the step ends, each file is replaced once (atomically, without waiting for the
// disk) or deleted, in the order of its first write. A step is a WriteGathering: the keychain's and the
// defaults' changes of the step are written once at its end too. Outside a step every call goes to the
// disk at once.
//
// A process killed within a step loses the step's waiting writes; the files stay as the step found
// them. Callers offer only files whose state from before the step stays sound on its own (the current
// session, the saved sessions, the persistent maps, the initial timestamp); what the sender keeps (its
// blocks and their index) is written at once, so a report handed to it is on disk before the records it
// carries leave the saved sessions at the step's end.
//
// Threads: a step holds the writes of its own thread; what waits is shared under a lock, so every
// thread reads it. Steps nest; the outermost gathering of the thread ends them.

#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WriteGathering.h"

class PulseFileStep {
public:
    PulseFileStep();
    ~PulseFileStep();
    PulseFileStep(const PulseFileStep&) = delete;
    PulseFileStep& operator=(const PulseFileStep&) = delete;

    // Replaces the file atomically, without waiting for the disk; within a step at its end. False when
    // it could not be written now (a write at the step's end that fails is logged).
    [[nodiscard]] static bool write(const std::string& path, Value::Data bytes);
    // The file's bytes as the step leaves them; empty (error set) when missing or unreadable.
    static std::optional<Value::Data> read(const std::string& path, NSError* error = nullptr);
    static bool exists(const std::string& path);
    // Deletes the file (within a step at its end, dropping a waiting write); false when there was none.
    static bool remove(const std::string& path);
    // Marks the file to be left out of backups; a file whose write waits is marked once written. False
    // when the mark could not be set.
    static bool excludeFromBackup(const std::string& path);

private:
    WriteGathering gathering_;
};
