/*
 * Holds a host layer's annotation list and the two-way link with each annotation. Adding or
 * removing an annotation goes through setAnnotationHostLayer, which moves the annotation's content
 * layer into or out of this layer. Layout and event handling both walk the list in insertion order
 * and reach each content layer through its annotation. The list sits behind a shared_ptr that
 * presentation copies share. For that reason the setter and decoding install a new list object,
 * while add, remove and clear edit the shared one in place.
 */
#include "framework/Source/ChartAnnotationHostLayer.h"

#include <algorithm>

#include "framework/Source/ChartAnnotation.h"
#include "framework/Source/ChartDefinitions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSString.h"

namespace {

const NSCodingRegistrar<ChartAnnotationHostLayer> registrarOfChartAnnotationHostLayer("ChartAnnotationHostLayer");

}  // namespace

void ChartAnnotationHostLayer::addAnnotation(const std::shared_ptr<ChartAnnotation>& annotation)
{
    if (!annotation) return;
    AnnotationList& list = *mutableAnnotations_;
    // A duplicate is not appended a second time, but it is still given this host and placed again
    // below.
    if (std::find(list.begin(), list.end(), annotation) == list.end()) list.push_back(annotation);
    // The annotation keeps a weak reference, so it needs a shared pointer to this layer rather
    // than a raw one.
    annotation->setAnnotationHostLayer(std::static_pointer_cast<ChartAnnotationHostLayer>(sharedLayer()));
    // The annotation is placed at once, so its content appears in position without waiting for the
    // next layout pass.
    annotation->positionContentLayer();
}

void ChartAnnotationHostLayer::removeAnnotation(const std::shared_ptr<ChartAnnotation>& annotation)
{
    AnnotationList& list = *mutableAnnotations_;
    auto it = std::find(list.begin(), list.end(), annotation);
    // A null annotation, or one not in this list, raises before anything is detached.
    if (!annotation || it == list.end()) {
        // The message names both this host and the host the annotation reports. That tells an
        // annotation held by another host apart from one held by none.
        auto formerHost = annotation ? annotation->annotationHostLayer() : nullptr;
        NSException::raise(ChartException, NSString::format("Tried to remove ChartAnnotation from %@. Host layer was %@.",
                                                            description(), formerHost ? formerHost->description() : "(null)"));
    }
    // The annotation is detached first: setting a null host takes its content layer out of this
    // layer while the list still holds the annotation.
    annotation->setAnnotationHostLayer(nullptr);
    // The position is looked up again after the detach call instead of reusing the iterator found
    // above.
    list.erase(std::find(list.begin(), list.end(), annotation));
}

void ChartAnnotationHostLayer::removeAllAnnotations()
{
    // A snapshot is walked, so the loop does not run over the list while each annotation is being
    // detached.
    const AnnotationList list = *mutableAnnotations_;
    for (const auto& annotation : list) annotation->setAnnotationHostLayer(nullptr);
    // The list is cleared in place, so presentation copies that share it see it empty as well.
    mutableAnnotations_->clear();
}

void ChartAnnotationHostLayer::setMutableAnnotations(AnnotationList annotations)
{
    // This makes a new list object; presentation copies keep the list they shared before.
    mutableAnnotations_ = std::make_shared<AnnotationList>(std::move(annotations));
}

ChartLayer::LayerSet ChartAnnotationHostLayer::sublayersExcludedFromAutomaticLayout() const
{
    LayerSet excluded = ChartLayer::sublayersExcludedFromAutomaticLayout();
    for (const auto& annotation : *mutableAnnotations_) {
        // Content layers are placed by their annotations, so the automatic layout must leave them
        // alone.
        if (const auto& content = annotation->contentLayer()) excluded.insert(content.get());
    }
    return excluded;
}

void ChartAnnotationHostLayer::layoutSublayers()
{
    ChartLayer::layoutSublayers();
    // The base layout runs first. Each annotation then places its content layer, walking a
    // snapshot as the other loops here do.
    const AnnotationList list = *mutableAnnotations_;
    for (const auto& annotation : list) annotation->positionContentLayer();
}

// --- Events --------------------------------------------------------------------------------------------

bool ChartAnnotationHostLayer::offerToAnnotations(Handler handler, UIEvent* event, CGPoint interactionPoint)
{
    const AnnotationList list = *mutableAnnotations_;
    for (const auto& annotation : list) {
        const std::shared_ptr<ChartLayer> content = annotation->contentLayer();
        if (!content) continue;
        // A call through the member pointer still dispatches virtually, so each content layer's
        // own override handles the event. The frame test uses this layer's coordinates.
        if (CGRectContainsPoint(content->frame(), interactionPoint) && ((*content).*handler)(event, interactionPoint))
            return true;
    }
    return false;
}

bool ChartAnnotationHostLayer::pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint)
{
    // The inherited handler runs only when no annotation's content layer took the event.
    return offerToAnnotations(&ChartLayer::pointingDeviceDownEvent, event, interactionPoint) ||
           ChartLayer::pointingDeviceDownEvent(event, interactionPoint);
}

bool ChartAnnotationHostLayer::pointingDeviceUpEvent(UIEvent* event, CGPoint interactionPoint)
{
    return offerToAnnotations(&ChartLayer::pointingDeviceUpEvent, event, interactionPoint) ||
           ChartLayer::pointingDeviceUpEvent(event, interactionPoint);
}

bool ChartAnnotationHostLayer::pointingDeviceDraggedEvent(UIEvent* event, CGPoint interactionPoint)
{
    return offerToAnnotations(&ChartLayer::pointingDeviceDraggedEvent, event, interactionPoint) ||
           ChartLayer::pointingDeviceDraggedEvent(event, interactionPoint);
}

bool ChartAnnotationHostLayer::pointingDeviceCancelledEvent(UIEvent* event)
{
    const AnnotationList list = *mutableAnnotations_;
    for (const auto& annotation : list) {
        const std::shared_ptr<ChartLayer> content = annotation->contentLayer();
        // There is no hit test here: a cancellation has no point, so each content layer is offered
        // it in turn until one handles it.
        if (content && content->pointingDeviceCancelledEvent(event)) return true;
    }
    return ChartLayer::pointingDeviceCancelledEvent(event);
}

// --- Archiving ---------------------------------------------------------------------------------------

void ChartAnnotationHostLayer::encodeWithCoder(NSCoder& coder) const
{
    ChartLayer::encodeWithCoder(coder);
    // The list is written after the base keys, in list order.
    coder.encodeArrayOfObjects(*mutableAnnotations_, "ChartAnnotationHostLayer.mutableAnnotations");
}

void ChartAnnotationHostLayer::initWithCoder(NSCoder& coder)
{
    ChartLayer::initWithCoder(coder);
    auto decoded = coder.decodeArrayOfObjectsOfClass<ChartAnnotation>("ChartAnnotationHostLayer.mutableAnnotations");
    AnnotationList list;
    if (decoded) {
        // A nil element has no place in the list.
        for (auto& annotation : *decoded) {
            if (annotation) list.push_back(std::move(annotation));
        }
    }
    // A fresh list object replaces the default one instead of filling it, like
    // setMutableAnnotations.
    mutableAnnotations_ = std::make_shared<AnnotationList>(std::move(list));
}
