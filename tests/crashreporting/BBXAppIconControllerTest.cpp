/*
 * Tests the app icon controller, which reads icon file names from the bundle's Info.plist and
 * falls back to default names when none are listed. It adds alternate names for entries without an
 * extension and picks the largest readable PNG in the bundle folder within a surface-area limit.
 * Each case rebuilds the bundle folder, the environment and debug mode from scratch, then checks
 * logged lines through a LogCapture. Other tests check the icon's hash over the stored file, its
 * re-encoded data, and that a found icon is kept while a failed search is retried. The last test
 * checks the alternate-name rules.
 */
#include "crashreporting/BBXAppIconController.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crashreporting/BBXDebugMode.h"
#include "crashreporting/BBXIdentity.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/PNGEncoder.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

namespace {

// A square PNG of `pixels` x `pixels` in one colour, written by the graphics stand-in's encoder.
void writeSquarePNG(const std::filesystem::path& path, int pixels, uint32_t colour = 0x3366cc)
{
    // Each pixel is one uint32_t, so a row is pixels * 4 bytes; that is the stride passed to the
    // encoder.
    const std::vector<uint32_t> rows(size_t(pixels) * size_t(pixels), colour);
    ASSERT_TRUE(PNGEncoder::writeRGB(path, reinterpret_cast<const uint8_t*>(rows.data()), pixels, pixels, size_t(pixels) * 4));
}

// Hex SHA-1 of the raw bytes, compared with the icon's dataHash.
std::string sha1Of(const Value::Data& bytes) { return BBXSHA1HexString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())); }

class BBXAppIconControllerTest : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        bundle = dataFolder() / "icon-bundle";
        std::filesystem::create_directories(bundle);
        Environment::setBundleFolder(bundle);
        // Capture starts before the test body, and TearDown destroys it before the base teardown
        // runs.
        lines.emplace();
        BBXSetDebugModeEnabled(true);
    }

    void TearDown() override
    {
        lines.reset();
        TrxTest::TearDown();
    }

    // The bundle's information property list from now on (the main bundle reads it once per process).
    void writeInfo(const Value::Dictionary& info) { ASSERT_TRUE(PropertyList::write(Value(info), bundle / "Info.plist", PropertyList::Format::XML)); }

    bool logged(const std::string& line) const { return lines->count(line) > 0; }

    std::filesystem::path bundle;
    std::optional<LogCapture> lines;   // the crash kit's workers log too
};

Value names(std::vector<std::string> list)
{
    Value::Array array;
    for (auto& name : list) array.push_back(Value(name));
    return Value(array);
}

// Builds a CFBundleIcons-style value; UIPrerenderedIcon is added only when given, so cases can
// test the flag being absent, text or of another type.
Value iconsDictionary(std::vector<std::string> files, std::optional<Value> prerendered)
{
    Value::Dictionary primary{{"CFBundleIconFiles", names(std::move(files))}};
    if (prerendered) primary["UIPrerenderedIcon"] = *prerendered;
    return Value(Value::Dictionary{{"CFBundlePrimaryIcon", Value(primary)}});
}

