#pragma once
// ChartAnnotation: places one content layer on an annotation host layer (ChartAnnotationHostLayer.h)
// at a position computed from something else. This base owns the content layer, knows its host, and
// holds the content anchor point, displacement and rotation that every kind applies alike; each kind
// (ChartLayerAnnotation, the plot-space annotation) computes the anchor point in positionContentLayer.
//
// An annotation is inert until a host adopts it (the host calls setAnnotationHostLayer); from then on
// its content layer is a sublayer of the host, placed whenever the host lays out. The host is not
// owned: once it is gone the annotation places nothing. Main thread only, with the layer tree.

#include <memory>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/graphics/CGGeometry.h"

class ChartAnnotationHostLayer;
class ChartLayer;

class ChartAnnotation : public NSCoding {
public:
    // init: no host, no content, anchor point (0.5, 0.5), no displacement, no rotation.
    ChartAnnotation() = default;
    ~ChartAnnotation() override;

    const std::shared_ptr<ChartLayer>& contentLayer() const { return contentLayer_; }
    // Another layer: the old one leaves its superlayer, the new one (when there is one) becomes a
    // sublayer of the host (when there is one).
    void setContentLayer(const std::shared_ptr<ChartLayer>& newLayer);
    // Null when there is none or it is gone.
    std::shared_ptr<ChartAnnotationHostLayer> annotationHostLayer() const { return annotationHostLayer_.lock(); }
    // Another host (not retained): the content layer leaves its superlayer and joins the new host.
    // Called by the host as it adds and removes the annotation.
    void setAnnotationHostLayer(const std::shared_ptr<ChartAnnotationHostLayer>& newHost);

    // Fractions of the content layer's bounds that sit on the computed point.
    CGPoint contentAnchorPoint() const { return contentAnchorPoint_; }
    // Added to the computed point, in host-layer units.
    CGPoint displacement() const { return displacement_; }
    // Radians about the z axis.
    CGFloat rotation() const { return rotation_; }
    // Each stores a changed value and asks the content layer's superlayer to lay out again; nothing
    // moves before that layout.
    void setContentAnchorPoint(CGPoint newAnchorPoint);
    void setDisplacement(CGPoint newDisplacement);
    void setRotation(CGFloat newRotation);

    // Places the content layer; the base does nothing.
    virtual void positionContentLayer() {}

    // "<<ChartAnnotation: 0x...> {content layer description}>".
    virtual std::string description() const;

    // "ChartAnnotation.*": the host conditionally, the content layer, anchor point, displacement and
    // rotation. Decoding takes the fields as stored and adds nothing to any layer.
    std::string classForCoder() const override { return "ChartAnnotation"; }
    void encodeWithCoder(NSCoder& coder) const override;
    virtual void initWithCoder(NSCoder& coder);

protected:
    // The common tail of every kind: anchor point, position at `anchor` + displacement, rotation, then
    // pixel alignment of the content layer. `anchor` is in the host's coordinates.
    void placeContentLayerAt(CGPoint anchor);

private:
    std::weak_ptr<ChartAnnotationHostLayer> annotationHostLayer_;
    std::shared_ptr<ChartLayer> contentLayer_;
    CGPoint contentAnchorPoint_{0.5, 0.5};
    CGPoint displacement_{0.0, 0.0};
    CGFloat rotation_ = 0.0;
};
