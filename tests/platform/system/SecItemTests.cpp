#include "platform/system/SecItem.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TestSupport.h"

namespace {

class SecItemTest : public TrxTest {
protected:
    static Value::Dictionary item(const std::string& account)
    {
        return {{kSecClass, Value(kSecClassGenericPassword)},
                {kSecAttrService, Value("org.example.service")},
                {kSecAttrAccount, Value(Value::Data(account.begin(), account.end()))}};
    }
    static Value::Dictionary withValue(Value::Dictionary attributes, const std::string& value)
    {
        attributes[kSecValueData] = Value(Value::Data(value.begin(), value.end()));
        return attributes;
    }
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
    EXPECT_EQ(SecItemAdd(withValue(item("a"), "two"), nullptr), errSecDuplicateItem);
    EXPECT_EQ(read("a"), "one");
    EXPECT_EQ(SecItemUpdate(item("a"), {{kSecValueData, Value(Value::Data{'t', 'w', 'o'})}}), errSecSuccess);
    EXPECT_EQ(read("a"), "two");
    EXPECT_EQ(SecItemUpdate(item("b"), {{kSecValueData, Value(Value::Data{'x'})}}), errSecItemNotFound);

    EXPECT_EQ(SecItemAdd(withValue(item("b"), "bee"), nullptr), errSecSuccess);
    Value::Dictionary everyItem{{kSecClass, Value(kSecClassGenericPassword)}, {kSecAttrService, Value("org.example.service")},
                                {kSecMatchLimit, Value(kSecMatchLimitAll)}, {kSecReturnData, Value(true)}};
    Value all;
    ASSERT_EQ(SecItemCopyMatching(everyItem, &all), errSecSuccess);
    EXPECT_EQ(all.count(), 2u);

    EXPECT_EQ(SecItemDelete(item("a")), errSecSuccess);
    EXPECT_EQ(SecItemDelete(item("a")), errSecItemNotFound);
    EXPECT_EQ(read("a"), std::nullopt);
    EXPECT_EQ(read("b"), "bee");
    EXPECT_EQ(SecItemAdd({{kSecAttrService, Value("no class")}}, nullptr), errSecParam);
}

TEST_F(SecItemTest, ItemsLiveInAPrivateFileThatADamagedCopyDoesNotBreak)
{
    ASSERT_EQ(SecItemAdd(withValue(item("a"), "secret"), nullptr), errSecSuccess);
    struct stat folder{}, file{};
    ASSERT_EQ(stat((dataFolder() / "Keychains").c_str(), &folder), 0);
    ASSERT_EQ(stat((dataFolder() / "Keychains" / "keychain.plist").c_str(), &file), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0777, 0600u);

    std::ofstream(dataFolder() / "Keychains" / "keychain.plist", std::ios::trunc) << "not a property list";
    EXPECT_EQ(read("a"), std::nullopt);
    EXPECT_EQ(SecItemAdd(withValue(item("a"), "again"), nullptr), errSecSuccess);
    EXPECT_EQ(read("a"), "again");
}

}  // namespace
