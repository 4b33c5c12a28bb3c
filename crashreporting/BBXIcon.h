#pragma once
// BBXIcon: the application icon as the agent reports it to its service: PNG bytes, the hash the service
// knows the icon by, its size in pixels and whether it is prerendered.
//
// Immutable; any thread.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"

class UIImage;

class BBXIcon {
public:
    // The largest surface an icon may have: 152 x 152 pixels.
    static constexpr CGFloat kMaxSurfaceArea = 152.0 * 152.0;

    // `dataHash`: lower-case SHA-1 hex, as given.
    BBXIcon(Value::Data data, std::string dataHash, CGSize size, bool prerendered);
    // The hash is taken over `data`.
    BBXIcon(Value::Data data, CGSize size, bool prerendered);
    // The same, prerendered.
    BBXIcon(Value::Data data, CGSize size);

    // The PNG file at `path`: the hash is taken over the file's bytes as stored, `data` is the decoded
    // image encoded again as PNG. Null when the file cannot be read, decoded or encoded again.
    static std::shared_ptr<BBXIcon> iconWithPNGImageAtPath(const std::filesystem::path& path, CGSize size, bool prerendered);

    // The image's pixel surface (size times scale, both ways) is at most kMaxSurfaceArea.
    static bool isWithinMaxSurfaceAreaWithImage(const UIImage& image);

    const Value::Data& data() const { return data_; }
    const std::string& dataHash() const { return dataHash_; }
    // Pixels.
    CGSize size() const { return size_; }
    bool prerendered() const { return prerendered_; }
    CGFloat surfaceArea() const { return size_.width * size_.height; }
    bool isWithinMaxSurfaceArea() const { return surfaceArea() <= kMaxSurfaceArea; }
    // Strictly more surface than `size`.
    bool largerThanSize(CGSize size) const { return surfaceArea() > size.width * size.height; }

private:
    Value::Data data_;
    std::string dataHash_;
    CGSize size_;
    bool prerendered_ = false;
};
