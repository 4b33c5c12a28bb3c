// The view animation engine (UIViewAnimator.h): blocks record changes, a display link steps them.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/CADisplayLink.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewAnimator.h"

namespace {

// The values one track needs at either end; only the member matching the track's property is
// meaningful, and the rest keep their defaults.
struct AnimatedValue {
    CGFloat alpha = 1;
    CGPoint center;
    CGRect bounds;
    CGAffineTransform transform;
    // The colour's components, filled from color when there is one; these are what gets
    // interpolated while the animation is under way.
    CGFloat rgba[4] = {0, 0, 0, 0};
    CGColorRef color;   // the background colour as given (null: none)
};

// One property of one view, running from the value shown when it was first recorded in a block to
// the last value recorded for it there.
struct Track {
    UIView* view;
    UIViewAnimatedProperty property;
    AnimatedValue from, to;
};

// An open begin/end pair on the block stack; a disabled block stops recording until it ends, and
// it never starts an animation.
struct Block {
    bool disabled = false;
    // Also the id that views store as owner of the properties this block records, and the id of
    // the animation made from it.
    uint64_t id = 0;
    double duration = 0, delay = 0;
    uint64_t options = 0;
    std::vector<Track> tracks;
};

// A block after endBlock, stepped by tick until its time is up; held by shared pointer so tick's
// copy of the list keeps it alive while it steps and finishes it.
struct Animation {
    uint64_t id = 0;
    double start = 0;   // seconds since the reference date, after the delay
    double duration = 0;
    uint64_t curve = 0;
    std::vector<Track> tracks;
    std::function<void(bool)> completion;
    // Set by stop when a property it owned was changed without animation; the completion then
    // receives false.
    bool cutShort = false;
};

// Process-wide: the stack of open blocks, the animations in flight, the display link while any
// runs, and the next block id, which starts at 1 because 0 in an owner slot means no owner.
struct AnimatorState {
    std::vector<Block> blocks;
    std::vector<std::shared_ptr<Animation>> running;
    std::shared_ptr<CADisplayLink> link;
    uint64_t nextId = 1;
};

AnimatorState& state()
{
    // Built on first use; the reset registered once alongside it stops the link and drops every
    // block and animation, so the state starts empty again.
    static AnimatorState s;
    static const bool registered = [] {
        Environment::registerReset("UIViewAnimator", [] {
            if (s.link) s.link->invalidate();
            s = AnimatorState{};
        });
        return true;
    }();
    (void)registered;
    return s;
}

// The platform's timing curves as cubic Bézier curves from (0, 0) to (1, 1).
CGFloat ease(CGFloat t, uint64_t curve)
{
    // Maps elapsed fraction t to eased progress; e.g. the default curve is symmetric, so t = 0.5
    // finds u = 0.5 and answers y = 0.5.
    double x1, y1, x2, y2;
    switch (curve) {
    case UIViewAnimationOptionCurveEaseIn: x1 = 0.42, y1 = 0, x2 = 1, y2 = 1; break;
    case UIViewAnimationOptionCurveEaseOut: x1 = 0, y1 = 0, x2 = 0.58, y2 = 1; break;
    // Linear answers t unclamped; tick already keeps t within 0 to 1.
    case UIViewAnimationOptionCurveLinear: return t;
    default: x1 = 0.42, y1 = 0, x2 = 0.58, y2 = 1; break;
    }
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // One coordinate of the cubic Bézier with end values 0 and 1 and control values a and b, at
    // parameter u.
    auto bezier = [](double a, double b, double u) { return 3 * a * u * (1 - u) * (1 - u) + 3 * b * u * u * (1 - u) + u * u * u; };
    // x(u) is monotonic: find u with x(u) = t by bisection.
    double lo = 0, hi = 1, u = t;
    // Sixty halvings narrow the bracket to 2^-60, finer than a double resolves near 1.
    for (int i = 0; i < 60; ++i) {
        u = (lo + hi) / 2;
        if (bezier(x1, x2, u) < t) lo = u;
        else hi = u;
    }
    return bezier(y1, y2, u);
}

// Linear interpolation: f = 0 gives a, f = 1 gives b.
CGFloat mix(CGFloat a, CGFloat b, CGFloat f) { return a + (b - a) * f; }

AnimatedValue presented(UIView& view, UIViewAnimatedProperty property);

// Only the innermost block counts, so a disabled block opened inside an animation block suppresses
// recording for the outer block as well.
Block* recordingBlock()
{
    auto& blocks = state().blocks;
    if (blocks.empty() || blocks.back().disabled) return nullptr;
    return &blocks.back();
}

}  // namespace

