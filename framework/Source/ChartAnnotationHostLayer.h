#pragma once
// ChartAnnotationHostLayer: a chart layer that carries annotations (ChartAnnotation.h): small content
// layers (titles, legends, data labels) placed relative to something else. The host keeps its
// annotations in the order they were added, makes their content layers its sublayers, keeps those out
// of the automatic padding layout, places them again whenever it lays itself out, and offers
// pointing-device events to them before handling the events itself.
//
// The host owns its annotations; an annotation's reference back to its host is not owned. Main
// thread only, like every layer.

#include <memory>
#include <vector>

#include "framework/Source/ChartLayer.h"

class ChartAnnotation;

class ChartAnnotationHostLayer : public ChartLayer {
public:
    using AnnotationList = std::vector<std::shared_ptr<ChartAnnotation>>;

    ChartAnnotationHostLayer() : ChartAnnotationHostLayer(CGRectZero) {}
    explicit ChartAnnotationHostLayer(CGRect newFrame) : ChartLayer(newFrame) {}
    // initWithLayer: -- shares the other layer's list.
    ChartAnnotationHostLayer(const ChartAnnotationHostLayer& layer, InitWithLayer tag)
        : ChartLayer(layer, tag), mutableAnnotations_(layer.mutableAnnotations_)
    {
    }

    // A copy of the list.
    AnnotationList annotations() const { return *mutableAnnotations_; }
    // Appends the annotation unless it is already held (null is ignored); either way the annotation
    // is given this host, which takes its content layer in as a sublayer, and placed.
    void addAnnotation(const std::shared_ptr<ChartAnnotation>& annotation);
    // Takes the annotation's content layer out and drops the annotation. An annotation this host does
    // not hold raises "ChartException" ("Tried to remove ChartAnnotation from <host>. Host layer was
    // <its host>.") and changes nothing.
    void removeAnnotation(const std::shared_ptr<ChartAnnotation>& annotation);
    void removeAllAnnotations();

    // The base set and the content layer of every annotation.
    LayerSet sublayersExcludedFromAutomaticLayout() const override;
    // The base layout, then every annotation places its content layer, in list order.
    void layoutSublayers() override;

    // Down, up and dragged events go first to the content layer of each annotation, in list order,
    // whose frame holds the point (the point is handed on unconverted); the first that handles it
    // ends the dispatch. Otherwise the inherited handling answers. A cancellation is offered to every
    // content layer, wherever the touch was.
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceUpEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceDraggedEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceCancelledEvent(UIEvent* event) override;

    // The list itself (plain accessors).
    const AnnotationList& mutableAnnotations() const { return *mutableAnnotations_; }
    void setMutableAnnotations(AnnotationList annotations);

    // "ChartAnnotationHostLayer.mutableAnnotations" after the base keys.
    std::string classForCoder() const override { return "ChartAnnotationHostLayer"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

private:
    using Handler = bool (ChartLayer::*)(UIEvent*, CGPoint);
    // Offers the event to the annotations' content layers whose frames hold the point.
    bool offerToAnnotations(Handler handler, UIEvent* event, CGPoint interactionPoint);

    // Shared with presentation copies, as the platform shares the array object.
    std::shared_ptr<AnnotationList> mutableAnnotations_ = std::make_shared<AnnotationList>();
};
