/*
 * Implements layers as an offscreen bitmap CGContext together with the size that was asked for.
 * Creation allocates a premultiplied 32-bit RGB bitmap whose pixel size comes from CGPixelCount.
 * Drawing flushes that bitmap's cairo surface and paints it into another context.
 */
#include "platform/graphics/CGContextPrivate.h"

// Layers: an offscreen bitmap context drawn into other contexts as a surface.

class CGLayer {
public:
    CGContextRef context;
    CGSize size;
};

CGLayerRef CGLayerCreateWithContext(const CGContextRef& context, CGSize size, const void*)
{
    // The given context is only checked for null; none of its settings are carried into the layer.
    if (!context || size.width <= 0 || size.height <= 0) return nullptr;
    int w = CGPixelCount(size.width), h = CGPixelCount(size.height);
    // A size that CGPixelCount maps to 0 pixels is refused as well.
    if (w == 0 || h == 0) return nullptr;
    CGContextRef c = CGBitmapContextCreate(nullptr, size_t(w), size_t(h), 8, 0, CGColorSpaceCreateDeviceRGB(),
                                           kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    if (!c) return nullptr;
    auto layer = std::make_shared<CGLayer>();
    layer->context = c;
    layer->size = size;
    return layer;
}

CGContextRef CGLayerGetContext(const CGLayerRef& layer) { return layer ? layer->context : nullptr; }
CGSize CGLayerGetSize(const CGLayerRef& layer) { return layer ? layer->size : CGSizeZero; }

void CGContextDrawLayerInRect(const CGContextRef& c, CGRect rect, const CGLayerRef& layer)
{
    if (!c || !layer) return;
    // Flushes pending drawing on the layer's surface before that surface is used as a source.
    cairo_surface_flush(layer->context->surface());
    CGContextDrawCairoSurface(c, rect, layer->context->surface(), false, true);
}

void CGContextDrawLayerAtPoint(const CGContextRef& c, CGPoint point, const CGLayerRef& layer)
{
    if (!layer) return;
    // The rectangle uses the layer's stored size in user units, not its pixel count.
    CGContextDrawLayerInRect(c, CGRectMake(point.x, point.y, layer->size.width, layer->size.height), layer);
}
