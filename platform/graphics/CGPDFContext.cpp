/*
 * Creates PDF-kind CGContexts on cairo PDF surfaces that write either into a byte vector (the data
 * consumer) or to a file. Both creators pass through pdfContext, which takes ownership of the
 * surface. It gives the context a transform that flips y, so the media box's lower-left corner
 * lands at the bottom-left of the page. Pages are begun and ended through the general context
 * calls, and CGPDFContextClose finishes the document.
 */
#include "platform/graphics/CGContextPrivate.h"

#include <cairo-pdf.h>
#include <algorithm>

// PDF contexts: a document written to a data consumer or a file, page by page.

namespace {

// cairo's write callback: appends each chunk to the vector passed as the closure and never reports
// an error.
cairo_status_t writeToConsumer(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

CGContextRef pdfContext(cairo_surface_t* surface, const CGRect* mediaBox)
{
    // Consumes the surface: a failed surface is destroyed here, so callers must not use it after
    // the call.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    CGRect box = mediaBox ? CGRectStandardize(*mediaBox) : CGRectMake(0, 0, 612, 792);
    // Maps (x, y) to (x − origin.x, origin.y + height − y). For the default box 0, 0, 612, 792 the
    // user origin (0, 0) goes to cairo's (0, 792), the bottom-left of the page.
    auto c = std::make_shared<CGContext>(CGContext::Kind::PDF, surface,
                                         CGAffineTransformMake(1, 0, 0, -1, -box.origin.x, box.size.height + box.origin.y),
                                         CGPixelCount(box.size.width), CGPixelCount(box.size.height));
    c->mediaBox = box;
    return c;
}

}  // namespace

CGDataConsumerRef CGDataConsumerCreateWithData() { return std::make_shared<std::vector<uint8_t>>(); }

CGContextRef CGPDFContextCreate(const CGDataConsumerRef& consumer, const CGRect* mediaBox, const void*)
{
    if (!consumer) return nullptr;
    CGRect box = mediaBox ? CGRectStandardize(*mediaBox) : CGRectMake(0, 0, 612, 792);
    // cairo needs positive page sizes, so an empty box becomes 1 point on that side.
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(writeToConsumer, consumer.get(), std::max(1.0, box.size.width),
                                                                   std::max(1.0, box.size.height));
    CGContextRef c = pdfContext(surface, &box);
    // The surface holds only a raw pointer to the vector. Keeping the shared consumer on the
    // context keeps that vector alive while the surface can still write.
    if (c) c->consumer = consumer;
    return c;
}

CGContextRef CGPDFContextCreateWithURL(const std::filesystem::path& path, const CGRect* mediaBox, const void*)
{
    CGRect box = mediaBox ? CGRectStandardize(*mediaBox) : CGRectMake(0, 0, 612, 792);
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), std::max(1.0, box.size.width), std::max(1.0, box.size.height));
    return pdfContext(surface, &box);
}

// The page-info argument is ignored.
void CGPDFContextBeginPage(const CGContextRef& c, const void*) { CGContextBeginPage(c, nullptr); }
void CGPDFContextEndPage(const CGContextRef& c) { CGContextEndPage(c); }

void CGPDFContextClose(const CGContextRef& c)
{
    if (c) c->closeDocument();
}