TEST_F(BBXAppIconControllerTest, TheLargestIconWithinTheLimitIsFoundWhereTheBundleSays)
{
    struct File {
        const char* name;
        int pixels;   // 0: not an image
    };
    struct Case {
        const char* name;
        Value::Dictionary info;
        std::vector<File> files;
        int expectedPixels;   // 0: no icon
        bool prerendered;
        const char* line;
    };
    // These are found through the default names. 180 px is over the limit, while 144 px is
    // accepted (144×144 = 20736 fits, but 152×153 = 23256 does not, as a later test shows).
    const std::vector<File> defaultNames{{"Icon.png", 57}, {"Icon@2x.png", 114}, {"Icon-72@2x.png", 144}};
    std::vector<File> withLarger = defaultNames;
    withLarger.push_back({"Icon-Small-50@2x.png", 180});
    // An extensionless name such as AppIcon60x60 finds its @2x alternate at 120 px, and a listed
    // name replaces the defaults, so Icon-72@2x is not chosen. A malformed tablet dictionary falls
    // back to the phone one, whose ~ipad alternates are found. Prerendered "YES" counts as true
    // and an array as false. A malformed primary icon or top-level list falls back to the default
    // names, but a malformed list inside the primary icon leaves nothing to find.
    const Case cases[] = {
        {"default names", {}, defaultNames, 144, false, nullptr},
        {"a larger image stays out", {}, withLarger, 144, false, nullptr},
        {"only an image above the limit", {}, {{"Icon@2x.png", 180}}, 0, false, "[Blackbox] Unable to locate application icon"},
        {"an unreadable image is skipped", {}, {{"Icon.png", 57}, {"Icon-72@2x.png", 0}}, 57, false, nullptr},
        {"file list without extension",
         {{"CFBundleIconFiles", names({"AppIcon60x60"})}},
         {{"AppIcon60x60.png", 60}, {"AppIcon60x60@2x.png", 120}, {"Icon-72@2x.png", 144}},
         120,
         false,
         nullptr},
        {"tablet dictionary malformed, phone dictionary prerendered",
         {{"CFBundleIcons~ipad", Value("AppIcon76x76")}, {"CFBundleIcons", iconsDictionary({"AppIcon76x76"}, Value(true))}},
         {{"AppIcon76x76~ipad.png", 76}, {"AppIcon76x76@2x~ipad.png", 152}},
         152,
         true,
         "[Blackbox] Info.plist field CFBundleIcons~ipad appears malformed"},
        {"prerendered as text", {{"CFBundleIcons", iconsDictionary({"AppIcon40x40"}, Value("YES"))}}, {{"AppIcon40x40@2x.png", 80}}, 80, true, nullptr},
        {"prerendered of another type", {{"CFBundleIcons", iconsDictionary({"A"}, Value(Value::Array{}))}}, {{"A.png", 40}}, 40, false, nullptr},
        {"primary icon malformed, default names used",
         {{"CFBundleIcons", Value(Value::Dictionary{{"CFBundlePrimaryIcon", Value("AppIcon")}})}},
         {{"Icon.png", 57}},
         57,
         false,
         "[Blackbox] Info.plist field CFBundlePrimaryIcon appears malformed"},
        {"primary icon's file list malformed",
         {{"CFBundleIcons", Value(Value::Dictionary{{"CFBundlePrimaryIcon", Value(Value::Dictionary{{"CFBundleIconFiles", Value("A")}})}})}},
         {},
         0,
         false,
         "[Blackbox] Info.plist field CFBundleIconFiles appears malformed"},
        {"top-level file list malformed", {{"CFBundleIconFiles", Value("Icon")}}, {{"Icon.png", 57}}, 57, false,
         "[Blackbox] Info.plist field CFBundleIconFiles appears malformed"},
        {"single file with upper-case extension", {{"CFBundleIconFile", Value("Custom.PNG")}}, {{"Custom.PNG", 72}, {"Icon.png", 57}}, 72, false, nullptr},
        {"nothing anywhere", {}, {}, 0, false, "[Blackbox] Unable to locate application icon"},
    };
    for (const Case& c : cases) {
        // Everything is reset per case so that each case's Info.plist is read fresh.
        Environment::resetAll();
        BBXSetDebugModeEnabled(true);
        lines->clear();
        std::filesystem::remove_all(bundle);
        std::filesystem::create_directories(bundle);
        Environment::setBundleFolder(bundle);
        writeInfo(c.info);
        for (const File& file : c.files) {
            // A zero size writes a text file under an image name, which must be skipped as
            // unreadable.
            if (file.pixels) writeSquarePNG(bundle / file.name, file.pixels);
            else std::ofstream(bundle / file.name) << "not an image";
        }
        BBXAppIconController controller;
        const std::shared_ptr<BBXIcon> icon = controller.applicationIcon();
        if (c.expectedPixels == 0) {
            EXPECT_FALSE(icon) << "case " << c.name;
        } else {
            ASSERT_TRUE(icon) << "case " << c.name;
            // Size equals the pixel count even for @2x files.
            EXPECT_EQ(icon->size(), (CGSize{double(c.expectedPixels), double(c.expectedPixels)})) << "case " << c.name;
            EXPECT_EQ(icon->prerendered(), c.prerendered) << "case " << c.name;
        }
        if (c.line) {
            EXPECT_TRUE(logged(c.line)) << "case " << c.name;
        }
    }
}

