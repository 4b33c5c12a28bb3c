#pragma once
// ChartAxisTitle: the label that carries an axis title. Its rotation starts as NaN, so it reads along
// its axis (upwards beside a y axis). A title equals only a title: of its class, with equal offsets,
// rotations (NaN never equal), equal content layers (the same layer) and equal tick locations.

#include "framework/Source/ChartAxisLabel.h"

class ChartAxisTitle : public ChartAxisLabel {
public:
    ChartAxisTitle() = default;
    // initWithContentLayer: -- the label's defaults, then rotation NaN. The layer must not be null.
    explicit ChartAxisTitle(std::shared_ptr<ChartLayer> layer);

    // initWithText:textStyle: -- never null.
    static std::shared_ptr<ChartAxisTitle> titleWithText(std::optional<std::string> text,
                                                         std::shared_ptr<ChartTextStyle> style);
    // initWithContentLayer: -- null for a null layer.
    static std::shared_ptr<ChartAxisTitle> titleWithContentLayer(std::shared_ptr<ChartLayer> layer);

    bool isEqual(const ChartAxisLabel* other) const override;
    // The label hash of the location plus those of the rotation and the offset, modulo 2^64.
    uint64_t hash() const override;

    std::string classForCoder() const override { return "ChartAxisTitle"; }
};
