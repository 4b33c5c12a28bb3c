/*
 * Writes Objective-C class metadata in the modern layout into a Mach-O fixture, so that tests can
 * read it back. The constructor adds every section once. addClass writes a metaclass and then a
 * class whose isa points at it. addCategory writes a category that points at a class record
 * addClass returned. Method lists, names and records are appended to sections shared by all calls,
 * so every offset returned is an offset within its section that later calls pass back in.
 */
#pragma once
// Class metadata of the modern layout written into a Mach-O image (tests/support/MachOFixtureBuilder.h),
// for the crash engine's metadata tests and the seeds of its fuzz target. Header-only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/MachCPU.h"
#include "tests/support/MachOFixtureBuilder.h"

struct Method {
    std::string selector;
    // Offset of the implementation in __text.
    uint64_t imp;
};

// Class metadata of the modern layout, written into an image: class and category lists, class records
// and their read-write and read-only data, method lists and names.
class ModernMetadata {
public:
    ModernMetadata(bool is64, bool swapped, bool withCategoryList = true)
        : builder(is64, swapped, Kernel::kMachCPUTypeARM64, 0)
    {
        text = builder.addSection("__TEXT", "__text");
        // 0x400 zero bytes, so that Method::imp offsets below that fall inside __text.
        builder.appendZeros(text, 0x400);
        names = builder.addSection("__TEXT", "__objc_methname");
        // A single NUL first, so that the first name written does not start at offset 0.
        builder.append(names, std::string(1, '\0'));
        classList = builder.addSection("__DATA", "__objc_classlist");
        // With withCategoryList false the section takes another name, so no category list is
        // found, though addCategory still appends its entries there.
        categoryList = builder.addSection("__DATA", withCategoryList ? "__objc_catlist" : "__objc_unused");
        constants = builder.addSection("__DATA", "__objc_const");
        data = builder.addSection("__DATA", "__objc_data");
        readWrite = builder.addSection("__DATA", "__data");
    }

    // A class with its metaclass; returns the class record's offset in __objc_data.
    uint64_t addClass(const std::string& name, const std::vector<Method>& instanceMethods, const std::vector<Method>& classMethods, bool realized = true,
                      bool listed = true, uint32_t entrySize = 0)
    {
        // The metaclass is written first because the class's isa needs its offset; it carries the
        // class methods under the same name.
        const uint64_t metaclass = classRecord(std::nullopt, name, classMethods, realized, entrySize);
        const uint64_t record = classRecord(metaclass, name, instanceMethods, realized, entrySize);
        // An unlisted class stays out of __objc_classlist and is reached only through pointers to
        // it, such as a category's.
        if (listed) builder.appendPointer(classList, data, record);
        return record;
    }

    void addCategory(uint64_t classRecordOffset, const std::vector<Method>& instanceMethods, const std::vector<Method>& classMethods)
    {
        // An empty vector writes no list; its slot in the record is then written as a null
        // pointer, so the 0 here is never used as an offset.
        const uint64_t instances = instanceMethods.empty() ? 0 : methodList(instanceMethods);
        const uint64_t classes = classMethods.empty() ? 0 : methodList(classMethods);
        builder.align(constants, 8);
        // The category record is six pointer words: the name (always "Category"), the class,
        // instance methods, class methods and two null words. Its method lists are written
        // beforehand, so the record stays contiguous.
        const uint64_t category = builder.appendPointer(constants, names, string("Category"));
        builder.appendPointer(constants, data, classRecordOffset);
        pointerOrNull(constants, instanceMethods.empty(), constants, instances);
        pointerOrNull(constants, classMethods.empty(), constants, classes);
        builder.appendPointerValue(constants, 0);
        builder.appendPointerValue(constants, 0);
        builder.appendPointer(categoryList, constants, category);
    }

    // Each call appends a new copy of the name, so equal selectors or class names get separate
    // offsets.
    uint64_t string(const std::string& text) { return builder.append(names, text + '\0'); }

    MachOFixtureBuilder builder;
    int text, names, classList, categoryList, constants, data, readWrite;

private:
    void pointerOrNull(int section, bool null, int target, uint64_t offset)
    {
        if (null) builder.appendPointerValue(section, 0);
        else builder.appendPointer(section, target, offset);
    }

    uint64_t methodList(const std::vector<Method>& methods, uint32_t entrySize = 0)
    {
        const size_t word = builder.pointerSize();
        builder.align(constants, 8);
        // The list header is the entry size and then the count. By default the entry size is three
        // words (24 on 64-bit, 12 on 32-bit), but entries are written as three words whatever
        // entrySize says.
        const uint64_t list = builder.append32(constants, entrySize != 0 ? entrySize : static_cast<uint32_t>(3 * word));
        builder.append32(constants, static_cast<uint32_t>(methods.size()));
        for (const Method& method : methods) {
            builder.appendPointer(constants, names, string(method.selector));
            // The middle word of each entry is written as zero.
            builder.appendPointerValue(constants, 0);
            builder.appendPointer(constants, text, method.imp);
        }
        return list;
    }

    // A class record (isa to `metaclass`, or 0 for a metaclass itself) with its read-write and read-only
    // data.
    uint64_t classRecord(std::optional<uint64_t> metaclass, const std::string& name, const std::vector<Method>& methods, bool realized, uint32_t entrySize)
    {
        const bool is64 = builder.is64();
        // The method list is written before the read-only data, so that the read-only data is one
        // block after the alignment.
        const uint64_t list = methods.empty() ? 0 : methodList(methods, entrySize);
        const uint64_t className = string(name);
        builder.align(constants, 8);
        // Read-only data: 24 zero bytes on 64-bit (16 on 32-bit), then the name pointer, the
        // method list pointer or null, then 32 (16) more zero bytes.
        const uint64_t readOnly = builder.appendZeros(constants, is64 ? 24 : 16);
        builder.appendPointer(constants, names, className);
        pointerOrNull(constants, methods.empty(), constants, list);
        builder.appendZeros(constants, is64 ? 32 : 16);

        builder.align(readWrite, 8);
        // Read-write data is a flags word with its top bit set when the class is realized, a zero
        // word and a pointer to the read-only data.
        const uint64_t rw = builder.append32(readWrite, realized ? 0x80000000u : 0);
        builder.append32(readWrite, 0);
        builder.appendPointer(readWrite, constants, readOnly);

        builder.align(data, 8);
        // The class record is five pointer words: isa (null for a metaclass), three zero words and
        // the read-write pointer. The offset returned is that of isa.
        const uint64_t record = metaclass ? builder.appendPointer(data, data, *metaclass) : builder.appendPointerValue(data, 0);
        builder.appendPointerValue(data, 0);
        builder.appendPointerValue(data, 0);
        builder.appendPointerValue(data, 0);
        builder.appendPointer(data, readWrite, rw);
        return record;
    }
};
