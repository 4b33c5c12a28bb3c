/*
 * Decodes JPEG bytes into an 8-bit RGB CGImage and encodes a CGImage back into JPEG bytes, calling
 * libjpeg through the function table of the shared JPEGLibrary. Both directions install the same
 * error manager. Its fatal-error hook longjmps back to a setjmp point in the calling function,
 * which destroys the codec object and returns null or an empty vector instead of letting the
 * library exit. Decoding fills one packed buffer for the whole image and hands it to the new
 * image's data provider. Encoding reads the image pixel by pixel into one scanline that is reused
 * for every row.
 */
#include "platform/graphics/CGImageJPEG.h"

#include <csetjmp>
#include <cstdlib>

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGColor.h"
#include "platform/graphics/JPEGLibrary.h"

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: jump back out.
struct ErrorManager {
    // Must stay the first member: leave() casts the library's jpeg_error_mgr pointer back to the
    // whole ErrorManager.
    jpeg_error_mgr base;
    // Set by setjmp in each codec function before any library call that can fail.
    std::jmp_buf jump;
};

void leave(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Installed as emit_message so that warnings and trace messages are dropped instead of printed.
void quiet(j_common_ptr, int) {}

}  // namespace

CGImageRef CGImageCreateWithJPEGDataProvider(const CGDataProviderRef& source, const CGFloat* decode, bool shouldInterpolate,
                                             CGColorRenderingIntent intent)
{
    if (!source) return nullptr;
    const std::vector<uint8_t>& bytes = source->bytes();
    // The data must begin with the start-of-image marker FF D8, checked before the library is even
    // loaded.
    if (bytes.size() < 3 || bytes[0] != 0xff || bytes[1] != 0xd8) return nullptr;
    const JPEGLibrary* jpeg = JPEGLibrary::shared();
    // A null shared library means libjpeg is not available, and decoding then fails the same way
    // as bad data.
    if (!jpeg) return nullptr;

    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg->jpeg_std_error(&errors.base);
    errors.base.error_exit = leave;
    errors.base.emit_message = quiet;
    std::vector<uint8_t> pixels;
    size_t width = 0, height = 0;
    // setjmp returns 0 here and 1 when leave() jumps back from any later library call, which frees
    // what the decompressor allocated. It has to come before jpeg_CreateDecompress, because that
    // call can already fail.
    if (setjmp(errors.jump)) {
        jpeg->jpeg_destroy_decompress(&info);
        return nullptr;
    }
    jpeg->jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof(info));
    jpeg->jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg->jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg->jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // Asking for RGB output makes the library do the colour conversion itself; a conversion it
    // cannot do raises an error and so ends in null.
    info.out_color_space = JCS_RGB;
    jpeg->jpeg_start_decompress(&info);
    width = info.output_width;
    height = info.output_height;
    // The output size is known only after jpeg_start_decompress. Rows are packed at 3 bytes per
    // pixel with no padding.
    pixels.resize(width * height * 3);
    while (info.output_scanline < info.output_height) {
        // Each row starts at scanline × width × 3: with width 4, scanline 2 begins at byte 24.
        // Each call asks for one row, and the loop runs until output_height rows are done.
        JSAMPROW row = pixels.data() + size_t(info.output_scanline) * width * 3;
        jpeg->jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg->jpeg_finish_decompress(&info);
    jpeg->jpeg_destroy_decompress(&info);

    // The layout arguments (8 bits per component, 24 per pixel, width × 3 bytes per row) match the
    // packed buffer filled above.
    CGImageRef image = CGImageCreate(width, height, 8, 24, width * 3, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaNone,
                                     CGDataProviderCreateWithData(std::move(pixels)), decode, shouldInterpolate, intent);
    return image;
}

std::vector<uint8_t> CGImageJPEGRepresentation(const CGImageRef& image, CGFloat quality)
{
    if (!image) return {};
    const size_t width = CGImageGetWidth(image);
    const size_t height = CGImageGetHeight(image);
    if (width == 0 || height == 0) return {};
    const JPEGLibrary* jpeg = JPEGLibrary::shared();
    if (!jpeg) return {};
    // One scanline buffer, reused for every row.
    std::vector<uint8_t> row(width * 3);

    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg->jpeg_std_error(&errors.base);
    errors.base.error_exit = leave;
    errors.base.emit_message = quiet;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    // On any library error, destroy the compressor and free the partly written output buffer;
    // std::free also accepts the null the buffer starts as.
    if (setjmp(errors.jump)) {
        jpeg->jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg->jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof(info));
    // The library allocates buffer and grows it as it writes; buffer and length are final only
    // after jpeg_finish_compress.
    jpeg->jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour fields must be set before this call.
    jpeg->jpeg_set_defaults(&info);
    // Quality is clamped to 0…1 and scaled to libjpeg's 0…100, so 0.856 gives lround(85.6) = 86.
    // force_baseline TRUE keeps the quantisation tables within baseline limits.
    jpeg->jpeg_set_quality(&info, int(std::lround(std::clamp<CGFloat>(quality, 0, 1) * 100)), TRUE);
    jpeg->jpeg_start_compress(&info, TRUE);
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            // Each channel is scaled by alpha: r = 200 with a = 128 gives 25600 / 255 = 100 after
            // truncation; a = 255 keeps the channel and a = 0 gives black.
            const CGPixel p = CGImageGetPixel(image, x, y);
            // Over black, as a picture without alpha shows it.
            row[x * 3] = uint8_t(p.r * p.a / 255);
            row[x * 3 + 1] = uint8_t(p.g * p.a / 255);
            row[x * 3 + 2] = uint8_t(p.b * p.a / 255);
        }
        JSAMPROW line = row.data();
        jpeg->jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg->jpeg_finish_compress(&info);
    jpeg->jpeg_destroy_compress(&info);
    // Copying the bytes out lets the library's allocation be freed while the caller gets an
    // ordinary vector.
    std::vector<uint8_t> out(buffer, buffer + length);
    std::free(buffer);
    return out;
}
