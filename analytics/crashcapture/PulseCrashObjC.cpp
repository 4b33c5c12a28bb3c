/*
 * Finds the Objective-C method whose implementation is nearest at or below a program counter by
 * walking the runtime metadata of an image. walkAllMethods tries the legacy __OBJC module layout
 * first, unless an earlier walk with this cache already found the modern layout; otherwise it maps
 * four __DATA sections into the cache and visits each listed class, its metaclass and each
 * category. Each method goes to a visitor with its class and method names as lazily mapped remote
 * strings. pulsecrash_objc_find_method makes two walks: one finds the greatest implementation
 * address not above pc, the other reports the first method with exactly that address.
 */
#include "analytics/crashcapture/PulseCrashObjC.h"

#include <sys/mman.h>

namespace {

// The remote-string mapping grows by this many bytes per round until a terminator appears.
constexpr uint64_t kStringStep = 16384;
constexpr size_t kClassCacheSlots = 1024;
// Keys and values share one anonymous mapping: 2 × 1024 × 8 = 16384 bytes, with keys first and
// values after them.
constexpr size_t kClassCacheBytes = 2 * kClassCacheSlots * sizeof(uint64_t);
// Bit of the read-write record's flags; without it the class is reported as not found and skipped
// by the walkers.
constexpr uint32_t kRealized = 1u << 31;
// When set, the read-only record is copied from the task instead of being read from the mapped
// __objc_const section.
constexpr uint32_t kCopiedReadOnly = 1u << 27;
constexpr uint32_t kLegacyOneMethodList = 0x4000;
// On arm64, an isa with bit 0 set is reduced by this mask to an address with its low three bits
// cleared.
constexpr uint64_t kARM64ISAMask = 0x1FFFFFFF8;

using MethodVisitor = void (*)(bool isClassMethod, pulsecrash_remote_string* className, pulsecrash_remote_string* methodName,
                               uint64_t imp, void* context);

// Sizes and field offsets of the modern records, by the image's width.
struct Layout {
    size_t pointer;
    size_t classSize, classData;
    size_t readWriteSize, readWriteReadOnly;
    size_t readOnlySize, readOnlyName, readOnlyMethods;
    size_t categorySize, categoryClass, categoryInstanceMethods, categoryClassMethods;
    size_t methodSize, methodImp;
};

// Fields are, in order: pointer; class size and data offset; read-write size and read-only offset;
// read-only size, name and methods; category size, class, instance methods and class methods;
// method size and imp. The local buffers of 16, 40 and 72 bytes match the largest sizes here and
// must grow if these do.
constexpr Layout kLayout64{8, 40, 32, 16, 8, 72, 24, 32, 48, 8, 16, 24, 24, 16};
constexpr Layout kLayout32{4, 20, 16, 12, 8, 40, 16, 20, 24, 4, 8, 12, 12, 8};

const Layout& layoutOf(const pulsecrash_macho_image* image)
{
    return image->m64 ? kLayout64 : kLayout32;
}

// Copies byte-wise because metadata in a mapping need not be aligned, then swaps into host order.
uint32_t read32(const pulsecrash_macho_image* image, const uint8_t* at)
{
    uint32_t value;
    pulsecrash_async_memcpy(&value, at, sizeof value);
    return image->byteorder->swap32(value);
}

// A 32-bit image's pointer is 4 bytes, zero-extended to 64 bits.
uint64_t readPointer(const pulsecrash_macho_image* image, const uint8_t* at)
{
    if (!image->m64) return read32(image, at);
    uint64_t value;
    pulsecrash_async_memcpy(&value, at, sizeof value);
    return image->byteorder->swap64(value);
}

// A guarded copy from the task; 9 when it fails (the metadata is not where it should be).
pulsecrash_async_error copyFromTask(const pulsecrash_macho_image* image, uint64_t address, void* destination, size_t length)
{
    return pulsecrash_async_task_memcpy(image->task, address, 0, destination, length) == PULSECRASH_ESUCCESS ? PULSECRASH_ESUCCESS
                                                                                                              : PULSECRASH_EINVALID_DATA;
}

const uint8_t* remap(const pulsecrash_mobject& mobj, uint64_t address, int64_t offset, uint64_t length)
{
    return static_cast<const uint8_t*>(pulsecrash_mobject_remap_address(&mobj, address, offset, length));
}

// Frees only the sections marked as mapped, clears every flag, and forgets lastImage, so the next
// mapSections maps from scratch.
void releaseSections(pulsecrash_objc_cache* cache)
{
    struct Mapping {
        pulsecrash_mobject* mobj;
        bool* mapped;
    };
    const Mapping mappings[] = {{&cache->objcConstMobj, &cache->objcConstMobjInitialized},
                                {&cache->classMobj, &cache->classMobjInitialized},
                                {&cache->catMobj, &cache->catMobjInitialized},
                                {&cache->objcDataMobj, &cache->objcDataMobjInitialized}};
    for (const Mapping& mapping : mappings) {
        if (*mapping.mapped) pulsecrash_mobject_free(mapping.mobj);
        *mapping.mapped = false;
    }
    cache->lastImage = nullptr;
}

// Maps the four sections of the modern layout for `image`, unless they are mapped for it already.
pulsecrash_async_error mapSections(const pulsecrash_macho_image* image, pulsecrash_objc_cache* cache)
{
    // lastImage is set only after all four sections map, so a partial failure leaves it null, and
    // the next call releases the sections mapped so far.
    if (cache->lastImage == image) return PULSECRASH_ESUCCESS;
    releaseSections(cache);
    struct Section {
        const char* name;
        pulsecrash_mobject* mobj;
        bool* mapped;
    };
    const Section sections[] = {{"__objc_const", &cache->objcConstMobj, &cache->objcConstMobjInitialized},
                                {"__objc_classlist", &cache->classMobj, &cache->classMobjInitialized},
                                {"__objc_catlist", &cache->catMobj, &cache->catMobjInitialized},
                                {"__objc_data", &cache->objcDataMobj, &cache->objcDataMobjInitialized}};
    for (const Section& section : sections) {
        // Any section that fails to map, for example an image without __objc_catlist, ends the
        // modern walk with that section's error.
        const pulsecrash_async_error error = pulsecrash_macho_map_section(image, "__DATA", section.name, section.mobj);
        if (error != PULSECRASH_ESUCCESS) return error;
        *section.mapped = true;
    }
    cache->lastImage = image;
    return PULSECRASH_ESUCCESS;
}

void cacheInsert(pulsecrash_objc_cache* cache, uint64_t key, uint64_t readOnly)
{
    // The table is mapped on first insert. If mmap fails nothing is cached and classCacheSize
    // stays 0, so lookups skip the table.
    if (cache->classCacheSize == 0) {
        void* region = mmap(nullptr, kClassCacheBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (region == MAP_FAILED) return;
        cache->classCacheKeys = static_cast<uint64_t*>(region);
        cache->classCacheValues = cache->classCacheKeys + kClassCacheSlots;
        cache->classCacheSize = kClassCacheSlots;
    }
    // Keys have their low two bits cleared, so dividing by 4 spreads them: key 0x1000 gives 0x400
    // % 1024 = slot 0.
    const size_t slot = (key / 4) % cache->classCacheSize;
    // The first key stored in a slot keeps it; a colliding key is simply not cached.
    if (cache->classCacheKeys[slot] != 0) return;
    cache->classCacheKeys[slot] = key;
    cache->classCacheValues[slot] = readOnly;
}

// The read-only record of a class into `readOnly` (72 or 40 bytes), found through its read-write data;
// 8 for a class not realized yet.
pulsecrash_async_error classReadOnlyData(const pulsecrash_macho_image* image, pulsecrash_objc_cache* cache, const uint8_t* classRecord, uint8_t* readOnly)
{
    const Layout& layout = layoutOf(image);
    // The low two bits of the class's data pointer are masked off before it is used as an address
    // and as the cache key.
    const uint64_t key = readPointer(image, classRecord + layout.classData) & ~3ull;
    uint64_t address = 0;
    bool inConstSection = true;
    if (cache->classCacheSize != 0) {
        const size_t slot = (key / 4) % cache->classCacheSize;
        // A hit needs the same key and a nonzero stored address; otherwise the read-write record
        // is read again.
        if (cache->classCacheKeys[slot] == key && cache->classCacheValues[slot] != 0) address = cache->classCacheValues[slot];
    }
    if (address == 0) {
        uint8_t readWrite[16];
        if (copyFromTask(image, key, readWrite, layout.readWriteSize) != PULSECRASH_ESUCCESS) return PULSECRASH_EINVALID_DATA;
        const uint32_t flags = read32(image, readWrite);
        if ((flags & kRealized) == 0) return PULSECRASH_ENOTFOUND;
        address = readPointer(image, readWrite + layout.readWriteReadOnly);
        // The mapped __objc_const section is used only for a record that was not copied and whose
        // address lies in the image's code range.
        inConstSection = (flags & kCopiedReadOnly) == 0 && pulsecrash_macho_contains_address(image, address);
        if (inConstSection) {
            const uint8_t* local = remap(cache->objcConstMobj, address, 0, layout.readOnlySize);
            if (local == nullptr) return PULSECRASH_EINVALID_DATA;
            pulsecrash_async_memcpy(readOnly, local, layout.readOnlySize);
            cacheInsert(cache, key, address);
            return PULSECRASH_ESUCCESS;
        }
        if (copyFromTask(image, address, readOnly, layout.readOnlySize) != PULSECRASH_ESUCCESS) return PULSECRASH_EINVALID_DATA;
        cacheInsert(cache, key, address);
        return PULSECRASH_ESUCCESS;
    }
    // A cached address may come from either path above, so the mapping is tried first and a task
    // copy is the fallback.
    if (const uint8_t* local = remap(cache->objcConstMobj, address, 0, layout.readOnlySize)) {
        pulsecrash_async_memcpy(readOnly, local, layout.readOnlySize);
        return PULSECRASH_ESUCCESS;
    }
    return copyFromTask(image, address, readOnly, layout.readOnlySize);
}

// Visits every method of a modern method list in __objc_const.
pulsecrash_async_error visitMethodList(const pulsecrash_macho_image* image, pulsecrash_objc_cache* cache, uint64_t list, bool isClassMethod,
                                       pulsecrash_remote_string* className, MethodVisitor visitor, void* context)
{
    const Layout& layout = layoutOf(image);
    const uint8_t* header = remap(cache->objcConstMobj, list, 0, 8);
    if (header == nullptr) return PULSECRASH_EINVALID_DATA;
    // The low two bits of the entry-size word are cleared before the size is used.
    const uint32_t entrySize = read32(image, header) & ~3u;
    const uint32_t count = read32(image, header + 4);
    if (count == 0) return PULSECRASH_ESUCCESS;
    // An entry smaller than a method record would put the last implementation beyond the list.
    if (entrySize < layout.methodSize) return PULSECRASH_EINVALID_DATA;
    // Entries begin 8 bytes past the list header; the whole span, count × entrySize computed in 64
    // bits, must map.
    const uint8_t* entries = remap(cache->objcConstMobj, list, 8, static_cast<uint64_t>(count) * entrySize);
    if (entries == nullptr) return PULSECRASH_EINVALID_DATA;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = entries + static_cast<uint64_t>(i) * entrySize;
        pulsecrash_remote_string methodName;
        // The method name's pointer is the first field of an entry; the string is read only if the
        // visitor asks for it.
        pulsecrash_remote_string_init(&methodName, image, readPointer(image, entry));
        visitor(isClassMethod, className, &methodName, readPointer(image, entry + layout.methodImp), context);
        pulsecrash_remote_string_free(&methodName);
    }
    return PULSECRASH_ESUCCESS;
}

pulsecrash_async_error visitClass(const pulsecrash_macho_image* image, pulsecrash_objc_cache* cache, const uint8_t* classRecord, bool isClassMethod,
                                  MethodVisitor visitor, void* context)
{
    const Layout& layout = layoutOf(image);
    // 72 bytes holds the larger, 64-bit read-only record.
    uint8_t readOnly[72];
    const pulsecrash_async_error error = classReadOnlyData(image, cache, classRecord, readOnly);
    if (error != PULSECRASH_ESUCCESS) return error;
    pulsecrash_remote_string className;
    pulsecrash_remote_string_init(&className, image, readPointer(image, readOnly + layout.readOnlyName));
    const uint64_t methods = readPointer(image, readOnly + layout.readOnlyMethods);
    const pulsecrash_async_error result =
        methods != 0 ? visitMethodList(image, cache, methods, isClassMethod, &className, visitor, context) : PULSECRASH_ESUCCESS;
    pulsecrash_remote_string_free(&className);
    return result;
}

pulsecrash_async_error walkClasses(const pulsecrash_macho_image* image, pulsecrash_objc_cache* cache, MethodVisitor visitor, void* context)
{
    const Layout& layout = layoutOf(image);
    const pulsecrash_mobject& list = cache->classMobj;
    const uint8_t* classes = remap(list, list.task_address, 0, list.length);
    if (classes == nullptr) return PULSECRASH_EINVALID_DATA;
    // The count is the section length divided by the pointer size, so 20 bytes on a 64-bit image
    // give 2 classes.
    for (uint64_t i = 0; i < list.length / layout.pointer; ++i) {
        const uint8_t* classRecord = remap(cache->objcDataMobj, readPointer(image, classes + i * layout.pointer), 0, layout.classSize);
        if (classRecord == nullptr) return PULSECRASH_EINVALID_DATA;
        const pulsecrash_async_error error = visitClass(image, cache, classRecord, false, visitor, context);
        // An unrealized class is skipped, together with its metaclass.
        if (error == PULSECRASH_ENOTFOUND) continue;
        if (error != PULSECRASH_ESUCCESS) return error;

        // The isa, the record's first pointer, leads to the metaclass, whose methods are visited
        // as class methods.
        uint64_t isa = readPointer(image, classRecord);
        if (pulsecrash_macho_is_arm64(image) && (isa & 1) != 0) isa = image->m64 ? (isa & kARM64ISAMask) : (isa & ~7ull);
        const uint8_t* metaclass = remap(cache->objcDataMobj, isa, 0, layout.classSize);
        if (metaclass == nullptr) return PULSECRASH_EINVALID_DATA;
        // Any error from the metaclass, not-found included, ends the walk.
        const pulsecrash_async_error metaError = visitClass(image, cache, metaclass, true, visitor, context);
        if (metaError != PULSECRASH_ESUCCESS) return metaError;
    }
    return PULSECRASH_ESUCCESS;
}

// One category: its class's name, then its instance and class methods under that name.
pulsecrash_async_error visitCategory(const pulsecrash_macho_image* image, pulsecrash_objc_cache* cache, uint64_t categoryAddress,
                                     MethodVisitor visitor, void* context)
{
    const Layout& layout = layoutOf(image);
    const uint8_t* category = remap(cache->objcConstMobj, categoryAddress, 0, layout.categorySize);
    if (category == nullptr) return PULSECRASH_EINVALID_DATA;
    const uint64_t classAddress = readPointer(image, category + layout.categoryClass);
    uint8_t classRecord[40];
    // The category's class may lie outside the mapped __objc_data, in which case its record is
    // copied from the task.
    if (const uint8_t* local = remap(cache->objcDataMobj, classAddress, 0, layout.classSize)) {
        pulsecrash_async_memcpy(classRecord, local, layout.classSize);
    } else if (copyFromTask(image, classAddress, classRecord, layout.classSize) != PULSECRASH_ESUCCESS) {
        return PULSECRASH_EINVALID_DATA;
    }
    uint8_t readOnly[72];
    const pulsecrash_async_error error = classReadOnlyData(image, cache, classRecord, readOnly);
    if (error != PULSECRASH_ESUCCESS) return error;
    pulsecrash_remote_string className;
    pulsecrash_remote_string_init(&className, image, readPointer(image, readOnly + layout.readOnlyName));
    pulsecrash_async_error result = PULSECRASH_ESUCCESS;
    if (const uint64_t methods = readPointer(image, category + layout.categoryInstanceMethods))
        result = visitMethodList(image, cache, methods, false, &className, visitor, context);
    // Class methods are visited only when the instance methods succeeded.
    if (const uint64_t methods = readPointer(image, category + layout.categoryClassMethods); result == PULSECRASH_ESUCCESS && methods != 0)
        result = visitMethodList(image, cache, methods, true, &className, visitor, context);
    pulsecrash_remote_string_free(&className);
    return result;
}

pulsecrash_async_error walkModern(const pulsecrash_macho_image* image, pulsecrash_objc_cache* cache, MethodVisitor visitor, void* context)
{
    pulsecrash_async_error error = mapSections(image, cache);
    if (error != PULSECRASH_ESUCCESS) return error;
    if ((error = walkClasses(image, cache, visitor, context)) != PULSECRASH_ESUCCESS) return error;

    const Layout& layout = layoutOf(image);
    const pulsecrash_mobject& list = cache->catMobj;
    const uint8_t* categories = remap(list, list.task_address, 0, list.length);
    if (categories == nullptr) return PULSECRASH_EINVALID_DATA;
    for (uint64_t i = 0; i < list.length / layout.pointer; ++i) {
        error = visitCategory(image, cache, readPointer(image, categories + i * layout.pointer), visitor, context);
        // A category whose class is not realized is skipped; any other error ends the walk.
        if (error != PULSECRASH_ESUCCESS && error != PULSECRASH_ENOTFOUND) return error;
    }
    // Set only after a full walk, so later walks with this cache skip the legacy attempt.
    cache->gotObjC2Info = true;
    return PULSECRASH_ESUCCESS;
}

// The legacy layout (32-bit images): class records of 40 bytes with name at 8, info at 16 and method
// lists at 28; method lists of 12-byte entries from byte 8.
pulsecrash_async_error visitLegacyMethodList(const pulsecrash_macho_image* image, uint64_t list, bool isClassMethod, pulsecrash_remote_string* className,
                                             MethodVisitor visitor, void* context)
{
    // A legacy method list has its count at offset 4 and 12-byte entries from offset 8, with name
    // at 0 and imp at 8.
    uint8_t header[8];
    if (copyFromTask(image, list, header, sizeof header) != PULSECRASH_ESUCCESS) return PULSECRASH_EINVALID_DATA;
    const uint32_t count = read32(image, header + 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t method[12];
        // Each entry is copied from the task on its own, so an unreadable entry ends the list with
        // an error.
        if (copyFromTask(image, list + 8 + 12ull * i, method, sizeof method) != PULSECRASH_ESUCCESS) return PULSECRASH_EINVALID_DATA;
        pulsecrash_remote_string methodName;
        pulsecrash_remote_string_init(&methodName, image, read32(image, method));
        visitor(isClassMethod, className, &methodName, read32(image, method + 8), context);
        pulsecrash_remote_string_free(&methodName);
    }
    return PULSECRASH_ESUCCESS;
}

pulsecrash_async_error visitLegacyClass(const pulsecrash_macho_image* image, const uint8_t* classRecord, bool isClassMethod, MethodVisitor visitor, void* context)
{
    pulsecrash_remote_string className;
    pulsecrash_remote_string_init(&className, image, read32(image, classRecord + 8));
    const uint32_t info = read32(image, classRecord + 16);
    const uint64_t methodLists = read32(image, classRecord + 28);
    pulsecrash_async_error result = PULSECRASH_ESUCCESS;
    // With this flag, methodLists points to a single list; otherwise it points to an array of list
    // pointers ended by 0 or 0xFFFFFFFF.
    if (info & kLegacyOneMethodList) {
        if (methodLists != 0) result = visitLegacyMethodList(image, methodLists, isClassMethod, &className, visitor, context);
    } else {
        // When methodLists is 0 the loop body never runs, and the class visits nothing.
        for (uint64_t at = methodLists; methodLists != 0 && result == PULSECRASH_ESUCCESS; at += 4) {
            uint8_t pointer[4];
            if (copyFromTask(image, at, pointer, sizeof pointer) != PULSECRASH_ESUCCESS) {
                result = PULSECRASH_EINVALID_DATA;
                break;
            }
            const uint32_t list = read32(image, pointer);
            if (list == 0 || list == 0xFFFFFFFF) break;
            result = visitLegacyMethodList(image, list, isClassMethod, &className, visitor, context);
        }
    }
    pulsecrash_remote_string_free(&className);
    return result;
}

// Each module's classes with their metaclasses.
pulsecrash_async_error visitLegacyModules(const pulsecrash_macho_image* image, const pulsecrash_mobject& modules, MethodVisitor visitor, void* context)
{
    // Module records are 16 bytes, read from the local mapping, with the module's symbol-table
    // pointer at offset 12; a zero pointer skips the module.
    for (uint64_t i = 0; i < modules.length / 16; ++i) {
        const uint8_t* module = reinterpret_cast<const uint8_t*>(modules.address) + 16 * i;
        const uint64_t symtab = read32(image, module + 12);
        if (symtab == 0) continue;
        uint8_t table[12];
        if (copyFromTask(image, symtab, table, sizeof table) != PULSECRASH_ESUCCESS) return PULSECRASH_EINVALID_DATA;
        uint16_t classCount;
        // The class count is a 16-bit field at offset 8 of the module's symbol table, and class
        // pointers follow from offset 12.
        pulsecrash_async_memcpy(&classCount, table + 8, sizeof classCount);
        classCount = image->byteorder->swap16(classCount);
        for (uint16_t c = 0; c < classCount; ++c) {
            uint8_t pointer[4], classRecord[40], metaclass[40];
            if (copyFromTask(image, symtab + 12 + 4ull * c, pointer, sizeof pointer) != PULSECRASH_ESUCCESS ||
                copyFromTask(image, read32(image, pointer), classRecord, sizeof classRecord) != PULSECRASH_ESUCCESS)
                return PULSECRASH_EINVALID_DATA;
            pulsecrash_async_error error = visitLegacyClass(image, classRecord, false, visitor, context);
            if (error != PULSECRASH_ESUCCESS) return error;
            // The metaclass is reached through the first field of the class record.
            if (copyFromTask(image, read32(image, classRecord), metaclass, sizeof metaclass) != PULSECRASH_ESUCCESS) return PULSECRASH_EINVALID_DATA;
            if ((error = visitLegacyClass(image, metaclass, true, visitor, context)) != PULSECRASH_ESUCCESS) return error;
        }
    }
    return PULSECRASH_ESUCCESS;
}

pulsecrash_async_error walkLegacy(const pulsecrash_macho_image* image, MethodVisitor visitor, void* context)
{
    pulsecrash_mobject modules;
    // Without a __module_info section the error is returned, and walkAllMethods moves on to the
    // modern layout only when that error is ENOTFOUND.
    const pulsecrash_async_error error = pulsecrash_macho_map_section(image, "__OBJC", "__module_info", &modules);
    if (error != PULSECRASH_ESUCCESS) return error;
    const pulsecrash_async_error result = visitLegacyModules(image, modules, visitor, context);
    pulsecrash_mobject_free(&modules);
    return result;
}

pulsecrash_async_error walkAllMethods(const pulsecrash_macho_image* image, pulsecrash_objc_cache* cache, MethodVisitor visitor, void* context)
{
    // Both walks need the cache, for mappings and the class table, so without one nothing is
    // walked.
    if (cache == nullptr) return PULSECRASH_EACCESS;
    if (!cache->gotObjC2Info) {
        const pulsecrash_async_error legacy = walkLegacy(image, visitor, context);
        // Any legacy result other than ENOTFOUND, success or failure, is final.
        if (legacy != PULSECRASH_ENOTFOUND) return legacy;
    }
    return walkModern(image, cache, visitor, context);
}

struct BestImplementation {
    uint64_t pc = 0;
    uint64_t best = 0;
};

// Keeps the greatest implementation not above pc: with pc 0x1050 and imps 0x1000, 0x1040 and
// 0x1080, best becomes 0x1040. A best of 0 means none was found.
void keepBest(bool, pulsecrash_remote_string*, pulsecrash_remote_string*, uint64_t imp, void* context)
{
    auto* search = static_cast<BestImplementation*>(context);
    if (imp <= search->pc && imp > search->best) search->best = imp;
}

struct FirstMatch {
    uint64_t imp = 0;
    bool reported = false;
    pulsecrash_objc_found_method_cb callback = nullptr;
    void* context = nullptr;
};

// Only the first method whose imp equals the target is reported; later ones with the same address
// are ignored.
void reportFirst(bool isClassMethod, pulsecrash_remote_string* className, pulsecrash_remote_string* methodName, uint64_t imp, void* context)
{
    auto* match = static_cast<FirstMatch*>(context);
    if (match->reported || imp != match->imp) return;
    match->reported = true;
    match->callback(isClassMethod, className, methodName, imp, match->context);
}

}  // namespace

