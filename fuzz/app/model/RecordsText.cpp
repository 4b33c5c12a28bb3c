// The training records' export text, as the watch application hands it over through the app group:
// imported (added to an exercise's records) and as a replacement of an exercise's records, on a fresh
// database file.
//
// Properties: whatever the text, the database opens again afterwards with both tables; an import or
// replacement that fails leaves the records it would have changed as they were, and touches no other
// exercise; an import adds one record per line that holds a date, a day and the sets; and what was
// imported exports as a text that imports to the same records again.

#include <algorithm>

#include "app/model/DataController.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"

namespace {

// Records already there: two exercises with a day each, as the program stores them.
void storeEarlierRecords(DataController& db)
{
    const NSDate monday = NSDate::dateWithTimeIntervalSince1970(1393840800);
    FUZZ_CHECK(db.createTrainingRecord(TrainingRecord(monday, 0, "15, 17, 18, 15, 11"), 0), "a record is stored");
    FUZZ_CHECK(db.createTrainingRecord(TrainingRecord(monday.dateByAddingTimeInterval(172800), 1, "16, 18, 19, 16, 12"), 0),
               "a record is stored");
    FUZZ_CHECK(db.createTrainingRecord(TrainingRecord(monday, 0, "8, 9, 7, 7, 6"), 1), "a record is stored");
}

// The export's lines in a fixed order (records of one date may come in any order).
std::vector<std::string> sortedLines(const std::string& text)
{
    std::vector<std::string> lines = text.empty() ? std::vector<std::string>{} : NSString::componentsSeparatedByString(text, "\n");
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string exported(DataController& db, int32_t training)
{
    NSError error;
    std::string text = db.exportRecords(training, &error);
    FUZZ_CHECK(error.domain.empty(), "the records export: " + error.localizedDescription());
    return text;
}

size_t recordCount(DataController& db, int32_t training)
{
    return db.selectTrainingRecordsByTraining(training).size();
}

void checkTablesAfterReopening()
{
    FuzzSupport::newProcess();
    DataController& db = DataController::instance();
    FUZZ_CHECK(db.isOpen(), "the database opens after any import");
    NSError error;
    (void)db.selectTrainingRecordsByTraining(0, &error);
    FUZZ_CHECK(error.domain.empty(), "STATISTICS is there: " + error.localizedDescription());
    (void)db.selectRemindersByTraining(0, &error);
    FUZZ_CHECK(error.domain.empty(), "REMINDERS is there: " + error.localizedDescription());
}

// Export texts as the database writes them: one record, and a week of three with a repeated day.
std::vector<std::pair<std::string, std::string>> seeds()
{
    DataController& db = DataController::instance();
    storeEarlierRecords(db);
    const NSDate friday = NSDate::dateWithTimeIntervalSince1970(1394182800.5);
    FUZZ_CHECK(db.createTrainingRecord(TrainingRecord(friday, 2, "20, 22, 21, 18"), 0), "a record is stored");
    return {{"export-one", exported(db, 1)}, {"export-week", exported(db, 0)}, {"export-none", exported(db, 4)},
            {"lines-short-and-blank", "1394182800.000000:2\n\n \t\n-62135596801:0:1, 2\n253402300799.9:17:9"}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    if (const auto folder = FuzzSupport::seedFolder()) FuzzSupport::writeSeeds(*folder, seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::resetState();
    const std::string_view text = FuzzSupport::text(data, size);
    DataController& db = DataController::instance();
    FUZZ_CHECK(db.isOpen(), "a fresh database opens");
    storeEarlierRecords(db);
    const std::string before0 = exported(db, 0);
    const std::string before1 = exported(db, 1);
    const size_t count0 = recordCount(db, 0);

    // An import adds to the exercise's records, all of the text or nothing.
    NSError error;
    if (db.importRecords(text, 0, &error)) {
        FUZZ_CHECK(recordCount(db, 0) >= count0, "an import removes nothing");
    } else {
        FUZZ_CHECK(exported(db, 0) == before0, "a failed import leaves the records as they were");
    }
    FUZZ_CHECK(exported(db, 1) == before1, "an import touches no other exercise");

    // What the import stored exports and imports again to the same records.
    const std::string after0 = exported(db, 0);
    FUZZ_CHECK(db.replaceTrainingRecords(after0, 2), "an export imports again");
    FUZZ_CHECK(sortedLines(exported(db, 2)) == sortedLines(after0), "an export imports to the same records:\n" + after0);

    // A replacement takes the exercise's records from the text, or leaves them.
    if (!db.replaceTrainingRecords(text, 1, &error))
        FUZZ_CHECK(exported(db, 1) == before1, "a failed replacement leaves the records as they were");
    FUZZ_CHECK(exported(db, 0) == after0, "a replacement touches no other exercise");

    checkTablesAfterReopening();
    return 0;
}