// Reaches into the views it animates (a friend of UIView).
class UIViewAnimatorAccess {
public:
    static UIViewAnimatedValues& values(UIView& view);
    static CALayer& layer(UIView& view) { return *view.layer(); }
};

namespace {

// Sets the model value at once and claims the property for the innermost block; a second change to
// the same property in the same block only moves the target and keeps the start value first
// captured.
void record(UIView& view, UIViewAnimatedProperty property, const AnimatedValue& to,
            const std::function<void(UIViewAnimatedValues&)>& setModel)
{
    Block* block = recordingBlock();
    if (!block) return;
    UIViewAnimatedValues& values = UIViewAnimatorAccess::values(view);
    setModel(values);
    // Claiming by id makes any earlier animation of this property skip it from now on, in tick and
    // in endBlock.
    values.owner[size_t(property)] = block->id;
    for (Track& track : block->tracks) {
        if (track.view == &view && track.property == property) {
            track.to = to;
            return;
        }
    }
    // The start is the layer's shown value, so a property caught mid-animation starts from where
    // it appears, not from its old model value.
    block->tracks.push_back(Track{&view, property, presented(view, property), to});
}

// Writes the interpolated value of one track into the layer, leaving the model values alone; f is
// eased progress, 1 at the end.
void apply(UIView& view, const Track& track, CGFloat f)
{
    CALayer& layer = UIViewAnimatorAccess::layer(view);
    const AnimatedValue& a = track.from;
    const AnimatedValue& b = track.to;
    switch (track.property) {
    case UIViewAnimatedProperty::Alpha: layer.setOpacity(float(mix(a.alpha, b.alpha, f))); break;
    case UIViewAnimatedProperty::Center: layer.setPosition({mix(a.center.x, b.center.x, f), mix(a.center.y, b.center.y, f)}); break;
    case UIViewAnimatedProperty::Bounds:
        layer.setBounds(CGRectMake(mix(a.bounds.origin.x, b.bounds.origin.x, f), mix(a.bounds.origin.y, b.bounds.origin.y, f),
                                   mix(a.bounds.size.width, b.bounds.size.width, f),
                                   mix(a.bounds.size.height, b.bounds.size.height, f)));
        break;
    case UIViewAnimatedProperty::Transform:
        layer.setAffineTransform(CGAffineTransformMake(mix(a.transform.a, b.transform.a, f), mix(a.transform.b, b.transform.b, f),
                                                       mix(a.transform.c, b.transform.c, f), mix(a.transform.d, b.transform.d, f),
                                                       mix(a.transform.tx, b.transform.tx, f),
                                                       mix(a.transform.ty, b.transform.ty, f)));
        break;
    case UIViewAnimatedProperty::BackgroundColor:
        // At the end the exact target colour is set, which may be null; in between, a new RGB
        // colour is mixed from the components.
        if (f >= 1) {
            layer.setBackgroundColor(b.color);
        } else {
            layer.setBackgroundColor(CGColorCreateGenericRGB(mix(a.rgba[0], b.rgba[0], f), mix(a.rgba[1], b.rgba[1], f),
                                                             mix(a.rgba[2], b.rgba[2], f), mix(a.rgba[3], b.rgba[3], f)));
        }
        break;
    case UIViewAnimatedProperty::Count: break;
    }
}

// Reads every property from the layer, although a track uses only the one it animates.
AnimatedValue presented(UIView& view, UIViewAnimatedProperty property)
{
    CALayer& layer = UIViewAnimatorAccess::layer(view);
    AnimatedValue v;
    v.alpha = layer.opacity();
    v.center = layer.position();
    v.bounds = layer.bounds();
    v.transform = layer.affineTransform();
    v.color = layer.backgroundColor();
    if (v.color) {
        v.color->rgba(v.rgba);
    } else {
        // No colour shows as transparent; fading from it keeps the target's hue.
        v.rgba[3] = 0;
    }
    return v;
}

// True while the view's slot for the property still names this block or animation; a later block,
// stop or a finishing animation resets it.
bool owns(UIView& view, const Track& track, uint64_t id)
{
    return UIViewAnimatorAccess::values(view).owner[size_t(track.property)] == id;
}

void tick();

// Creates the display link only when none exists, so all running animations share one.
void ensureLink()
{
    AnimatorState& s = state();
    if (s.link) return;
    s.link = CADisplayLink::displayLinkWithTarget([](CADisplayLink&) { tick(); });
    s.link->addToRunLoop(NSRunLoop::mainRunLoop(), NSRunLoopCommonModes);
}

void tick()
{
    AnimatorState& s = state();
    const double now = Clock::now().timeIntervalSinceReferenceDate();
    // Iterates a copy so the running list can change during the loop; finished animations are
    // collected and removed afterwards.
    std::vector<std::shared_ptr<Animation>> running = s.running;
    std::vector<std::shared_ptr<Animation>> finished;
    for (const auto& animation : running) {
        // Still in its delay: the layer keeps its shown value.
        if (now < animation->start) continue;
        // Zero duration finishes on the first tick; e.g. 0.15 s into a 0.3 s animation t is 0.5.
        const double t = animation->duration > 0 ? std::min(1.0, (now - animation->start) / animation->duration) : 1.0;
        const CGFloat f = ease(t, animation->curve);
        for (const Track& track : animation->tracks) {
            if (!track.view || !owns(*track.view, track, animation->id)) continue;
            // The owner is released before the final value is written, so the property no longer
            // reports as animating.
            if (t >= 1) UIViewAnimatorAccess::values(*track.view).owner[size_t(track.property)] = 0;
            // The last frame uses exactly 1 rather than the eased value.
            apply(*track.view, track, t >= 1 ? 1 : f);
        }
        if (t >= 1) finished.push_back(animation);
    }
    // Removal comes before the completions, which run last, after the link may have stopped; a
    // completion that starts a new animation therefore gets a fresh link through ensureLink.
    for (const auto& done : finished) s.running.erase(std::find(s.running.begin(), s.running.end(), done));
    // The link stops with the last animation.
    if (s.running.empty() && s.link) {
        s.link->invalidate();
        s.link.reset();
    }
    for (const auto& done : finished)
        if (done->completion) done->completion(!done->cutShort);
}

}  // namespace

