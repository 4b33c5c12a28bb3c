/*
 * Keeps an annotation's content layer a sublayer of whichever host is current, and places that
 * layer. The host is held weakly, so each use locks it first and does nothing once it is gone. The
 * three placement setters only record a value and ask the superlayer to lay out again.
 * placeContentLayerAt is the shared step that each kind's positionContentLayer ends with, and the
 * fields are archived under "ChartAnnotation.*" keys.
 */
#include "framework/Source/ChartAnnotation.h"

#include <typeinfo>

#include "framework/Source/ChartAnnotationHostLayer.h"
#include "framework/Source/ChartLayer.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSObjCRuntime.h"

namespace {

const NSCodingRegistrar<ChartAnnotation> registrarOfChartAnnotation("ChartAnnotation");

}  // namespace

ChartAnnotation::~ChartAnnotation() = default;

void ChartAnnotation::setContentLayer(const std::shared_ptr<ChartLayer>& newLayer)
{
    // Setting the layer already held returns here, so that layer is not removed and added again.
    if (newLayer == contentLayer_) return;
    // The old layer leaves whatever superlayer it has, whether that is the host or some other
    // layer.
    if (contentLayer_) contentLayer_->removeFromSuperlayer();
    contentLayer_ = newLayer;
    if (!contentLayer_) return;
    // Without a live host the new layer stays detached until setAnnotationHostLayer adds it to
    // one.
    if (auto host = annotationHostLayer_.lock()) host->addSublayer(contentLayer_);
}

void ChartAnnotation::setAnnotationHostLayer(const std::shared_ptr<ChartAnnotationHostLayer>& newHost)
{
    // The comparison is with the locked host: a host that is gone reads as null, so setting null
    // after it is gone does nothing.
    if (newHost == annotationHostLayer_.lock()) return;
    if (contentLayer_) contentLayer_->removeFromSuperlayer();
    annotationHostLayer_ = newHost;
    // The content layer joins the new host only when both exist; a null host leaves the layer
    // detached.
    if (contentLayer_ && newHost) newHost->addSublayer(contentLayer_);
}

void ChartAnnotation::setContentAnchorPoint(CGPoint newAnchorPoint)
{
    if (newAnchorPoint == contentAnchorPoint_) return;
    contentAnchorPoint_ = newAnchorPoint;
    // Only a layer already in a superlayer triggers a layout; a detached annotation just keeps the
    // value for its next placement.
    if (contentLayer_ && contentLayer_->superlayer()) contentLayer_->superlayer()->setNeedsLayout();
}

void ChartAnnotation::setDisplacement(CGPoint newDisplacement)
{
    if (newDisplacement == displacement_) return;
    displacement_ = newDisplacement;
    if (contentLayer_ && contentLayer_->superlayer()) contentLayer_->superlayer()->setNeedsLayout();
}

void ChartAnnotation::setRotation(CGFloat newRotation)
{
    if (newRotation == rotation_) return;
    rotation_ = newRotation;
    if (contentLayer_ && contentLayer_->superlayer()) contentLayer_->superlayer()->setNeedsLayout();
}

void ChartAnnotation::placeContentLayerAt(CGPoint anchor)
{
    // Requires a content layer, since it is used here without a check; positionContentLayer in
    // each kind is the caller.
    contentLayer_->setAnchorPoint(contentAnchorPoint_);
    // Example: anchor (100, 50) with displacement (0, 10) puts the layer's anchor point at (100,
    // 60) in the host's coordinates.
    contentLayer_->setPosition({anchor.x + displacement_.x, anchor.y + displacement_.y});
    // The rotation replaces the whole transform each time, so any other transform set on the
    // content layer does not survive a placement.
    contentLayer_->setTransform(CATransform3DMakeRotation(rotation_, 0.0, 0.0, 1.0));
    contentLayer_->pixelAlign();
}

std::string ChartAnnotation::description() const
{
    // The content layer's own description fills the braces, or "(null)" when there is none.
    return "<" + NSObjectDescription(typeid(*this), this) + " {" + (contentLayer_ ? contentLayer_->description() : "(null)") +
           "}>";
}

void ChartAnnotation::encodeWithCoder(NSCoder& coder) const
{
    // A conditional object is written only if something else in the same archive writes the host
    // unconditionally.
    coder.encodeConditionalObject(annotationHostLayer_.lock(), "ChartAnnotation.annotationHostLayer");
    coder.encodeObject(contentLayer_, "ChartAnnotation.contentLayer");
    ChartExtensions::encodeChartPoint(coder, contentAnchorPoint_, "ChartAnnotation.contentAnchorPoint");
    ChartExtensions::encodeChartPoint(coder, displacement_, "ChartAnnotation.displacement");
    ChartExtensions::encodeCGFloat(coder, rotation_, "ChartAnnotation.rotation");
}

void ChartAnnotation::initWithCoder(NSCoder& coder)
{
    // Decoding stores the host as a weak reference only; it does not call setAnnotationHostLayer.
    annotationHostLayer_ = coder.decodeObjectOfClass<ChartAnnotationHostLayer>("ChartAnnotation.annotationHostLayer");
    contentLayer_ = coder.decodeObjectOfClass<ChartLayer>("ChartAnnotation.contentLayer");
    contentAnchorPoint_ = ChartExtensions::decodeChartPointForKey(coder, "ChartAnnotation.contentAnchorPoint");
    displacement_ = ChartExtensions::decodeChartPointForKey(coder, "ChartAnnotation.displacement");
    rotation_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartAnnotation.rotation");
}
