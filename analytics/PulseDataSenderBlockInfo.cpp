/*
 * A block pairs an index record with a file named by its identifier in PulseUtil's file directory.
 * initWithData writes the file first and returns null when it cannot, so a new block always has
 * its bytes on disk. fromPropertyList rebuilds a record loaded from the index without touching the
 * file. data() reads the file on every call.
 */
#include "analytics/PulseDataSenderBlockInfo.h"

#include <filesystem>

#include "analytics/PulseUtil.h"
#include "platform/foundation/NSFileManager.h"

std::shared_ptr<PulseDataSenderBlockInfo> PulseDataSenderBlockInfo::initWithData(const Value::Data& data)
{
    // The size starts at 0; setData sets both size and date after a successful write.
    auto block = std::make_shared<PulseDataSenderBlockInfo>(PulseUtil::generateCFUUID(), 0, NSDate::date());
    if (block->identifier_.empty() || !block->setData(data)) {
        PulseUtil::log(2, "Failed to create PulseDataSenderBlockInfo for data size %lu", uint64_t(data.size()));
        return nullptr;
    }
    return block;
}

std::shared_ptr<PulseDataSenderBlockInfo> PulseDataSenderBlockInfo::fromPropertyList(const Value& record)
{
    const Value* identifier = record.get("identifier");
    if (!identifier || !identifier->asString() || identifier->asString()->empty()) return nullptr;
    // Identifiers name files in the agent's folder: nothing but a plain name is accepted.
    if (identifier->asString()->find('/') != std::string::npos || *identifier->asString() == ".." || *identifier->asString() == ".")
        return nullptr;
    const Value* size = record.get("dataSize");
    const Value* date = record.get("creationDate");
    // A missing size becomes 0, so the index's size-based comparisons never match it against a
    // non-empty report.
    return std::make_shared<PulseDataSenderBlockInfo>(*identifier->asString(), size ? uint64_t(size->longLongValue()) : 0,
                                                      date && date->asDate() ? *date->asDate() : NSDate{});
}

std::string PulseDataSenderBlockInfo::path() const { return PulseUtil::filePathDirectory() + "/" + identifier_; }

std::optional<Value::Data> PulseDataSenderBlockInfo::data() const { return readFile(path()); }

bool PulseDataSenderBlockInfo::setData(const Value::Data& data)
{
    if (!replaceFileAtomically(path(), data.data(), data.size())) {
        PulseUtil::log(2, "Pulse: Failed store block with id [%@]", identifier_);
        return false;
    }
    dataSize_ = data.size();
    creationDate_ = NSDate::date();
    return true;
}

bool PulseDataSenderBlockInfo::deletePersistentData() const
{
    std::error_code ec;
    // The error_code overload does not throw: a failure and a missing file both give false.
    return std::filesystem::remove(path(), ec);
}

Value PulseDataSenderBlockInfo::toPropertyList() const
{
    return Value(Value::Dictionary{{"identifier", Value(identifier_)},
                                   {"dataSize", Value(int64_t(dataSize_))},
                                   {"creationDate", Value(creationDate_)}});
}

std::string PulseDataSenderBlockInfo::description() const
{
    return NSString::format("Block [%@, %@]", identifier_, creationDate_.description());
}
