/*
 * Drives synthetic touches through UITouchInput into a window holding one Recorder view at (0,
 * 100, 320, 300), and checks what the gesture recognizers report and which touch phases still
 * reach the view. The Gestures fixture builds the window and view again for each test. Each test
 * attaches recognizers and then feeds taps, drags or multi-finger down/move/up sequences. It then
 * compares recognizer callbacks, states and locations with the Recorder's log. Points given to
 * UITouchInput are in window space, so a point at window y 150 lies at y 50 in the view.
 */
#include <gtest/gtest.h>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIPinchGestureRecognizer.h"
#include "platform/ui/UISwipeGestureRecognizer.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UITouchInput.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/TestSupport.h"

namespace {

class Gestures : public TrxTest {
protected:
    // Runs before each test, so every test starts with a fresh key window and a view that is 100
    // points down from the window's top.
    void SetUp() override
    {
        TrxTest::SetUp();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        view = std::make_shared<Recorder>(CGRectMake(0, 100, 320, 300));
        window->addSubview(view);
    }

    // Logs each touch phase delivered to the view, in order, so a test can tell whether a
    // recognizer cancelled the view's touches or let them through.
    class Recorder : public UIView {
    public:
        using UIView::UIView;
        std::vector<std::string> log;
        void touchesBegan(const UITouchSet&, UIEvent*) override { log.push_back("began"); }
        void touchesMoved(const UITouchSet&, UIEvent*) override { log.push_back("moved"); }
        void touchesEnded(const UITouchSet&, UIEvent*) override { log.push_back("ended"); }
        void touchesCancelled(const UITouchSet&, UIEvent*) override { log.push_back("cancelled"); }
    };

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<Recorder> view;
};

TEST_F(Gestures, ATapIsRecognizedWhereItLiftsAndTakesTheTouchFromTheView)
{
    std::vector<CGPoint> taps;
    // The action runs on recognition; it checks the state at that moment and stores the lift point
    // in the recognizer's own view.
    auto tap = std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer* r) {
        EXPECT_EQ(r->state(), UIGestureRecognizerStateRecognized);
        taps.push_back(r->locationInView(r->view()));
    });
    view->addGestureRecognizer(tap);
    EXPECT_EQ(tap->view(), view.get());

    UITouchInput input(window);
    input.tap({100, 150});
    ASSERT_EQ(taps.size(), 1u);
    // The tap at window (100, 150) lies 100 points below the view's top edge, giving (100, 50) in
    // the view.
    EXPECT_EQ(taps[0], CGPointMake(100, 50));
    // Cancelling is the default here: the view saw the touch begin and then be cancelled once the
    // tap was recognized, never an "ended".
    EXPECT_EQ(view->log, (std::vector<std::string>{"began", "cancelled"}));
    EXPECT_EQ(tap->state(), UIGestureRecognizerStatePossible);   // ready for the next one

    // A finger that wanders is no tap; the view gets the whole sequence.
    view->log.clear();
    // A 100-point drag is no tap, so the tap list keeps its single entry.
    input.drag({100, 150}, {100, 250});
    EXPECT_EQ(taps.size(), 1u);
    EXPECT_EQ(view->log.front(), "began");
    EXPECT_EQ(view->log.back(), "ended");

    // Without cancelling, the view gets its touches as well.
    view->log.clear();
    // With cancelling off, the tap is still recognized and the view receives the ordinary
    // began/ended pair.
    tap->setCancelsTouchesInView(false);
    input.tap({100, 150});
    EXPECT_EQ(taps.size(), 2u);
    EXPECT_EQ(view->log, (std::vector<std::string>{"began", "ended"}));

    // A double-tap recognizer waits for the second tap close by.
    auto doubleTap = std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer*) { taps.push_back({-1, -1}); });
    doubleTap->setNumberOfTapsRequired(2);
    // Removing the single-tap recognizer first means only the double-tap action can add to the
    // list below.
    view->removeGestureRecognizer(tap);
    view->addGestureRecognizer(doubleTap);
    // The first tap alone recognizes nothing; the second, two points right and one down, completes
    // the double tap and pushes the (-1, -1) marker.
    input.tap({200, 200});
    EXPECT_EQ(taps.size(), 2u);
    input.tap({202, 201});
    EXPECT_EQ(taps.size(), 3u);
}

TEST_F(Gestures, AButtonKeepsItsTapFromATapRecognizerOfItsSuperview)
{
    int superTaps = 0, presses = 0;
    view->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer*) { ++superTaps; }));
    auto button = std::make_shared<UIButton>(CGRectMake(10, 10, 100, 40));
    button->addTarget([&](UIControl*) { ++presses; }, UIControlEventTouchUpInside);
    view->addSubview(button);

    UITouchInput input(window);
    // The button at (10, 10) in the view covers window x 10...110, y 110...150; a tap at (50, 130)
    // presses it and the superview's tap recognizer must not fire.
    input.tap({50, 130});
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(superTaps, 0);
    // This point misses the button but lies in the view, so only the superview's recognizer counts
    // it.
    input.tap({250, 300});
    EXPECT_EQ(superTaps, 1);
    // Once disabled, the button no longer keeps the tap: the same point now counts for the
    // superview while presses stays at 1.
    button->setEnabled(false);
    input.tap({50, 130});
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(superTaps, 2);
}

