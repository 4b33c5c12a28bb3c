/*
 * Wraps an application icon's PNG bytes with a SHA-1 hex hash, its pixel size and a prerendered
 * flag. The constructors delegate down to the one that stores every field. iconWithPNGImageAtPath
 * reads a file, decodes it, encodes it again as PNG and keeps the hash of the file's stored bytes,
 * so that icon's hash need not equal a hash of data().
 */
#include "crashreporting/BBXIcon.h"

#include <string_view>
#include <utility>

#include "crashreporting/BBXAppIconController.h"
#include "crashreporting/BBXIdentity.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/graphics/UIImage.h"

namespace {

std::string hashOf(const Value::Data& bytes)
{
    return BBXSHA1HexString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

BBXIcon::BBXIcon(Value::Data data, std::string dataHash, CGSize size, bool prerendered)
    : data_(std::move(data)), dataHash_(std::move(dataHash)), size_(size), prerendered_(prerendered)
{
}

BBXIcon::BBXIcon(Value::Data data, CGSize size, bool prerendered) : BBXIcon(data, hashOf(data), size, prerendered) {}

BBXIcon::BBXIcon(Value::Data data, CGSize size) : BBXIcon(std::move(data), size, true) {}

std::shared_ptr<BBXIcon> BBXIcon::iconWithPNGImageAtPath(const std::filesystem::path& path, CGSize size, bool prerendered)
{
    const std::optional<Value::Data> file = readFile(path);
    if (!file) return nullptr;
    // The hash is taken before decoding, because the re-encoded PNG may differ byte for byte from
    // the file.
    std::string hash = hashOf(*file);
    const std::shared_ptr<UIImage> image = UIImage::imageWithData(*file);
    if (!image) return nullptr;
    Value::Data png = UIImagePNGRepresentation(image);
    if (png.empty()) return nullptr;
    return std::make_shared<BBXIcon>(std::move(png), std::move(hash), size, prerendered);
}

bool BBXIcon::isWithinMaxSurfaceAreaWithImage(const UIImage& image)
{
    // The test is inclusive: a 152 x 152 pixel image gives 23,104, exactly the limit, and passes.
    const CGSize pixels = BBXAppIconController::sizeForImage(image);
    return pixels.width * pixels.height <= kMaxSurfaceArea;
}