pulsecrash_async_error pulsecrash_objc_cache_init(pulsecrash_objc_cache* cache)
{
    *cache = pulsecrash_objc_cache{};
    return PULSECRASH_ESUCCESS;
}

void pulsecrash_objc_cache_free(pulsecrash_objc_cache* cache)
{
    releaseSections(cache);
    // The table was mapped with this same byte count in cacheInsert.
    if (cache->classCacheKeys != nullptr) munmap(cache->classCacheKeys, kClassCacheBytes);
    cache->classCacheKeys = nullptr;
    cache->classCacheValues = nullptr;
    cache->classCacheSize = 0;
    cache->elfImage = nullptr;
    cache->elfSymbols = nullptr;
    // Every debug slot is closed and reset, and the next replacement starts again from slot 0.
    for (pulsecrash_elf_debug_slot& slot : cache->elfDebug) {
        Kernel::closeDebugFile(&slot.debug);
        slot = pulsecrash_elf_debug_slot{};
    }
    cache->elfDebugNext = 0;
}

// Runs in a signal handler.
void pulsecrash_remote_string_init(pulsecrash_remote_string* string, const pulsecrash_macho_image* image, uint64_t address)
{
    *string = pulsecrash_remote_string{};
    // Nothing is mapped here; the string is read on the first call to length or bytes.
    string->image = image;
    string->address = address;
}