TEST_F(Gestures, APinchReportsTheChangeOfDistanceBetweenTwoFingers)
{
    std::vector<UIGestureRecognizerState> states;
    CGFloat product = 1;
    auto pinch = std::make_shared<UIPinchGestureRecognizer>([&](UIGestureRecognizer* r) {
        auto* p = static_cast<UIPinchGestureRecognizer*>(r);
        states.push_back(p->state());
        // Because the handler resets the scale to 1, each call reports only the ratio since the
        // last call. Going from 40 to 80 apart gives 2, and from 80 to 120 gives 1.5. Their
        // product recovers the whole 120 / 40 = 3.
        product *= p->scale();
        p->setScale(1);   // as a chart's handler does: each call carries the change since the last one
    });
    // This recognizer pushes a Failed marker if it ever fires, so the exact states list below also
    // shows that the two-finger gesture never counted as a tap.
    auto tap = std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer*) { states.push_back(UIGestureRecognizerStateFailed); });
    view->addGestureRecognizer(pinch);
    view->addGestureRecognizer(tap);

    UITouchInput input(window);
    auto fingers = input.down({{140, 250}, {180, 250}});   // 40 apart
    EXPECT_EQ(pinch->numberOfTouches(), 2u);
    input.move({{fingers[0], {120, 250}}, {fingers[1], {200, 250}}});   // 80
    input.move({{fingers[0], {100, 250}}, {fingers[1], {220, 250}}});   // 120
    // The location is the fingers' midpoint, (160, 250) in the window, which is (160, 150) in the
    // view.
    CGPoint centre = pinch->locationInView(view.get());
    EXPECT_EQ(centre, CGPointMake(160, 150));
    input.up(fingers);

    EXPECT_EQ(states, (std::vector<UIGestureRecognizerState>{UIGestureRecognizerStateBegan, UIGestureRecognizerStateChanged,
                                                             UIGestureRecognizerStateEnded}));
    EXPECT_NEAR(product, 3.0, 1e-9);
    // The pinch cancels the view's touches just as a recognized tap does.
    EXPECT_EQ(view->log, (std::vector<std::string>{"began", "cancelled"}));

    // One finger alone never pinches.
    states.clear();
    // The drag also moves too far for a tap, so neither recognizer reports anything.
    input.drag({100, 200}, {150, 200});
    EXPECT_TRUE(states.empty());
}

TEST_F(Gestures, TheEventListsTheTouchesOfEachViewAndRecognizer)
{
    auto pinch = std::make_shared<UIPinchGestureRecognizer>();
    view->addGestureRecognizer(pinch);
    size_t allTouches = 0, viewTouches = 0, recognizerTouches = 0;
    // This handler replaces normal delivery. It reads the event's touch lists for all touches and
    // for the view before passing the event to the window. It reads the recognizer's list only
    // after window->sendEvent has delivered it.
    UITouchInput input(window, [&](UIEvent& event) {
        allTouches = event.allTouches().size();
        viewTouches = event.touchesForView(view.get()).size();
        window->sendEvent(&event);
        recognizerTouches = event.touchesForGestureRecognizer(pinch.get()).size();
    });
    auto first = input.down({10, 110});
    // The first finger is still down, so the event holds two touches while the view has only one
    // of them.
    auto outside = input.down({10, 10});   // on the window, outside the view
    EXPECT_EQ(allTouches, 2u);
    EXPECT_EQ(viewTouches, 1u);
    EXPECT_EQ(recognizerTouches, 1u);
    EXPECT_EQ(first->view(), view);
    EXPECT_EQ(outside->view(), window);
    // The touch inside the view lists the view's single recognizer.
    EXPECT_EQ(first->gestureRecognizers().size(), 1u);
}

}  // namespace

namespace {

TEST_F(Gestures, PansCountFromWhereTheFingerWentDownAndSwipesNeedAStrokeInTheirDirection)
{
    std::vector<CGPoint> translations;
    auto pan = std::make_shared<UIPanGestureRecognizer>([&](UIGestureRecognizer* r) {
        translations.push_back(static_cast<UIPanGestureRecognizer*>(r)->translationInView(view.get()));
    });
    view->addGestureRecognizer(pan);
    UITouchInput input(window);
    // The pan starts at (100, 200), and a 4-point move is still too little to begin it.
    auto finger = input.down({100, 200});
    input.move(finger, {104, 200});   // not yet
    EXPECT_TRUE(translations.empty());
    input.move(finger, {130, 180});
    input.move(finger, {150, 150});
    input.up(finger);
    // Translations count from where the finger went down, not from where recognition began. (130,
    // 180) gives (30, -20) and (150, 150) gives (50, -50). Lifting the finger reports (50, -50)
    // once more.
    EXPECT_EQ(translations, (std::vector<CGPoint>{{30, -20}, {50, -50}, {50, -50}}));
    view->removeGestureRecognizer(pan);

    int swipes = 0;
    auto swipe = std::make_shared<UISwipeGestureRecognizer>([&](UIGestureRecognizer*) { ++swipes; });
    // Only leftward strokes count. (300, 200) to (200, 210) goes 100 left and 10 down, so it is
    // recognized. The three drags below fail because they go right, cover only 20 points, and move
    // 100 down against 50 left.
    swipe->setDirection(UISwipeGestureRecognizerDirectionLeft);
    view->addGestureRecognizer(swipe);
    input.drag({300, 200}, {200, 210});
    EXPECT_EQ(swipes, 1);
    input.drag({100, 200}, {200, 200});   // the wrong way
    input.drag({300, 200}, {280, 200});   // too short
    input.drag({300, 150}, {250, 250});   // too steep
    EXPECT_EQ(swipes, 1);
}

}  // namespace