UIViewAnimatedValues& UIViewAnimatorAccess::values(UIView& view)
{
    // Creates the values in the view's own slot on first use; a view never animated has none,
    // which lets stop return early.
    if (!view.animated_) view.animated_ = std::make_unique<UIViewAnimatedValues>();
    return *view.animated_;
}

bool UIViewAnimator::isRecording() { return recordingBlock() != nullptr; }

void UIViewAnimator::recordAlpha(UIView& view, CGFloat to)
{
    AnimatedValue v;
    v.alpha = to;
    // Each record method puts the target in the member for its property and sets the matching
    // model value through record.
    record(view, UIViewAnimatedProperty::Alpha, v, [&](UIViewAnimatedValues& m) { m.alpha = to; });
}

void UIViewAnimator::recordCenter(UIView& view, CGPoint to)
{
    AnimatedValue v;
    v.center = to;
    record(view, UIViewAnimatedProperty::Center, v, [&](UIViewAnimatedValues& m) { m.center = to; });
}

void UIViewAnimator::recordBounds(UIView& view, CGRect to)
{
    AnimatedValue v;
    v.bounds = to;
    record(view, UIViewAnimatedProperty::Bounds, v, [&](UIViewAnimatedValues& m) { m.bounds = to; });
}

void UIViewAnimator::recordTransform(UIView& view, CGAffineTransform to)
{
    AnimatedValue v;
    v.transform = to;
    record(view, UIViewAnimatedProperty::Transform, v, [&](UIViewAnimatedValues& m) { m.transform = to; });
}

