/*
 * Tests the lookup that maps a program counter to the Objective-C method containing it. Each test
 * builds a synthetic Mach-O image, laying out its metadata with ModernMetadata or by hand for the
 * legacy module layout. It loads the image through ObjCImage and calls pulsecrash_objc_find_method
 * with keepMethod as the callback. keepMethod copies each reported field into a FoundMethod and
 * counts calls, so a test can check the result code and also whether the callback ran once or not
 * at all. Other tests pass the same image and cache to pulsecrash_find_symbol to check how method
 * names compete with symbol-table entries and how long names are cut.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/crashcapture/PulseCrashObjC.h"
#include "analytics/crashcapture/PulseCrashSymbolFinder.h"
#include "platform/kernel/MachCPU.h"
#include "tests/support/MachOFixtureBuilder.h"
#include "tests/support/ObjCMetadataBuilder.h"

namespace {

// Holds the last report passed to keepMethod. calls is kept apart from the fields because each
// report overwrites them; it shows a failed lookup reported nothing and a successful one reported
// exactly once.
struct FoundMethod {
    int calls = 0;
    bool isClassMethod = false;
    std::string className;
    std::string methodName;
    uint64_t imp = 0;
};

// Builds the string from the reported length rather than a terminator. If either the length or the
// bytes cannot be read, the placeholder text makes the name comparison fail visibly instead of
// reading a null pointer.
std::string text(pulsecrash_remote_string* string)
{
    size_t length = 0;
    const char* bytes = nullptr;
    if (pulsecrash_remote_string_length(string, &length) != PULSECRASH_ESUCCESS || pulsecrash_remote_string_bytes(string, &bytes) != PULSECRASH_ESUCCESS)
        return "<unreadable>";
    return std::string(bytes, length);
}

// Matches the callback shape of pulsecrash_objc_find_method; context must point at a FoundMethod,
// and each call replaces the previous report.
void keepMethod(bool isClassMethod, pulsecrash_remote_string* className, pulsecrash_remote_string* methodName, uint64_t imp, void* context)
{
    auto* found = static_cast<FoundMethod*>(context);
    ++found->calls;
    found->isClassMethod = isClassMethod;
    found->className = text(className);
    found->methodName = text(methodName);
    found->imp = imp;
}

// Looks a pc (as an offset in __text) up in a fresh image of the metadata.
struct Lookup {
    pulsecrash_async_error result;
    FoundMethod found;
};

// Owns the built fixture together with the image and cache read from it. fixture_ is declared
// first, so it is constructed before the image reads it and destroyed after both are freed. The
// destructor frees the cache before the image, the reverse of set-up.
class ObjCImage {
public:
    // The init results are checked with EXPECT rather than ASSERT because gtest's ASSERT cannot
    // return from a constructor; a failed init still lets later lookups run and fail visibly.
    explicit ObjCImage(const MachOFixtureBuilder& builder) : fixture_(builder.build(0x40000))
    {
        EXPECT_EQ(pulsecrash_macho_image_init(&image_, fixture_.task(), "objc", fixture_.headerAddress()), PULSECRASH_ESUCCESS);
        EXPECT_EQ(pulsecrash_objc_cache_init(&cache_), PULSECRASH_ESUCCESS);
    }
    ~ObjCImage()
    {
        pulsecrash_objc_cache_free(&cache_);
        pulsecrash_macho_image_free(&image_);
    }

    // Turns a section offset into that point's address in the image, so cases can write pcs as
    // small offsets such as 0x13f. Each call starts from a fresh Lookup with calls at zero.
    Lookup find(int textSection, uint64_t offset)
    {
        Lookup lookup;
        lookup.result = pulsecrash_objc_find_method(&image_, &cache_, fixture_.sectionAddress(textSection, offset), keepMethod, &lookup.found);
        return lookup;
    }
    uint64_t address(int section, uint64_t offset) const { return fixture_.sectionAddress(section, offset); }
    pulsecrash_macho_image* image() { return &image_; }
    pulsecrash_objc_cache* cache() { return &cache_; }

private:
    MachOFixture fixture_;
    pulsecrash_macho_image image_;
    pulsecrash_objc_cache cache_;
};

struct LayoutVariant {
    const char* name;
    bool is64;
    bool swapped;
};

// The first test runs its whole body once per entry, so both pointer widths and both byte orders
// are exercised.
const LayoutVariant kLayouts[] = {{"64-bit", true, false}, {"32-bit swapped", false, true}};

TEST(ObjCMetadata, MethodsOfClassesMetaclassesAndCategoriesAreFound)
{
    for (const LayoutVariant& variant : kLayouts) {
        // A fresh metadata and image for each variant, so the cache checks at the end of the pass
        // cover only that pass.
        ModernMetadata metadata(variant.is64, variant.swapped);
        const uint64_t workout = metadata.addClass("Workout", {{"start", 0x100}, {"stop", 0x140}}, {{"sharedWorkout", 0x180}});
        // The false argument is what keeps Lazy out of the results: its method at 0x1c0 never
        // appears in the expected answers below.
        metadata.addClass("Lazy", {{"neverRealized", 0x1c0}}, {}, false);
        metadata.addCategory(workout, {{"pause", 0x200}}, {{"defaultLength", 0x240}});
        ObjCImage image(metadata.builder);

        struct Case {
            const char* name;
            uint64_t pc;
            pulsecrash_async_error result;
            bool isClassMethod;
            const char* methodName;
            uint64_t imp;
        };
        // Each pc maps to the highest implementation at or below it. 0x13f is still start at 0x100
        // because stop begins at 0x140. 0x1d0 skips Lazy's 0x1c0 and lands on sharedWorkout at
        // 0x180. 0x300 falls to defaultLength at 0x240, the highest of all, so there is no upper
        // limit on the distance. 0xff is below every implementation and finds nothing.
        const Case cases[] = {
            {"an instance method at its start", 0x100, PULSECRASH_ESUCCESS, false, "start", 0x100},
            {"inside an instance method", 0x13f, PULSECRASH_ESUCCESS, false, "start", 0x100},
            {"a class method", 0x190, PULSECRASH_ESUCCESS, true, "sharedWorkout", 0x180},
            {"a class not realized yet is skipped", 0x1d0, PULSECRASH_ESUCCESS, true, "sharedWorkout", 0x180},
            {"a category's instance method", 0x210, PULSECRASH_ESUCCESS, false, "pause", 0x200},
            {"a category's class method", 0x300, PULSECRASH_ESUCCESS, true, "defaultLength", 0x240},
            {"below the lowest implementation", 0xff, PULSECRASH_ENOTFOUND, false, "", 0},
        };
        for (const Case& c : cases) {
            const Lookup lookup = image.find(metadata.text, c.pc);
            EXPECT_EQ(lookup.result, c.result) << "case " << c.name << ", " << variant.name;
            // A failed lookup must not have called back at all, so calls is the only thing checked
            // for it.
            if (c.result != PULSECRASH_ESUCCESS) {
                EXPECT_EQ(lookup.found.calls, 0) << "case " << c.name;
                continue;
            }
            EXPECT_EQ(lookup.found.calls, 1) << "case " << c.name;
            // Category methods also report Workout, the class the category extends.
            EXPECT_EQ(lookup.found.className, "Workout") << "case " << c.name << ", " << variant.name;
            EXPECT_EQ(lookup.found.methodName, c.methodName) << "case " << c.name << ", " << variant.name;
            EXPECT_EQ(lookup.found.isClassMethod, c.isClassMethod) << "case " << c.name;
            // The reported imp is an address in the image, so the expected offset is converted the
            // same way as the pc.
            EXPECT_EQ(lookup.found.imp, image.address(metadata.text, c.imp)) << "case " << c.name;
        }
        // The lookups must have loaded the modern-runtime information, and the class cache size is
        // expected to be 1024 in both layouts.
        EXPECT_TRUE(image.cache()->gotObjC2Info);
        EXPECT_EQ(image.cache()->classCacheSize, 1024u);
    }
}

// The instance method, class method and category method all start at 0x100. The expected answer is
// the class's instance method, so among equal addresses the first one met is kept and later ones
// do not replace it.
TEST(ObjCMetadata, TwoMethodsAtOneAddressReportTheFirstMet)
{
    ModernMetadata metadata(true, false);
    const uint64_t first = metadata.addClass("First", {{"shared", 0x100}}, {{"sharedClass", 0x100}});
    metadata.addCategory(first, {{"categoryShared", 0x100}}, {});
    ObjCImage image(metadata.builder);
    const Lookup lookup = image.find(metadata.text, 0x120);
    ASSERT_EQ(lookup.result, PULSECRASH_ESUCCESS);
    EXPECT_EQ(lookup.found.methodName, "shared");
    EXPECT_FALSE(lookup.found.isClassMethod);
}

// The class left unrealized comes last, so the walk ends on it. The lookup must still succeed with
// the best match found before it, go at 0x100, rather than fail on the skipped class.
TEST(ObjCMetadata, AnUnrealizedLastClassLeavesTheWalkSuccessful)
{
    ModernMetadata metadata(true, false);
    metadata.addClass("Ready", {{"go", 0x100}}, {});
    metadata.addClass("Lazy", {{"later", 0x200}}, {}, false);
    ObjCImage image(metadata.builder);
    const Lookup lookup = image.find(metadata.text, 0x210);
    ASSERT_EQ(lookup.result, PULSECRASH_ESUCCESS);
    EXPECT_EQ(lookup.found.methodName, "go");
}

TEST(ObjCMetadata, AMethodNameAcrossThe16384ByteStepIsReadWholeAndCutInTheSymbol)
{
    ModernMetadata metadata(true, false);
    // Padding the string data first places the 20003-character name so that it spans the
    // 16384-byte mark named in the test; the lookup must still return it whole.
    metadata.string(std::string(16370, 'x'));
    const std::string longName = "run" + std::string(20000, 'A');
    metadata.addClass("Long", {{longName, 0x100}}, {});
    ObjCImage image(metadata.builder);
    const Lookup lookup = image.find(metadata.text, 0x104);
    ASSERT_EQ(lookup.result, PULSECRASH_ESUCCESS);
    EXPECT_EQ(lookup.found.methodName, longName);

    struct Symbol {
        std::string name;
        uint64_t address = 0;
    } symbol;
    // The lambda captures nothing, so it converts to the plain function pointer the C callback
    // expects.
    const auto keepSymbol = [](uint64_t address, const char* name, void* context) {
        *static_cast<Symbol*>(context) = Symbol{name, address};
    };
    EXPECT_EQ(pulsecrash_find_symbol(image.image(), PULSECRASH_SYMBOL_STRATEGY_OBJC, image.cache(), image.address(metadata.text, 0x104), keepSymbol, &symbol),
              PULSECRASH_ESUCCESS);
    // The symbol text is "-[Long " followed by the name, cut to 255 characters in all, so the
    // closing bracket never appears even though the method name above came back whole.
    EXPECT_EQ(symbol.name, ("-[Long " + longName).substr(0, 255));
    // The symbol address is the method's start at 0x100, not the pc at 0x104.
    EXPECT_EQ(symbol.address, image.address(metadata.text, 0x100));
}

TEST(ObjCMetadata, AMethodAndASymbolAtOneAddressGiveTheMethodsName)
{
    ModernMetadata metadata(true, false);
    metadata.addClass("Timer", {{"fire", 0x100}}, {{"scheduled", 0x180}});
    // _timer_fire starts at the same offset as fire, so the two tie; _helper sits between fire and
    // scheduled.
    metadata.builder.addSymbol("_timer_fire", 0x0f, 0, metadata.text, 0x100);
    metadata.builder.addSymbol("_helper", 0x0f, 0, metadata.text, 0x160);
    ObjCImage image(metadata.builder);

    struct Symbol {
        std::string name;
        uint64_t address = 0;
    };
    const auto keepSymbol = [](uint64_t address, const char* name, void* context) { *static_cast<Symbol*>(context) = Symbol{name, address}; };
    struct Case {
        const char* name;
        uint64_t pc;
        const char* symbol;
    };
    // The nearest start at or below the pc wins. At 0x120 both fire and _timer_fire start at 0x100
    // and the method name wins. At 0x170 _helper at 0x160 is nearer than fire. At 0x190 scheduled
    // at 0x180 is nearer than _helper.
    const Case cases[] = {
        {"a tie goes to the method", 0x120, "-[Timer fire]"},
        {"the later symbol is nearer", 0x170, "_helper"},
        {"the later class method is nearer", 0x190, "+[Timer scheduled]"},
    };
    for (const Case& c : cases) {
        Symbol symbol;
        EXPECT_EQ(pulsecrash_find_symbol(image.image(), PULSECRASH_SYMBOL_STRATEGY_ALL, image.cache(), image.address(metadata.text, c.pc), keepSymbol, &symbol),
                  PULSECRASH_ESUCCESS)
            << "case " << c.name;
        EXPECT_EQ(symbol.name, c.symbol) << "case " << c.name;
    }
}

// Each case starts from a well-formed class Good whose fine at 0x100 would match 0x120, then
// damages one thing. The case's code must come back and the callback must never run.
TEST(ObjCMetadata, MalformedMetadataGivesItsCode)
{
    struct Case {
        const char* name;
        std::function<void(ModernMetadata&)> build;
        pulsecrash_async_error expected;
        bool withCategoryList = true;
    };
    // With no category list the result is ENOTFOUND even though Good covers the pc. The other
    // cases point a class or a category entry into __text, or build a method list whose last
    // argument 8 is what the case name calls an entry smaller than a method.
    const Case cases[] = {
        {"no category list", [](ModernMetadata&) {}, PULSECRASH_ENOTFOUND, false},
        {"a method entry smaller than a method", [](ModernMetadata& m) { m.addClass("Small", {{"a", 0x100}, {"b", 0x110}}, {}, true, true, 8); },
         PULSECRASH_EINVALID_DATA},
        {"a class outside __objc_data", [](ModernMetadata& m) { m.builder.appendPointer(m.classList, m.text, 0); }, PULSECRASH_EINVALID_DATA},
        {"a category outside __objc_const", [](ModernMetadata& m) { m.builder.appendPointer(m.categoryList, m.text, 0); }, PULSECRASH_EINVALID_DATA},
    };
    for (const Case& c : cases) {
        ModernMetadata metadata(true, false, c.withCategoryList);
        metadata.addClass("Good", {{"fine", 0x100}}, {});
        c.build(metadata);
        ObjCImage image(metadata.builder);
        const Lookup lookup = image.find(metadata.text, 0x120);
        EXPECT_EQ(lookup.result, c.expected) << "case " << c.name;
        EXPECT_EQ(lookup.found.calls, 0) << "case " << c.name;
    }
    // A declared but uninitialised image, with a null cache and null context, is expected to be
    // refused with PULSECRASH_EACCESS.
    pulsecrash_macho_image none;
    EXPECT_EQ(pulsecrash_objc_find_method(&none, nullptr, 0x1000, keepMethod, nullptr), PULSECRASH_EACCESS);
}

// The legacy layout of 32-bit images: module information, a symbol table of class pointers, class and
// metaclass records and their method lists in "__OBJC".
TEST(ObjCMetadata, LegacyModuleInformationIsWalked)
{
    // Runs once with each class record's method field pointing straight at a method list, and once
    // with it pointing at a list of list pointers; the info word written at 277 differs between
    // the two passes.
    for (const bool oneList : {true, false}) {
        MachOFixtureBuilder builder(false, false, Kernel::kMachCPUTypeARM, 9);
        const int text = builder.addSection("__TEXT", "__text");
        builder.appendZeros(text, 0x400);
        const int names = builder.addSection("__TEXT", "__cstring");
        // The null byte fills offset 0 of __cstring, so every name appended afterwards starts at a
        // nonzero offset.
        builder.append(names, std::string(1, '\0'));
        const int modules = builder.addSection("__OBJC", "__module_info");
        const int symbols = builder.addSection("__OBJC", "__symbols");
        const int classes = builder.addSection("__OBJC", "__class");
        const int methods = builder.addSection("__OBJC", "__inst_meth");

        // Writes one legacy method list: a zero word, a count of 1, then one entry of selector
        // pointer, zero word and implementation pointer. It returns the list's offset in the
        // method section.
        const auto methodList = [&](const std::string& selector, uint64_t imp) {
            const uint64_t list = builder.append32(methods, 0);
            builder.append32(methods, 1);
            builder.appendPointer(methods, names, builder.append(names, selector + '\0'));
            builder.append32(methods, 0);
            builder.appendPointer(methods, text, imp);
            return list;
        };
        const uint64_t className = builder.append(names, std::string("Legacy") + '\0');
        const uint64_t instanceList = methodList("tick", 0x100);
        const uint64_t classList = methodList("make", 0x200);
        // Without the one-list flag the field points at lists of pointers ending with -1.
        uint64_t instanceLists = 0, classLists = 0;
        if (!oneList) {
            instanceLists = builder.appendPointer(methods, methods, instanceList);
            builder.append32(methods, 0xFFFFFFFF);
            classLists = builder.appendPointer(methods, methods, classList);
            // The class lists entry is followed by a 0 word, not the -1 that ends the instance
            // lists.
            builder.append32(methods, 0);
        }
        // Writes one class record: isa, a zero word, the name pointer, a zero word, the info word,
        // two zero words, the method lists pointer and two trailing zero words. A record without
        // an isa gets a plain zero word in its place.
        const auto classRecord = [&](uint64_t isa, bool hasIsa, uint64_t listsOffset) {
            const uint64_t record = hasIsa ? builder.appendPointer(classes, classes, isa) : builder.append32(classes, 0);
            builder.append32(classes, 0);
            builder.appendPointer(classes, names, className);
            builder.append32(classes, 0);
            builder.append32(classes, oneList ? 0x4001 : 0x1);
            builder.append32(classes, 0);
            builder.append32(classes, 0);
            builder.appendPointer(classes, methods, listsOffset);
            builder.append32(classes, 0);
            builder.append32(classes, 0);
            return record;
        };
        // The metaclass is written first because the class record's isa must point at it; the
        // metaclass carries the class-method list.
        const uint64_t metaclass = classRecord(0, false, oneList ? classList : classLists);
        const uint64_t record = classRecord(metaclass, true, oneList ? instanceList : instanceLists);
        const uint64_t table = builder.append32(symbols, 0);
        builder.append32(symbols, 0);
        builder.append32(symbols, 1);  // one class, no categories (16-bit each, here in the native order)
        builder.appendPointer(symbols, classes, record);
        // The module record ends with the pointer to the symbol table, which is how the walk
        // reaches the class record.
        builder.append32(modules, 7);
        builder.append32(modules, 16);
        builder.append32(modules, 0);
        builder.appendPointer(modules, symbols, table);

        ObjCImage image(builder);
        // 0x150 lies after tick at 0x100 and before make at 0x200, so it finds the instance
        // method; 0x250 lies past make, which comes from the metaclass and is reported as a class
        // method.
        Lookup lookup = image.find(text, 0x150);
        ASSERT_EQ(lookup.result, PULSECRASH_ESUCCESS) << (oneList ? "one list" : "list of lists");
        EXPECT_EQ(lookup.found.className, "Legacy");
        EXPECT_EQ(lookup.found.methodName, "tick");
        EXPECT_FALSE(lookup.found.isClassMethod);
        lookup = image.find(text, 0x250);
        ASSERT_EQ(lookup.result, PULSECRASH_ESUCCESS);
        EXPECT_EQ(lookup.found.methodName, "make");
        EXPECT_TRUE(lookup.found.isClassMethod);
        // The legacy layout leaves gotObjC2Info unset in the cache.
        EXPECT_FALSE(image.cache()->gotObjC2Info);
    }
}

}  // namespace
