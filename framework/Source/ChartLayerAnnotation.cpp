/*
 * Places a content layer at one of nine points of an anchor layer's bounds, and places it again
 * whenever that layer's bounds change. The public constructor keeps a weak anchor, builds the x
 * and y constraints from the rectangle anchor, and registers a bounds observer that calls
 * positionContentLayer; the destructor leaves the centre it registered with. positionContentLayer
 * evaluates the constraints between the anchor's edges and converts that point into the host. A
 * decoded annotation registers no observer.
 */
#include "framework/Source/ChartLayerAnnotation.h"

#include "framework/Source/ChartAnnotationHostLayer.h"
#include "framework/Source/ChartConstraints.h"
#include "framework/Source/ChartLayer.h"
#include "platform/foundation/KnownEnum.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNotificationCenter.h"

// Decoding must not run the initialisers, which insist on an anchor layer.
struct ChartLayerAnnotationRegistration {
    ChartLayerAnnotationRegistration()
    {
        NSCodingRegistry::ClassEntry entry;
        // The unarchiver builds the object through the Decoding tag, so no anchor is asserted and
        // no observer is registered; initWithCoder then fills it in.
        entry.make = [] { return std::shared_ptr<NSCoding>(new ChartLayerAnnotation(ChartLayerAnnotation::Decoding{})); };
        entry.initWithCoder = [](NSCoding& object, NSCoder& coder) { dynamic_cast<ChartLayerAnnotation&>(object).initWithCoder(coder); };
        NSCodingRegistry::registerClass("ChartLayerAnnotation", std::move(entry));
    }
};

namespace {

// A namespace-scope object, so the class is registered during static initialisation, before any
// archive is read.
const ChartLayerAnnotationRegistration layerAnnotationRegistration;

}  // namespace

// Passes a null anchor, so a default-constructed annotation always trips the parameter assertion
// below.
ChartLayerAnnotation::ChartLayerAnnotation() : ChartLayerAnnotation(nullptr) {}

ChartLayerAnnotation::ChartLayerAnnotation(const std::shared_ptr<ChartLayer>& newAnchorLayer)
{
    NSParameterAssert(newAnchorLayer);
    anchorLayer_ = newAnchorLayer;
    // rectAnchor_ starts as ChartRectAnchorTop, so x gets the relative 0.5 constraint and y the
    // upper-edge one.
    setConstraints();
    auto center = NSNotificationCenter::defaultCenter();
    // The handler runs on the posting thread while this annotation lives: the destructor removes it.
    center->addObserver(this, [this](const NSNotification&) { positionContentLayer(); }, ChartLayerBoundsDidChangeNotification,
                        static_cast<const ChartLayer*>(newAnchorLayer.get()));
    // Held weakly and locked in the destructor, so a centre that is already gone is not asked to
    // remove anything.
    observedCenter_ = center;
}

ChartLayerAnnotation::~ChartLayerAnnotation()
{
    if (auto center = observedCenter_.lock()) center->removeObserver(this);
}

void ChartLayerAnnotation::setRectAnchor(ChartRectAnchor newAnchor)
{
    // With the same anchor the constraints stay as they are, including any set directly through
    // setXConstraints or setYConstraints.
    if (newAnchor == rectAnchor_) return;
    rectAnchor_ = newAnchor;
    setConstraints();
    positionContentLayer();
}

void ChartLayerAnnotation::setConstraints()
{
    std::shared_ptr<ChartConstraints> x, y;
    auto lower = [] { return ChartConstraints::constraintWithLowerOffset(0.0); };
    auto upper = [] { return ChartConstraints::constraintWithUpperOffset(0.0); };
    auto middle = [] { return ChartConstraints::constraintWithRelativeOffset(0.5); };
    // There is no default branch: an anchor outside the nine leaves x and y null, and
    // positionContentLayer then uses 0 on both axes.
    switch (rectAnchor_) {
    case ChartRectAnchorBottomLeft: x = lower(), y = lower(); break;
    case ChartRectAnchorBottom: x = middle(), y = lower(); break;
    case ChartRectAnchorBottomRight: x = upper(), y = lower(); break;
    case ChartRectAnchorLeft: x = lower(), y = middle(); break;
    case ChartRectAnchorRight: x = upper(), y = middle(); break;
    case ChartRectAnchorTopLeft: x = lower(), y = upper(); break;
    case ChartRectAnchorTop: x = middle(), y = upper(); break;
    case ChartRectAnchorTopRight: x = upper(), y = upper(); break;
    case ChartRectAnchorCenter: x = middle(), y = middle(); break;
    }
    setXConstraints(std::move(x));
    setYConstraints(std::move(y));
}

void ChartLayerAnnotation::positionContentLayer()
{
    const std::shared_ptr<ChartLayer>& content = contentLayer();
    const std::shared_ptr<ChartAnnotationHostLayer> host = annotationHostLayer();
    const std::shared_ptr<ChartLayer> anchor = anchorLayer_.lock();
    // If any of the three is missing, nothing is placed and the content keeps its last position.
    if (!content || !host || !anchor) return;
    const CGRect bounds = anchor->bounds();
    // Without a constraint the coordinate is 0, as a message to nil answers.
    const CGFloat x = xConstraints_ ? xConstraints_->positionForLowerBound(CGRectGetMinX(bounds), CGRectGetMaxX(bounds)) : 0.0;
    const CGFloat y = yConstraints_ ? yConstraints_->positionForLowerBound(CGRectGetMinY(bounds), CGRectGetMaxY(bounds)) : 0.0;
    placeContentLayerAt(host->convertPointFromLayer({x, y}, anchor.get()));
}

void ChartLayerAnnotation::encodeWithCoder(NSCoder& coder) const
{
    ChartAnnotation::encodeWithCoder(coder);
    // Written conditionally: the anchor is stored only if another part of the archive writes it in
    // full; otherwise it decodes as null.
    coder.encodeConditionalObject(anchorLayer_.lock(), "ChartLayerAnnotation.anchorLayer");
    coder.encodeObject(xConstraints_, "ChartLayerAnnotation.xConstraints");
    coder.encodeObject(yConstraints_, "ChartLayerAnnotation.yConstraints");
    coder.encodeInt32(rectAnchor_, "ChartLayerAnnotation.rectAnchor");
}

void ChartLayerAnnotation::initWithCoder(NSCoder& coder)
{
    ChartAnnotation::initWithCoder(coder);
    anchorLayer_ = coder.decodeObjectOfClass<ChartLayer>("ChartLayerAnnotation.anchorLayer");
    xConstraints_ = coder.decodeObjectOfClass<ChartConstraints>("ChartLayerAnnotation.xConstraints");
    yConstraints_ = coder.decodeObjectOfClass<ChartConstraints>("ChartLayerAnnotation.yConstraints");
    // The range passed runs from the first of the nine anchors to the last.
    rectAnchor_ = decodeEnumeratorForKey(coder, "ChartLayerAnnotation.rectAnchor", ChartRectAnchorBottomLeft, ChartRectAnchorCenter);
}