void UIViewAnimator::recordBackgroundColor(UIView& view, const CGColorRef& to)
{
    AnimatedValue v;
    v.color = to;
    // A null target leaves the components at zero.
    if (to) to->rgba(v.rgba);
    // The model colour is the view's own, already set by its setter, so nothing is written to the
    // values here.
    record(view, UIViewAnimatedProperty::BackgroundColor, v, [](UIViewAnimatedValues&) {});
}

// Releases the property so its running animation stops writing it; the animation's other tracks
// keep running, but its completion will report false.
void UIViewAnimator::stop(UIView& view, UIViewAnimatedProperty property)
{
    if (!view.animated_) return;
    uint64_t& owner = view.animated_->owner[size_t(property)];
    if (owner == 0) return;
    for (const auto& animation : state().running)
        if (animation->id == owner) animation->cutShort = true;
    owner = 0;
}

// Nulls the view in open blocks and running animations; the tracks stay, and tick and endBlock
// skip a null view.
void UIViewAnimator::forget(UIView& view)
{
    AnimatorState& s = state();
    for (auto& block : s.blocks)
        for (auto& track : block.tracks)
            if (track.view == &view) track.view = nullptr;
    for (auto& animation : s.running)
        for (auto& track : animation->tracks)
            if (track.view == &view) track.view = nullptr;
}

// Opens a block; blocks nest, and setters record into the innermost.
void UIViewAnimator::beginBlock(double duration, double delay, uint64_t options)
{
    AnimatorState& s = state();
    Block block;
    block.id = s.nextId++;
    block.duration = duration;
    // A negative delay starts at once.
    block.delay = std::max(delay, 0.0);
    block.options = options;
    s.blocks.push_back(std::move(block));
}

// Its tracks stay empty, since recordingBlock never answers a disabled block.
void UIViewAnimator::beginDisabledBlock()
{
    Block block;
    block.disabled = true;
    state().blocks.push_back(std::move(block));
}

// Does nothing more when no block is open or the innermost is disabled.
void UIViewAnimator::endBlock(std::function<void(bool)> completion)
{
    AnimatorState& s = state();
    if (s.blocks.empty()) return;
    Block block = std::move(s.blocks.back());
    s.blocks.pop_back();
    if (block.disabled) return;

    // Keeps only the tracks this block still owns: a property taken by a later block or released
    // by stop is dropped.
    std::vector<Track> tracks;
    for (Track& track : block.tracks)
        if (track.view && owns(*track.view, track, block.id)) tracks.push_back(track);

    // Zero duration or nothing left to animate: final values are written at once, and the
    // completion still runs, with true, on a later run loop pass rather than inside endBlock.
    if (block.duration <= 0 || tracks.empty()) {
        for (const Track& track : tracks) {
            UIViewAnimatorAccess::values(*track.view).owner[size_t(track.property)] = 0;
            apply(*track.view, track, 1);
        }
        if (completion) NSRunLoop::mainRunLoop()->performBlock([completion] { completion(true); });
        return;
    }
    auto animation = std::make_shared<Animation>();
    animation->id = block.id;
    // The delay shifts the start; tick skips the animation until then.
    animation->start = Clock::now().timeIntervalSinceReferenceDate() + block.delay;
    animation->duration = block.duration;
    // Keeps only the two curve bits of the options, which ease compares against the curve options.
    animation->curve = block.options & (3 << 16);
    animation->tracks = std::move(tracks);
    animation->completion = std::move(completion);
    s.running.push_back(std::move(animation));
    ensureLink();
}
