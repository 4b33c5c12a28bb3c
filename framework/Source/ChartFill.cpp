#include "framework/Source/ChartFill.h"

#include "framework/Source/ChartFillColor.h"
#include "framework/Source/ChartFillGradient.h"
#include "framework/Source/ChartFillImage.h"
#include "platform/foundation/NSCoder.h"

namespace {

// Every kind is archived as "ChartFill" with only its own key; the first key that holds an object
// decides the kind. An archive with none of them is a fill that paints nothing.
std::shared_ptr<NSCoding> decodeFill(NSCoder& coder)
{
    if (auto color = coder.decodeObjectOfClass<ChartColor>("_ChartFillColor.fillColor"))
        return ChartFill::fillWithColor(std::move(color));
    if (auto gradient = coder.decodeObjectOfClass<ChartGradient>("_ChartFillGradient.fillGradient"))
        return ChartFill::fillWithGradient(std::move(gradient));
    if (auto image = coder.decodeObjectOfClass<ChartImage>("_ChartFillImage.fillImage"))
        return ChartFill::fillWithImage(std::move(image));
    return std::make_shared<ChartFill>();
}

[[maybe_unused]] const bool fillDecoderRegistered = [] {
    NSCodingRegistry::registerDecoder("ChartFill", decodeFill);
    return true;
}();

}  // namespace

ChartFill::~ChartFill() = default;

std::shared_ptr<ChartFill> ChartFill::fillWithColor(std::shared_ptr<ChartColor> color)
{
    return std::make_shared<ChartFillColor>(std::move(color));
}

std::shared_ptr<ChartFill> ChartFill::fillWithGradient(std::shared_ptr<ChartGradient> gradient)
{
    return std::make_shared<ChartFillGradient>(std::move(gradient));
}

std::shared_ptr<ChartFill> ChartFill::fillWithImage(std::shared_ptr<ChartImage> image)
{
    return std::make_shared<ChartFillImage>(std::move(image));
}
