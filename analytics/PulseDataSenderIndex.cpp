/*
 * Maps each data key to its list of block records, oldest first, and archives that map with the
 * sent-once flag to one file. Each change to the map is followed by saveState, and block files are
 * deleted together with their records. instantiatedIndex falls back to an empty index when the
 * archive cannot be read. discardOutdatedBlocksForDataKey relies on the oldest-first order to drop
 * the oldest blocks.
 */
#include "analytics/PulseDataSenderIndex.h"

#include <algorithm>

#include "analytics/PulseUtil.h"
#include "platform/foundation/NSCoder.h"

namespace {

// The class is registered under this name so that archives of it can be decoded.
const NSCodingRegistrar<PulseDataSenderIndex> registrarOfPulseDataSenderIndex("PulseDataSenderIndex");

}  // namespace

std::string PulseDataSenderIndex::filePath() { return PulseUtil::filePathDirectory() + "/PulseSenderIndex.info"; }

std::shared_ptr<PulseDataSenderIndex> PulseDataSenderIndex::instantiatedIndex()
{
    auto index = PulseUtil::safeUnarchiveObjectOfClassWithFile<PulseDataSenderIndex>(filePath());
    return index ? index : std::make_shared<PulseDataSenderIndex>();
}

PulseDataSenderIndex::PulseDataSenderIndex(NSCoder& coder)
{
    sentReportSuccessfully_ = coder.decodeBoolForKey("PulseSentReportSuccessfulKey");
    const Value index = coder.decodePropertyListForKey("index");
    if (!index.asDictionary()) return;
    for (const auto& [dataKey, records] : *index.asDictionary()) {
        // The key's entry is created even when its records are not an array, which leaves an empty
        // list.
        Blocks& blocks = indexMap_[dataKey];
        if (!records.asArray()) continue;
        for (const Value& record : *records.asArray()) {
            // Records without a usable identifier are skipped.
            if (auto block = PulseDataSenderBlockInfo::fromPropertyList(record)) blocks.push_back(std::move(block));
        }
    }
}

void PulseDataSenderIndex::encodeWithCoder(NSCoder& coder) const
{
    Value::Dictionary index;
    for (const auto& [dataKey, blocks] : indexMap_) {
        Value::Array records;
        for (const auto& block : blocks) records.push_back(block->toPropertyList());
        index[dataKey] = Value(std::move(records));
    }
    coder.encodePropertyList(Value(std::move(index)), "index");
    coder.encodeBool(sentReportSuccessfully_, "PulseSentReportSuccessfulKey");
}

void PulseDataSenderIndex::saveState()
{
    // shared_from_this needs the index to be owned by a shared_ptr.
    if (!PulseUtil::archiveRootObjectToFile(shared_from_this(), filePath())) PulseUtil::log(2, "Pulse: the sender's index was not saved");
}

void PulseDataSenderIndex::addBlockInfo(const std::shared_ptr<PulseDataSenderBlockInfo>& block, const std::string& dataKey)
{
    if (!block || dataKey.empty()) return;
    indexMap_[dataKey].push_back(block);
    saveState();
}

void PulseDataSenderIndex::removeBlockInfoWithIdentifier(const std::string& identifier, const std::string& dataKey)
{
    auto list = indexMap_.find(dataKey);
    if (list == indexMap_.end()) return;
    Blocks& blocks = list->second;
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        if ((*it)->identifier() != identifier) continue;
        (*it)->deletePersistentData();
        blocks.erase(it);
        saveState();
        return;
    }
}

void PulseDataSenderIndex::setupForCurrentDataKey(const std::string& dataKey)
{
    if (dataKey.empty()) return;
    bool removed = false;
    for (auto it = indexMap_.begin(); it != indexMap_.end();) {
        if (it->first == dataKey) {
            ++it;
            continue;
        }
        for (const auto& block : it->second) block->deletePersistentData();
        it = indexMap_.erase(it);
        removed = true;
    }
    // discardOutdatedBlocksForDataKey saves when it trims, so saveState runs here only when it did
    // not.
    if (removed && !discardOutdatedBlocksForDataKey(dataKey)) saveState();
}

bool PulseDataSenderIndex::discardOutdatedBlocksForDataKey(const std::string& dataKey)
{
    auto list = indexMap_.find(dataKey);
    // For example, with kMaxStoredBlocks blocks plus 3, the excess is 3, and the first three, the
    // oldest, are deleted.
    if (dataKey.empty() || list == indexMap_.end() || list->second.size() <= kMaxStoredBlocks) return false;
    Blocks& blocks = list->second;
    const size_t excess = blocks.size() - kMaxStoredBlocks;
    for (size_t i = 0; i < excess; ++i) blocks[i]->deletePersistentData();
    blocks.erase(blocks.begin(), blocks.begin() + std::ptrdiff_t(excess));
    saveState();
    return true;
}

std::shared_ptr<PulseDataSenderBlockInfo> PulseDataSenderIndex::blockWithData(const Value::Data& data, const std::string& dataKey) const
{
    auto list = indexMap_.find(dataKey);
    if (list == indexMap_.end()) return nullptr;
    for (const auto& block : list->second) {
        // Only a file of the same size is read.
        if (block->dataSize() != data.size()) continue;
        // A missing file never counts as a match.
        if (auto stored = block->data(); stored && *stored == data) return block;
    }
    return nullptr;
}

bool PulseDataSenderIndex::discardRepeatedBlocksForDataKey(const std::string& dataKey)
{
    auto list = indexMap_.find(dataKey);
    if (list == indexMap_.end()) return false;
    Blocks& blocks = list->second;
    // Only files that share their size with another are read, each once.
    std::map<uint64_t, int> sizes;
    // Sizes are counted first, so a block whose size is unique is never read from disk.
    for (const auto& block : blocks) ++sizes[block->dataSize()];
    std::multimap<uint64_t, Value::Data> kept;
    bool removed = false;
    for (auto it = blocks.begin(); it != blocks.end();) {
        const uint64_t size = (*it)->dataSize();
        // A file that cannot be read is kept as it is.
        std::optional<Value::Data> bytes = sizes[size] > 1 ? (*it)->data() : std::nullopt;
        if (!bytes) {
            ++it;
            continue;
        }
        const auto [from, to] = kept.equal_range(size);
        // The first block with given bytes is kept and later copies are deleted, so the oldest
        // identifier survives.
        if (std::any_of(from, to, [&](const auto& entry) { return entry.second == *bytes; })) {
            (*it)->deletePersistentData();
            it = blocks.erase(it);
            removed = true;
            continue;
        }
        kept.emplace(size, std::move(*bytes));
        ++it;
    }
    if (removed) saveState();
    return removed;
}

PulseDataSenderIndex::Blocks PulseDataSenderIndex::notSentBlocksForDataKey(const std::string& dataKey) const
{
    auto list = indexMap_.find(dataKey);
    // A copy is returned, so sends that change the index do not disturb the caller's loop.
    return list == indexMap_.end() ? Blocks{} : list->second;
}