namespace {

// Maps the string in 16384-byte steps until its terminator is in view. Runs in a signal handler.
pulsecrash_async_error readRemoteString(pulsecrash_remote_string* string)
{
    // The outcome is kept, so later calls return the first result without mapping again.
    if (string->read) return string->error;
    string->read = true;
    // Each round maps from the string's start with 16384 more bytes (16384, then 32768, and so on)
    // and scans the whole mapping again.
    for (uint64_t want = kStringStep;; want += kStringStep) {
        if (string->mapped) pulsecrash_mobject_free(&string->mobj);
        string->mapped = pulsecrash_mobject_init(&string->mobj, string->image->task, string->address, want, false) == PULSECRASH_ESUCCESS;
        if (!string->mapped) return string->error = PULSECRASH_EACCESS;
        const auto* bytes = reinterpret_cast<const char*>(string->mobj.address);
        for (uint64_t i = 0; i < string->mobj.length; ++i) {
            if (bytes[i] == '\0') {
                string->length = static_cast<size_t>(i);
                return string->error = PULSECRASH_ESUCCESS;
            }
        }
        // A mapping shorter than requested, with no terminator in it, ends the search instead of
        // growing again.
        if (string->mobj.length < want) return string->error = PULSECRASH_EINVAL;
    }
}

}  // namespace

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_remote_string_length(pulsecrash_remote_string* string, size_t* length)
{
    const pulsecrash_async_error error = readRemoteString(string);
    // The length excludes the terminator.
    if (error == PULSECRASH_ESUCCESS) *length = string->length;
    return error;
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_remote_string_bytes(pulsecrash_remote_string* string, const char** bytes)
{
    const pulsecrash_async_error error = readRemoteString(string);
    // The bytes stay valid only while the string's mapping is held, that is, until
    // pulsecrash_remote_string_free.
    if (error == PULSECRASH_ESUCCESS) *bytes = reinterpret_cast<const char*>(string->mobj.address);
    return error;
}

void pulsecrash_remote_string_free(pulsecrash_remote_string* string)
{
    if (string->mapped) pulsecrash_mobject_free(&string->mobj);
    string->mapped = false;
}

// Runs in a signal handler.
pulsecrash_async_error pulsecrash_objc_find_method(const pulsecrash_macho_image* image, pulsecrash_objc_cache* cache, uint64_t pc,
                                                   pulsecrash_objc_found_method_cb callback, void* context)
{
    BestImplementation search;
    search.pc = pc;
    pulsecrash_async_error error = walkAllMethods(image, cache, keepBest, &search);
    if (error != PULSECRASH_ESUCCESS) return error;
    // A best of 0 means no implementation lies at or below pc.
    if (search.best == 0) return PULSECRASH_ENOTFOUND;

    FirstMatch match;
    match.imp = search.best;
    match.callback = callback;
    match.context = context;
    // The second walk finds the first method at exactly the best address, along with its class and
    // method names.
    error = walkAllMethods(image, cache, reportFirst, &match);
    if (match.reported) return PULSECRASH_ESUCCESS;
    // A report made before an error still counts as success.
    return error != PULSECRASH_ESUCCESS ? error : PULSECRASH_ENOTFOUND;
}
