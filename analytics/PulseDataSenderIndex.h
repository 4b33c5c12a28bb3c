#pragma once
// PulseDataSenderIndex: the sender's record of its stored blocks, per data key (oldest first), and
// whether a report was ever accepted. Kept in "<files>/PulseSenderIndex.info", a keyed archive whose root
// holds "index" (data key to the list of block records) and "PulseSentReportSuccessfulKey"; every change
// is saved at once (atomically).
//
// Used on the agent's queue only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analytics/PulseDataSenderBlockInfo.h"
#include "platform/foundation/NSCoding.h"

class PulseDataSenderIndex : public NSCoding, public std::enable_shared_from_this<PulseDataSenderIndex> {
public:
    using Blocks = std::vector<std::shared_ptr<PulseDataSenderBlockInfo>>;
    static constexpr size_t kMaxStoredBlocks = 50;

    // The index in its file, or a new empty one when there is none or it cannot be read (the orphaned
    // block files stay).
    static std::shared_ptr<PulseDataSenderIndex> instantiatedIndex();
    static std::string filePath();

    PulseDataSenderIndex() = default;
    explicit PulseDataSenderIndex(NSCoder& coder);

    bool sentReportSuccessfully() const { return sentReportSuccessfully_; }
    void setSentReportSuccessfully(bool sent) { sentReportSuccessfully_ = sent; }
    const std::map<std::string, Blocks>& indexMap() const { return indexMap_; }

    void saveState();
    // Appends the block to the key's list and saves.
    void addBlockInfo(const std::shared_ptr<PulseDataSenderBlockInfo>& block, const std::string& dataKey);
    // Deletes the file of the first block of that identifier, drops its record and saves; nothing when
    // none matches.
    void removeBlockInfoWithIdentifier(const std::string& identifier, const std::string& dataKey);
    // Deletes every block of any other key (files and records); then keeps the newest 50 of this key.
    void setupForCurrentDataKey(const std::string& dataKey);
    // Beyond 50 blocks of the key, deletes the oldest (files and records), saves and answers YES.
    bool discardOutdatedBlocksForDataKey(const std::string& dataKey);
    // The key's oldest block whose file holds exactly these bytes; null when there is none.
    std::shared_ptr<PulseDataSenderBlockInfo> blockWithData(const Value::Data& data, const std::string& dataKey) const;
    // Of the key's blocks that hold the same bytes, keeps the oldest and deletes the others (files and
    // records); saves and answers YES when any went.
    bool discardRepeatedBlocksForDataKey(const std::string& dataKey);
    // A copy of the key's list; empty when there is none.
    Blocks notSentBlocksForDataKey(const std::string& dataKey) const;

    std::string classForCoder() const override { return "PulseDataSenderIndex"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    std::map<std::string, Blocks> indexMap_;
    bool sentReportSuccessfully_ = false;
};
