#pragma once
// PulseDataSenderBlockInfo: one stored report of the sender: a file in the agent's files folder named by
// the block's identifier (a new UUID), its byte count and the time it was written. The index keeps the
// records as property-list dictionaries ("identifier", "dataSize", "creationDate").
//
// Used on the agent's queue only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/Value.h"

class PulseDataSenderBlockInfo {
public:
    // Writes the bytes (atomically) to a new block file; null (logged at level 2) when that fails.
    static std::shared_ptr<PulseDataSenderBlockInfo> initWithData(const Value::Data& data);
    // A record read back from the index; null when it lacks an identifier.
    static std::shared_ptr<PulseDataSenderBlockInfo> fromPropertyList(const Value& record);

    PulseDataSenderBlockInfo(std::string identifier, uint64_t dataSize, NSDate creationDate)
        : identifier_(std::move(identifier)), dataSize_(dataSize), creationDate_(creationDate) {}

    const std::string& identifier() const { return identifier_; }
    uint64_t dataSize() const { return dataSize_; }
    NSDate creationDate() const { return creationDate_; }
    // The block file's path.
    std::string path() const;

    // The file's bytes; empty when the file is missing.
    std::optional<Value::Data> data() const;
    // Rewrites the file and updates size and date; false (logged) when it cannot be written.
    [[nodiscard]] bool setData(const Value::Data& data);
    // Removes the file; false when there was none.
    bool deletePersistentData() const;

    Value toPropertyList() const;
    // "Block [<identifier>, <creation date>]"
    std::string description() const;

private:
    std::string identifier_;
    uint64_t dataSize_ = 0;
    NSDate creationDate_;
};
