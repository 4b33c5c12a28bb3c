/*
 * Exercises SecItemAdd, SecItemUpdate, SecItemCopyMatching and SecItemDelete, which keep
 * generic-password items in a property-list file in the data folder's Keychains folder. In these
 * tests an item is identified by its class, service and account, and the read helper asks for one
 * item's data, turning any failure into an empty optional. Other tests check the file's
 * permissions and recovery from a damaged file. They also check WriteGathering, under which a
 * thread's changes are held in memory, seen by readers, and written once when the step ends, or
 * with the next change if that write fails.
 */
#include "platform/system/SecItem.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/WriteGathering.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class SecItemTest : public TrxTest {
protected:
    static Value::Dictionary item(const std::string& account)
    {
        // The account is stored as data, not as a string, so queries must build it the same way to
        // match.
        return {{kSecClass, Value(kSecClassGenericPassword)},
                {kSecAttrService, Value("org.example.service")},
                {kSecAttrAccount, Value(Value::Data(account.begin(), account.end()))}};
    }
    // The attributes are taken by value, so the caller's dictionary is left untouched.
    static Value::Dictionary withValue(Value::Dictionary attributes, const std::string& value)
    {
        attributes[kSecValueData] = Value(Value::Data(value.begin(), value.end()));
        return attributes;
    }
    // A non-success status, such as before any add or after a delete, and a result that is not
    // data both come back as nullopt.
    static std::optional<std::string> read(const std::string& account)
    {
        Value::Dictionary query = item(account);
        query[kSecReturnData] = Value(true);
        Value result;
        if (SecItemCopyMatching(query, &result) != errSecSuccess || !result.asData()) return std::nullopt;
        return std::string(result.asData()->begin(), result.asData()->end());
    }
};

TEST_F(SecItemTest, AddDuplicateUpdateQueryAndDeleteAnswerThePlatformsStatuses)
{
    EXPECT_EQ(read("a"), std::nullopt);
    EXPECT_EQ(SecItemAdd(withValue(item("a"), "one"), nullptr), errSecSuccess);
    // A second add with the same class, service and account reports a duplicate and keeps the
    // first value, "one".
    EXPECT_EQ(SecItemAdd(withValue(item("a"), "two"), nullptr), errSecDuplicateItem);
    EXPECT_EQ(read("a"), "one");
    EXPECT_EQ(SecItemUpdate(item("a"), {{kSecValueData, Value(Value::Data{'t', 'w', 'o'})}}), errSecSuccess);
    EXPECT_EQ(read("a"), "two");
    EXPECT_EQ(SecItemUpdate(item("b"), {{kSecValueData, Value(Value::Data{'x'})}}), errSecItemNotFound);

    EXPECT_EQ(SecItemAdd(withValue(item("b"), "bee"), nullptr), errSecSuccess);
    // Leaving out the account makes the query match both items, and kSecMatchLimitAll returns all
    // of them rather than the first.
    Value::Dictionary everyItem{{kSecClass, Value(kSecClassGenericPassword)}, {kSecAttrService, Value("org.example.service")},
                                {kSecMatchLimit, Value(kSecMatchLimitAll)}, {kSecReturnData, Value(true)}};
    Value all;
    ASSERT_EQ(SecItemCopyMatching(everyItem, &all), errSecSuccess);
    EXPECT_EQ(all.count(), 2u);

    EXPECT_EQ(SecItemDelete(item("a")), errSecSuccess);
    EXPECT_EQ(SecItemDelete(item("a")), errSecItemNotFound);
    EXPECT_EQ(read("a"), std::nullopt);
    EXPECT_EQ(read("b"), "bee");
    // Without kSecClass the add is rejected as a bad parameter.
    EXPECT_EQ(SecItemAdd({{kSecAttrService, Value("no class")}}, nullptr), errSecParam);
}

