#pragma once
// TrainingRecord: one finished (or partly finished) training day as stored in the database.

#include <cstdint>
#include <string>

#include "platform/foundation/NSDate.h"

class TrainingRecord {
public:
    TrainingRecord() = default;
    TrainingRecord(NSDate date, int32_t day, std::string sets) : date_(date), day_(day), sets_(std::move(sets)) {}

    // The row's ID; set when read from the database, 0 for a new record.
    int32_t recordID() const { return recordID_; }
    void setRecordID(int32_t recordID) { recordID_ = recordID; }
    // When the day was stored. The database keeps whole seconds.
    NSDate date() const { return date_; }
    void setDate(NSDate date) { date_ = date; }
    // The day index trained (0-17).
    int32_t day() const { return day_; }
    void setDay(int32_t day) { day_ = day; }
    // Repetitions of each set done, numbers joined by ", ".
    const std::string& sets() const { return sets_; }
    void setSets(std::string sets) { sets_ = std::move(sets); }

    friend bool operator==(const TrainingRecord&, const TrainingRecord&) = default;

private:
    int32_t recordID_ { 0 };
    NSDate date_;
    int32_t day_ { 0 };
    std::string sets_;
};
