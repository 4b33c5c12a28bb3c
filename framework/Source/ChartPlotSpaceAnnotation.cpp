/*
 * Keeps an annotation anchored to a point in plot coordinates. The constructor stores the plot
 * space and anchor and observes that plot space's mapping notification. A mapping or anchor change
 * asks the content layer's superlayer for a new layout. positionContentLayer maps the anchor
 * through the plot space into the plot area, then converts it into the host layer. The destructor
 * removes the observer, and decoding builds the object without the asserting constructor.
 */
#include "framework/Source/ChartPlotSpaceAnnotation.h"

#include "framework/Source/ChartAnnotationHostLayer.h"
#include "framework/Source/ChartLayer.h"
#include "framework/Source/ChartPlotSpace.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"

// Decoding must not run the initialisers, which insist on a plot space.
struct ChartPlotSpaceAnnotationRegistration {
    // Registers a maker that uses the Decoding constructor and a step that runs initWithCoder on
    // the made object.
    ChartPlotSpaceAnnotationRegistration()
    {
        NSCodingRegistry::ClassEntry entry;
        entry.make = [] {
            return std::shared_ptr<NSCoding>(new ChartPlotSpaceAnnotation(ChartPlotSpaceAnnotation::Decoding{}));
        };
        entry.initWithCoder = [](NSCoding& object, NSCoder& coder) {
            // The reference cast throws std::bad_cast if the object handed over is not a plot
            // space annotation.
            dynamic_cast<ChartPlotSpaceAnnotation&>(object).initWithCoder(coder);
        };
        NSCodingRegistry::registerClass("ChartPlotSpaceAnnotation", std::move(entry));
    }
};

namespace {

const ChartPlotSpaceAnnotationRegistration plotSpaceAnnotationRegistration;

// Points are equal when they have the same length and each pair is the same pointer (both null
// included) or two numbers that isEqualToNumber calls equal; a null against a number differs.
bool samePoint(const ChartPlotSpaceAnnotation::PlotPoint& a, const ChartPlotSpaceAnnotation::PlotPoint& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        if (!a[i] || !b[i] || !a[i]->isEqualToNumber(*b[i])) return false;
    }
    return true;
}

}  // namespace

// Passes a null plot space, so this constructor always reaches the newPlotSpace assertion.
ChartPlotSpaceAnnotation::ChartPlotSpaceAnnotation() : ChartPlotSpaceAnnotation(nullptr, {}) {}

ChartPlotSpaceAnnotation::ChartPlotSpaceAnnotation(const std::shared_ptr<ChartPlotSpace>& newPlotSpace,
                                                   PlotPoint newAnchorPlotPoint)
{
    if (!newPlotSpace) NSAssertionFailedParameter("newPlotSpace", "framework/Source/ChartPlotSpaceAnnotation", __LINE__);
    plotSpace_ = newPlotSpace;
    anchorPlotPoint_ = std::move(newAnchorPlotPoint);
    auto center = NSNotificationCenter::defaultCenter();
    // The handler runs on the posting thread while this annotation lives: the destructor removes it.
    center->addObserver(this, [this](const NSNotification&) { setContentNeedsLayout(); },
                        ChartPlotSpaceCoordinateMappingDidChangeNotification,
                        static_cast<const ChartPlotSpace*>(newPlotSpace.get()));
    // The center is held weakly, so the destructor removes the observer only while the center
    // still exists.
    observedCenter_ = center;
}

ChartPlotSpaceAnnotation::~ChartPlotSpaceAnnotation()
{
    if (auto center = observedCenter_.lock()) center->removeObserver(this);
}

void ChartPlotSpaceAnnotation::setAnchorPlotPoint(PlotPoint newAnchorPlotPoint)
{
    // An equal anchor asks for no layout.
    if (samePoint(newAnchorPlotPoint, anchorPlotPoint_)) return;
    anchorPlotPoint_ = std::move(newAnchorPlotPoint);
    setContentNeedsLayout();
}

void ChartPlotSpaceAnnotation::setContentNeedsLayout()
{
    const std::shared_ptr<ChartLayer>& content = contentLayer();
    // Nothing happens without a content layer, or before the content layer has a superlayer.
    if (content && content->superlayer()) content->superlayer()->setNeedsLayout();
}

void ChartPlotSpaceAnnotation::positionContentLayer()
{
    const std::shared_ptr<ChartLayer>& content = contentLayer();
    const std::shared_ptr<ChartAnnotationHostLayer> host = annotationHostLayer();
    // Any missing piece, or an empty anchor, leaves the content where it is.
    if (!content || !host || anchorPlotPoint_.empty() || !plotSpace_) return;

    std::vector<NSDecimal> decimalPoint;
    decimalPoint.reserve(anchorPlotPoint_.size());
    // A null number becomes a default decimal, so the array keeps the anchor's length; passing
    // that length lets the plot space's count check apply.
    for (const auto& number : anchorPlotPoint_) decimalPoint.push_back(number ? number->decimalValue() : NSDecimal{});
    const CGPoint plotAreaViewPoint = plotSpace_->plotAreaViewPointForPlotPoint(decimalPoint.data(), decimalPoint.size());

    CGPoint anchor = CGPointZero;
    // Without a plot area the content goes to the zero point.
    if (const auto plotArea = plotSpace_->plotArea()) anchor = plotArea->convertPointToLayer(plotAreaViewPoint, host.get());
    placeContentLayerAt(anchor);
}

void ChartPlotSpaceAnnotation::encodeWithCoder(NSCoder& coder) const
{
    ChartAnnotation::encodeWithCoder(coder);
    coder.encodeArrayOfObjects(anchorPlotPoint_, "ChartPlotSpaceAnnotation.anchorPlotPoint");
    // Conditional: the plot space is written only if something else in the archive writes it.
    coder.encodeConditionalObject(plotSpace_, "ChartPlotSpaceAnnotation.plotSpace");
}

void ChartPlotSpaceAnnotation::initWithCoder(NSCoder& coder)
{
    ChartAnnotation::initWithCoder(coder);
    // A missing array (no value) gives an empty anchor, which positionContentLayer then ignores.
    anchorPlotPoint_ = coder.decodeArrayOfObjectsOfClass<NSNumber>("ChartPlotSpaceAnnotation.anchorPlotPoint").value_or(PlotPoint{});
    plotSpace_ = coder.decodeObjectOfClass<ChartPlotSpace>("ChartPlotSpaceAnnotation.plotSpace");
}