TEST_F(SecItemTest, ItemsLiveInAPrivateFileThatADamagedCopyDoesNotBreak)
{
    ASSERT_EQ(SecItemAdd(withValue(item("a"), "secret"), nullptr), errSecSuccess);
    struct stat folder{}, file{};
    ASSERT_EQ(stat((dataFolder() / "Keychains").c_str(), &folder), 0);
    ASSERT_EQ(stat((dataFolder() / "Keychains" / "keychain.plist").c_str(), &file), 0);
    // Only the owner may read the folder and the file: 0700 and 0600.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);

    // The damaged file is expected to read as an empty keychain rather than an error, and the next
    // add writes a valid file over it.
    std::ofstream(dataFolder() / "Keychains" / "keychain.plist", std::ios::trunc) << "not a property list";
    EXPECT_EQ(read("a"), std::nullopt);
    EXPECT_EQ(SecItemAdd(withValue(item("a"), "again"), nullptr), errSecSuccess);
    EXPECT_EQ(read("a"), "again");
}

TEST_F(SecItemTest, ChangesOfAGatheredStepAreReadBackAndWrittenOnceAtItsEnd)
{
    const auto file = dataFolder() / "Keychains" / "keychain.plist";
    {
        // While this step lasts, the add, the update and the duplicate check all see the items
        // that are waiting, as does a reader on another thread.
        WriteGathering step;
        ASSERT_EQ(SecItemAdd(withValue(item("key"), "K1"), nullptr), errSecSuccess);
        ASSERT_EQ(SecItemAdd(withValue(item("timestamp"), "T1"), nullptr), errSecSuccess);
        ASSERT_EQ(SecItemUpdate(item("key"), {{kSecValueData, Value(Value::Data{'K', '2'})}}), errSecSuccess);
        EXPECT_EQ(SecItemAdd(withValue(item("key"), "K3"), nullptr), errSecDuplicateItem) << "the waiting item counts";
        EXPECT_EQ(read("key"), "K2");
        std::optional<std::string> seenElsewhere;
        std::thread([&] { seenElsewhere = read("timestamp"); }).join();
        EXPECT_EQ(seenElsewhere, "T1") << "another thread of the process reads what waits";
        EXPECT_FALSE(fs::exists(file)) << "nothing is written while the step lasts";
    }
    // Once the step ends, the file holds both items in one array, with the updated key.
    const auto stored = PropertyList::fromFile(file);
    ASSERT_TRUE(stored && stored->asArray());
    EXPECT_EQ(stored->count(), 2u);
    EXPECT_EQ(read("key"), "K2");

    // The main thread's step stays open while the other thread's step ends, yet the file already
    // shows the delete, leaving one item.
    WriteGathering mainThreadsStep;
    std::thread([&] {
        WriteGathering otherThreadsStep;
        ASSERT_EQ(SecItemDelete(item("key")), errSecSuccess);
    }).join();
    const auto afterOtherStep = PropertyList::fromFile(file);
    ASSERT_TRUE(afterOtherStep);
    EXPECT_EQ(afterOtherStep->count(), 1u) << "another thread's step ends on its own, whatever this thread gathers";
}

// A step whose write at its end fails keeps its changes in memory, read back as before; the next change
// writes them with its own.
TEST_F(SecItemTest, ChangesWhoseGatheredWriteFailedWaitForTheNextWrite)
{
    const auto folder = dataFolder() / "Keychains";
    // A plain file where the folder belongs makes the gathered write fail.
    std::ofstream(folder) << "a file where the keychain's folder belongs";
    {
        WriteGathering step;
        ASSERT_EQ(SecItemAdd(withValue(item("key"), "K1"), nullptr), errSecSuccess);
    }
    EXPECT_EQ(read("key"), "K1") << "kept in memory";
    EXPECT_EQ(SecItemAdd(withValue(item("key"), "K2"), nullptr), errSecDuplicateItem) << "kept in memory";

    // With the obstacle gone, the next ungathered add writes the kept item together with its own,
    // giving two.
    fs::remove(folder);
    ASSERT_EQ(SecItemAdd(withValue(item("timestamp"), "T1"), nullptr), errSecSuccess);
    const auto stored = PropertyList::fromFile(folder / "keychain.plist");
    ASSERT_TRUE(stored && stored->asArray());
    EXPECT_EQ(stored->count(), 2u) << "the kept item is written with the next change";
    EXPECT_EQ(read("key"), "K1");
}

}  // namespace