TEST_F(BBXAppIconControllerTest, TheHashIsTakenOverTheFileAsStoredAndTheDataIsARenderedPNG)
{
    writeInfo({});
    writeSquarePNG(bundle / "Icon-72@2x.png", 144, 0x20a050);
    BBXAppIconController controller;
    const std::shared_ptr<BBXIcon> icon = controller.applicationIcon();
    ASSERT_TRUE(icon);
    const Value::Data file = *readFile(bundle / "Icon-72@2x.png");
    // The hash is over the file as stored, and a 40-character hex string is a SHA-1. The data is
    // encoded again, so its bytes and its hash both differ from the file's.
    EXPECT_EQ(icon->dataHash(), sha1Of(file));
    EXPECT_EQ(icon->dataHash().size(), 40u);
    EXPECT_NE(icon->data(), file) << "the data is encoded again";
    EXPECT_NE(icon->dataHash(), sha1Of(icon->data()));
    const std::shared_ptr<UIImage> decoded = UIImage::imageWithData(icon->data());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(CGImageGetWidth(decoded->CGImage()), 144u);
    const CGPixel pixel = CGImageGetPixel(decoded->CGImage(), 70, 70);
    // The middle pixel keeps the green channel of colour 0x20a050, showing the re-encoded data
    // holds the same image.
    EXPECT_EQ(pixel.g, 0xa0);

    // Made from bytes, the hash is theirs; made without the flag, it is prerendered.
    const BBXIcon fromData(file, CGSize{144, 144});
    EXPECT_EQ(fromData.dataHash(), sha1Of(file));
    EXPECT_TRUE(fromData.prerendered());
    EXPECT_TRUE(fromData.isWithinMaxSurfaceArea());
    // The comparison is strict: 144×144 is larger than 143×144 but not larger than itself.
    EXPECT_TRUE(fromData.largerThanSize({143, 144}));
    EXPECT_FALSE(fromData.largerThanSize({144, 144}));
    EXPECT_FALSE(BBXIcon(file, CGSize{152, 153}).isWithinMaxSurfaceArea());
    // A path with no file yields no icon.
    EXPECT_FALSE(BBXIcon::iconWithPNGImageAtPath(bundle / "missing.png", {1, 1}, false));
}

TEST_F(BBXAppIconControllerTest, AFoundIconIsKeptAndAFailedSearchIsRepeated)
{
    writeInfo({});
    BBXAppIconController controller;
    // The first search fails with no icon present; the next call searches again and finds the
    // newly written Icon.png.
    EXPECT_FALSE(controller.applicationIcon());
    writeSquarePNG(bundle / "Icon.png", 57);
    const std::shared_ptr<BBXIcon> found = controller.applicationIcon();
    ASSERT_TRUE(found);
    std::filesystem::remove(bundle / "Icon.png");
    writeSquarePNG(bundle / "Icon@2x.png", 114);
    // The found icon is kept even after its file is deleted, while fetchApplicationIcon searches
    // anew and finds the 114 px @2x file.
    EXPECT_EQ(controller.applicationIcon(), found);
    EXPECT_EQ(controller.fetchApplicationIcon()->size().width, 114);
}

TEST_F(BBXAppIconControllerTest, NamesWithoutExtensionGetTheirAlternates)
{
    const std::set<std::string> names =
        BBXAppIconController::iconNameSetWithAlternateNamesAddedToIconNameSet({"AppIcon60x60", "Icon.png", "Other.Png"});
    // Only names without a .png extension gain @2x, ~ipad and @2x~ipad forms; the extension check
    // ignores case, so Other.Png is left as it is.
    EXPECT_EQ(names, (std::set<std::string>{"AppIcon60x60", "AppIcon60x60@2x", "AppIcon60x60~ipad", "AppIcon60x60@2x~ipad", "Icon.png", "Other.Png"}));
    // The extension must be exactly .png at the end, so "pngx" does not count, and a bare "png"
    // without a dot does not either.
    EXPECT_FALSE(BBXAppIconController::isIconImageFileNameExtensionPresentInName("Icon.pngx"));
    EXPECT_FALSE(BBXAppIconController::isIconImageFileNameExtensionPresentInName("png"));
}

}  // namespace
