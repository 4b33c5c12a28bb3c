#pragma once
// Helpers for the chart layer tests: a layer that paints its bounds and answers events as told, a
// counter of posted notifications, and layers made at a frame.

#include <memory>
#include <string>
#include <vector>

#include "framework/Source/ChartLayer.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGContext.h"

namespace chart_test {

// Paints its bounds in one colour after the base drawing, and records the events it is offered.
class PaintedLayer : public ChartLayer {
public:
    explicit PaintedLayer(CGRect frame = CGRectZero, CGColorRef color = CGColorCreateGenericRGB(1, 0, 0, 1))
        : ChartLayer(frame), color_(std::move(color))
    {
        setNeedsDisplay();   // it has something to draw from the start
    }

    bool handles = false;              // the answer to every event
    std::vector<std::string> events;   // "down", "up", "dragged", "cancelled", in order
    int renders = 0;

    void renderAsVectorInContext(const CGContextRef& context) override
    {
        ++renders;
        ChartLayer::renderAsVectorInContext(context);
        CGContextSetFillColorWithColor(context, color_);
        CGContextFillRect(context, bounds());
    }
    bool pointingDeviceDownEvent(UIEvent*, CGPoint) override { return record("down"); }
    bool pointingDeviceUpEvent(UIEvent*, CGPoint) override { return record("up"); }
    bool pointingDeviceDraggedEvent(UIEvent*, CGPoint) override { return record("dragged"); }
    bool pointingDeviceCancelledEvent(UIEvent*) override { return record("cancelled"); }

private:
    bool record(const char* name)
    {
        events.emplace_back(name);
        return handles;
    }
    CGColorRef color_;
};

// Counts the notifications of one name from one sender on the default centre while it lives.
class NotificationCounter {
public:
    NotificationCounter(const std::string& name, const void* sender) : center_(NSNotificationCenter::defaultCenter())
    {
        center_->addObserver(this, [this](const NSNotification&) { ++count; }, name, sender);
    }
    ~NotificationCounter() { center_->removeObserver(this); }
    NotificationCounter(const NotificationCounter&) = delete;
    NotificationCounter& operator=(const NotificationCounter&) = delete;

    int count = 0;

private:
    std::shared_ptr<NSNotificationCenter> center_;
};

template <class T = ChartLayer>
std::shared_ptr<T> layerAt(CGRect frame)
{
    return std::make_shared<T>(frame);
}

}  // namespace chart_test
