#pragma once
// ChartAxisLabel: one tick label of an axis -- a content layer (usually a ChartTextLayer) tied to a tick
// location, with its distance from the axis (offset), a rotation and an alignment along the axis. The
// axis makes its labels, puts their content layers into the plot area's axis-label group and asks each
// label to place itself beside the view point of its tick.
//
// Labels compare equal, and hash, by tick location alone, so an axis's label set holds one label per
// location and a probe label finds the label of a location. The label owns its content layer. Main
// thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "framework/Source/ChartDefinitions.h"
#include "platform/foundation/NSCoding.h"
#include "platform/foundation/NSDecimal.h"

class ChartLayer;
class ChartTextStyle;

class ChartAxisLabel : public NSCoding {
public:
    // The plain object, as decoding starts it: no content layer, every number 0.
    ChartAxisLabel() = default;
    // initWithContentLayer: -- offset 20, rotation 0, alignment centre, tick location 0. The layer must
    // not be null (the factories below answer null for a null layer).
    explicit ChartAxisLabel(std::shared_ptr<ChartLayer> layer);
    ~ChartAxisLabel() override = default;
    ChartAxisLabel(const ChartAxisLabel&) = delete;
    ChartAxisLabel& operator=(const ChartAxisLabel&) = delete;

    // initWithText:textStyle: -- a label whose content layer is a new text layer of the text and style
    // (either may be missing). Never null.
    static std::shared_ptr<ChartAxisLabel> labelWithText(std::optional<std::string> text,
                                                         std::shared_ptr<ChartTextStyle> style);
    // initWithContentLayer: -- null for a null layer.
    static std::shared_ptr<ChartAxisLabel> labelWithContentLayer(std::shared_ptr<ChartLayer> layer);

    const std::shared_ptr<ChartLayer>& contentLayer() const { return contentLayer_; }
    void setContentLayer(std::shared_ptr<ChartLayer> layer) { contentLayer_ = std::move(layer); }
    CGFloat offset() const { return offset_; }
    void setOffset(CGFloat newOffset) { offset_ = newOffset; }
    // Radians; NaN: pi/2 when the label is pushed along x (the title of a y axis reads upwards), else 0.
    CGFloat rotation() const { return rotation_; }
    void setRotation(CGFloat newRotation) { rotation_ = newRotation; }
    ChartAlignment alignment() const { return alignment_; }
    void setAlignment(ChartAlignment newAlignment) { alignment_ = newAlignment; }
    // Setting it only stores it.
    NSDecimal tickLocation() const { return tickLocation_; }
    void setTickLocation(NSDecimal newLocation) { tickLocation_ = newLocation; }

    // Places the content layer beside `point` (plot-area coordinates): pushed `offset` away along
    // `coordinate` on the `direction` side (none counts as negative), rotated, shifted by the alignment,
    // anchored on the edge that faces the axis, then pixel-aligned. Nothing without a content layer. A
    // coordinate other than x and y, or a direction other than -1, 0 and +1, raises
    // NSInvalidArgumentException.
    void positionRelativeToViewPoint(CGPoint point, ChartCoordinate coordinate, ChartSign direction);
    // The same at the midpoint of the two points.
    void positionBetweenViewPoint(CGPoint firstPoint, CGPoint secondPoint, ChartCoordinate coordinate,
                                  ChartSign direction);

    // True for the same object; otherwise `other` must be of this label's class or a subclass of it and
    // the tick locations equal as decimals (so a label equals a title, not the reverse).
    virtual bool isEqual(const ChartAxisLabel* other) const;
    // The tick location as a double: 0 for NaN, else its magnitude modulo 2^64.
    virtual uint64_t hash() const;
    // "<ChartAxisLabel: 0x... {content layer}>".
    std::string description() const;

    // "ChartAxisLabel.contentLayer", ".offset", ".rotation", ".alignment", ".tickLocation".
    std::string classForCoder() const override { return "ChartAxisLabel"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder);

    // The label hash of one number (NaN gives 0); titles add theirs from it.
    static uint64_t hashOfDouble(double value);

private:
    std::shared_ptr<ChartLayer> contentLayer_;
    CGFloat offset_ = 0.0;
    CGFloat rotation_ = 0.0;
    ChartAlignment alignment_ = ChartAlignmentLeft;
    NSDecimal tickLocation_{};
};
