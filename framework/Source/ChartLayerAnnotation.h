#pragma once
// ChartLayerAnnotation: pins its content to one of nine anchor positions of another layer's bounds
// (the anchor layer) and follows that layer: whenever the anchor layer's bounds change the content is
// placed again at once. The graph places its title and legend this way.
//
// The anchor layer is not owned: once it is gone the annotation places nothing. The annotation stops
// following when it goes. An annotation restored from an archive does not follow its anchor layer; it
// is placed whenever its host lays out.

#include <cstdint>
#include <memory>
#include <string>

#include "framework/Source/ChartAnnotation.h"

class ChartConstraints;
class NSNotificationCenter;

// Where on the anchor layer's bounds the content sits (chart y grows upward: bottom is the lower y).
enum ChartRectAnchor : int32_t {
    ChartRectAnchorBottomLeft = 0,
    ChartRectAnchorBottom = 1,
    ChartRectAnchorBottomRight = 2,
    ChartRectAnchorLeft = 3,
    ChartRectAnchorRight = 4,
    ChartRectAnchorTopLeft = 5,
    ChartRectAnchorTop = 6,
    ChartRectAnchorTopRight = 7,
    ChartRectAnchorCenter = 8,
};

class ChartLayerAnnotation : public ChartAnnotation {
public:
    // init: there is no anchor layer, which fails the parameter assertion "newAnchorLayer".
    ChartLayerAnnotation();
    // initWithAnchorLayer: -- at the top centre of the layer (ChartRectAnchorTop), following its
    // bounds. A null layer fails the parameter assertion "newAnchorLayer".
    explicit ChartLayerAnnotation(const std::shared_ptr<ChartLayer>& newAnchorLayer);
    ~ChartLayerAnnotation() override;

    // Null when it is gone.
    std::shared_ptr<ChartLayer> anchorLayer() const { return anchorLayer_.lock(); }
    ChartRectAnchor rectAnchor() const { return rectAnchor_; }
    // A changed anchor rebuilds the constraints and places the content; a value outside the nine
    // leaves both constraints empty, which places the content at the anchor layer's point (0, 0).
    void setRectAnchor(ChartRectAnchor newAnchor);
    const std::shared_ptr<ChartConstraints>& xConstraints() const { return xConstraints_; }
    void setXConstraints(std::shared_ptr<ChartConstraints> newConstraints) { xConstraints_ = std::move(newConstraints); }
    const std::shared_ptr<ChartConstraints>& yConstraints() const { return yConstraints_; }
    void setYConstraints(std::shared_ptr<ChartConstraints> newConstraints) { yConstraints_ = std::move(newConstraints); }
    // Rebuilds both constraints from the rectangle anchor.
    void setConstraints();

    // With a content layer, a host and an anchor layer: the point the constraints give between the
    // anchor layer's edges, converted into the host, then the common placement.
    void positionContentLayer() override;

    // The base keys, then "ChartLayerAnnotation.*": the anchor layer conditionally, both constraints
    // and the anchor. Decoding takes the constraints as stored and observes nothing.
    std::string classForCoder() const override { return "ChartLayerAnnotation"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

private:
    // The object the unarchiver makes before initWithCoder.
    struct Decoding {};
    explicit ChartLayerAnnotation(Decoding) {}
    friend struct ChartLayerAnnotationRegistration;

    std::weak_ptr<ChartLayer> anchorLayer_;
    std::shared_ptr<ChartConstraints> xConstraints_;
    std::shared_ptr<ChartConstraints> yConstraints_;
    ChartRectAnchor rectAnchor_ = ChartRectAnchorTop;
    // The centre this annotation observes, so that it leaves the right one when it goes.
    std::weak_ptr<NSNotificationCenter> observedCenter_;
};
