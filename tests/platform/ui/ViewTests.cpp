#include <cmath>

#include <gtest/gtest.h>

#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UITouchInput.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWindowSnapshot.h"
#include "tests/support/TestSupport.h"

namespace {

class Views : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        window.reset();
        TrxTest::TearDown();
    }
    void runFor(double seconds) { NSRunLoop::mainRunLoop()->runFor(seconds); }

    std::shared_ptr<UIWindow> window;
};

// A view that records the touches that reach it.
class TouchRecorder : public UIView {
public:
    using UIView::UIView;
    std::vector<std::string> log;
    bool handles = true;
    void touchesBegan(const UITouchSet& t, UIEvent* e) override
    {
        if (record("began", t)) UIView::touchesBegan(t, e);
    }
    void touchesMoved(const UITouchSet& t, UIEvent* e) override
    {
        if (record("moved", t)) UIView::touchesMoved(t, e);
    }
    void touchesEnded(const UITouchSet& t, UIEvent* e) override
    {
        if (record("ended", t)) UIView::touchesEnded(t, e);
    }
    void touchesCancelled(const UITouchSet& t, UIEvent* e) override
    {
        if (record("cancelled", t)) UIView::touchesCancelled(t, e);
    }

private:
    // Records the touch; true when the view passes it on.
    bool record(const char* what, const UITouchSet& t)
    {
        CGPoint p = t.front()->locationInView(this);
        log.push_back(std::string(what) + " " + NSStringFromCGPoint(p));
        return !handles;
    }
};

TEST_F(Views, AButtonPressedByTouchRunsItsActionThatChangesALabel)
{
    auto label = std::make_shared<UILabel>(CGRectMake(20, 40, 200, 30));
    label->setText("Ready");
    auto button = UIButton::buttonWithType(UIButtonTypeSystem);
    button->setFrame(CGRectMake(20, 100, 120, 44));
    button->setTitle("Start", UIControlStateNormal);
    window->addSubview(label);
    window->addSubview(button);

    int presses = 0;
    UIControl* sender = nullptr;
    button->addTarget(
        [&](UIControl* s) {
            ++presses;
            sender = s;
            label->setText("Started");
        },
        UIControlEventTouchUpInside);
    std::vector<bool> highlightedOnDown;
    button->addTarget([&](UIControl* s) { highlightedOnDown.push_back(s->isHighlighted()); }, UIControlEventTouchDown);

    UITouchInput input(window);
    input.tap({80, 122});
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(sender, button.get());
    EXPECT_EQ(label->text(), "Started");
    EXPECT_EQ(highlightedOnDown, std::vector<bool>{true});
    EXPECT_FALSE(button->isHighlighted());

    // Lifting far away is a touch up outside; a finger that wanders and comes back still presses.
    auto touch = input.down({80, 122});
    input.move(touch, {80, 400});
    EXPECT_FALSE(button->isHighlighted());
    input.up(touch);
    EXPECT_EQ(presses, 1);
    input.drag({80, 122}, {150, 150});   // within the 70-point reach
    EXPECT_EQ(presses, 2);

    // A tap beside the button reaches no action; a disabled button takes none.
    input.tap({300, 122});
    button->setEnabled(false);
    input.tap({80, 122});
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(button->currentTitleColor()->description(), UIColor::colorWithWhite(0.56, 1)->description());
}

TEST_F(Views, ButtonsShowThePerStateTitleColourAndImage)
{
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 100, 40));
    button->setTitle("Go", UIControlStateNormal);
    button->setTitle("Going", UIControlStateHighlighted);
    button->setTitleColor(UIColor::redColor(), UIControlStateSelected);
    EXPECT_EQ(button->currentTitle(), "Go");
    EXPECT_TRUE(button->currentTitleColor()->isEqual(*UIColor::whiteColor()));   // custom buttons: white
    button->setHighlighted(true);
    EXPECT_EQ(button->currentTitle(), "Going");
    EXPECT_EQ(button->titleLabel()->text(), "Going");
    button->setHighlighted(false);
    button->setSelected(true);
    EXPECT_EQ(button->currentTitle(), "Go");   // no selected title: the normal one
    EXPECT_TRUE(button->titleLabel()->textColor()->isEqual(*UIColor::redColor()));
    button->setTitle(std::nullopt, UIControlStateNormal);
    EXPECT_EQ(button->currentTitle(), "");
    EXPECT_TRUE(button->titleLabel()->isHidden());

    // Title and image side by side, centred in the content insets.
    button->setSelected(false);
    button->setTitle("Go", UIControlStateNormal);
    button->setContentEdgeInsets(UIEdgeInsetsMake(0, 20, 0, 0));
    button->layoutIfNeeded();
    CGRect title = button->titleLabel()->frame();
    EXPECT_NEAR(CGRectGetMidX(title), 20 + 80 / 2.0, 0.5);
    EXPECT_NEAR(CGRectGetMidY(title), 20, 0.5);
    EXPECT_EQ(button->displayedText(), "Go");
}

TEST_F(Views, HitTestingFollowsNestedTransformsAndSkipsViewsThatTakeNoTouches)
{
    auto outer = std::make_shared<TouchRecorder>(CGRectMake(100, 100, 100, 100));
    outer->setTransform(CGAffineTransformMakeScale(2, 2));   // about its centre: covers 50...250
    auto inner = std::make_shared<TouchRecorder>(CGRectMake(10, 10, 20, 20));
    inner->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
    outer->addSubview(inner);
    window->addSubview(outer);

    struct Case {
        CGPoint point;
        UIView* expected;
    } cases[] = {
        {{50 + 2 * 20, 50 + 2 * 20}, inner.get()},   // the inner view's centre (20, 20) in outer space
        {{50 + 2 * 12, 50 + 2 * 20}, inner.get()},
        {{60, 240}, outer.get()},
        {{45, 45}, window.get()},
        {{260, 260}, window.get()},
    };
    for (const Case& c : cases) EXPECT_EQ(window->hitTest(c.point, nullptr), c.expected) << NSStringFromCGPoint(c.point);

    // The conversions agree with the hits, both ways.
    CGPoint p = inner->convertPointFromView({90, 90}, nullptr);
    EXPECT_NEAR(p.x, 10, 1e-9);
    EXPECT_NEAR(p.y, 10, 1e-9);
    CGPoint back = inner->convertPointToView(p, window.get());
    EXPECT_NEAR(back.x, 90, 1e-9);
    EXPECT_NEAR(back.y, 90, 1e-9);
    CGRect r = inner->convertRectToView(inner->bounds(), nullptr);
    EXPECT_NEAR(r.size.width, 40, 1e-9);

    // Touches go to the hit view, in its own coordinates.
    UITouchInput input(window);
    input.tap({90, 90});
    ASSERT_EQ(inner->log.size(), 2u);
    EXPECT_EQ(inner->log[0], "began {10, 10}");
    EXPECT_TRUE(outer->log.empty());
    // A view that does not handle them passes them up the chain.
    inner->handles = false;
    input.tap({90, 90});
    EXPECT_EQ(outer->log.size(), 2u);

    inner->setUserInteractionEnabled(false);
    EXPECT_EQ(window->hitTest({90, 90}, nullptr), outer.get());
    outer->setHidden(true);
    EXPECT_EQ(window->hitTest({90, 90}, nullptr), window.get());
    outer->setHidden(false);
    outer->setAlpha(0);
    EXPECT_EQ(window->hitTest({90, 90}, nullptr), window.get());
}

TEST_F(Views, TheTreeKeepsOrderTagsTintAndWindow)
{
    auto a = std::make_shared<UIView>(), b = std::make_shared<UIView>(), c = std::make_shared<UIView>();
    auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    parent->addSubview(a);
    parent->addSubview(b);
    parent->insertSubview(c, 0);
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UIView>>{c, a, b}));
    parent->bringSubviewToFront(c.get());
    parent->insertSubviewBelow(b, a.get());
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UIView>>{b, a, c}));
    // The layers follow the views' order.
    ASSERT_EQ(parent->layer()->sublayers().size(), 3u);
    EXPECT_EQ(parent->layer()->sublayers()[0], b->layer());
    EXPECT_EQ(parent->layer()->sublayers()[2], c->layer());

    c->setTag(7);
    auto deep = std::make_shared<UIView>();
    deep->setTag(100);
    c->addSubview(deep);
    EXPECT_EQ(parent->viewWithTag(100), deep);
    EXPECT_EQ(parent->viewWithTag(7), c);
    EXPECT_EQ(parent->viewWithTag(5), nullptr);

    // Tint is inherited until a view sets its own.
    EXPECT_TRUE(deep->tintColor()->isEqual(*UIView::systemTintColor()));
    parent->setTintColor(UIColor::redColor());
    EXPECT_TRUE(deep->tintColor()->isEqual(*UIColor::redColor()));
    c->setTintColor(UIColor::greenColor());
    EXPECT_TRUE(deep->tintColor()->isEqual(*UIColor::greenColor()));

    EXPECT_EQ(deep->window(), nullptr);
    window->addSubview(parent);
    EXPECT_EQ(deep->window(), window.get());
    deep->removeFromSuperview();
    EXPECT_EQ(deep->superview(), nullptr);
    EXPECT_EQ(deep->window(), nullptr);
    EXPECT_TRUE(c->subviews().empty());

    // Adding a view into its own subtree is refused.
    a->addSubview(parent);
    EXPECT_EQ(parent->superview(), window.get());
}

class LayoutCounter : public UIView {
public:
    using UIView::UIView;
    int layouts = 0;
    int drawings = 0;
    void layoutSubviews() override { ++layouts; }
    void drawRect(CGRect) override { ++drawings; }
};

// A reordering that finds the view already in place marks nothing, so a view that keeps a subview in
// front on every layout pass is not laid out again; a real move still lays the superview out.
TEST_F(Views, ReorderingAViewThatIsAlreadyInPlaceMarksNothing)
{
    auto parent = std::make_shared<LayoutCounter>(CGRectMake(0, 0, 100, 100));
    auto a = std::make_shared<UIView>(), b = std::make_shared<UIView>(), c = std::make_shared<UIView>();
    for (const auto& v : { a, b, c }) parent->addSubview(v);
    window->addSubview(parent);
    runFor(0.1);
    ASSERT_FALSE(parent->layer()->needsLayout());

    parent->bringSubviewToFront(c.get());
    parent->sendSubviewToBack(a.get());
    parent->insertSubviewBelow(a, b.get());
    parent->insertSubviewAbove(c, b.get());
    EXPECT_FALSE(parent->layer()->needsLayout());
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UIView>>{a, b, c}));

    // A sublayer added over the views: the front-most view's layer is not on top, so it moves.
    parent->layer()->addSublayer(CALayer::layer());
    runFor(0.1);
    const int layouts = parent->layouts;
    parent->bringSubviewToFront(c.get());
    EXPECT_EQ(parent->layer()->sublayers().back(), c->layer());
    EXPECT_TRUE(parent->layer()->needsLayout());
    runFor(0.1);
    EXPECT_EQ(parent->layouts, layouts + 1);

    parent->bringSubviewToFront(a.get());
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UIView>>{b, c, a}));
    EXPECT_TRUE(parent->layer()->needsLayout());
}

TEST_F(Views, ResizingMovesSubviewsByTheirAutoresizingMasks)
{
    auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    auto fill = std::make_shared<UIView>(CGRectMake(10, 10, 80, 80));
    fill->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto corner = std::make_shared<UIView>(CGRectMake(70, 70, 20, 20));
    corner->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin);
    auto fixed = std::make_shared<UIView>(CGRectMake(10, 10, 20, 20));
    parent->addSubview(fill);
    parent->addSubview(corner);
    parent->addSubview(fixed);
    parent->setFrame(CGRectMake(0, 0, 200, 150));
    EXPECT_EQ(fill->frame(), CGRectMake(10, 10, 180, 130));
    EXPECT_EQ(corner->frame(), CGRectMake(170, 120, 20, 20));
    EXPECT_EQ(fixed->frame(), CGRectMake(10, 10, 20, 20));
}

TEST_F(Views, LayoutAndDrawingHappenOnceInTheNextPassOfTheRunLoop)
{
    auto view = std::make_shared<LayoutCounter>(CGRectMake(0, 0, 50, 50));
    window->addSubview(view);
    runFor(0.1);
    EXPECT_EQ(view->layouts, 1);
    EXPECT_EQ(view->drawings, 1);

    view->setNeedsLayout();
    view->setNeedsLayout();
    view->setNeedsDisplay();
    EXPECT_EQ(view->layouts, 1);
    runFor(0.1);
    EXPECT_EQ(view->layouts, 2);
    EXPECT_EQ(view->drawings, 2);
    // A new size lays the view out again; the frame's origin alone does not.
    view->setFrame(CGRectMake(10, 10, 50, 50));
    runFor(0.1);
    EXPECT_EQ(view->layouts, 2);
    view->setFrame(CGRectMake(10, 10, 60, 50));
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 3);
}

TEST_F(Views, LabelsMeasureAndFitTheirText)
{
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 40, 20));
    label->setText("A fairly long sentence to wrap");
    CGSize one = label->sizeThatFits({0, 0});
    EXPECT_NEAR(one.height, std::ceil(label->font()->lineHeight()), 1);
    label->setNumberOfLines(0);
    CGSize wrapped = label->sizeThatFits({100, 0});
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GT(wrapped.height, 2 * label->font()->lineHeight());
    label->setNumberOfLines(2);
    EXPECT_NEAR(label->sizeThatFits({100, 0}).height, std::ceil(2 * label->font()->lineHeight()), 1);
    label->sizeToFit();
    EXPECT_EQ(label->frame().origin, CGPointZero);
    EXPECT_NEAR(label->frame().size.height, std::ceil(2 * label->font()->lineHeight()), 1);
}

// A one-line label that adjusts its font to its width takes a smaller font where its text is wider,
// down to its minimum scale and never below it.
TEST_F(Views, ALabelShrinksItsFontToItsWidthButNotBelowItsMinimumScale)
{
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 400, 30));
    label->setFont(UIFont::systemFontOfSize(20));
    label->setText("Thirty-six push-ups");
    const CGFloat natural = label->sizeThatFits({0, 0}).width;
    // The text's width in a font of `size` (whole points, rounded up).
    auto widthIn = [&](CGFloat size) {
        UILabel measure(CGRectMake(0, 0, 400, 30));
        measure.setFont(UIFont::systemFontOfSize(size));
        measure.setText(label->text());
        return measure.sizeThatFits({0, 0}).width;
    };
    struct Case {
        const char* name;
        bool adjusts;
        int64_t lines;
        CGFloat minimumScale;
        CGFloat widthShare;      // of the text's natural width
        CGFloat smallest, largest;   // the font size chosen lies in between
    };
    const Case cases[] = {
        {"wide enough", true, 1, 0.5, 1.05, 20, 20},
        {"just inside the minimum", true, 1, 0.5, 0.56, 10.001, 11.2},
        {"just past the minimum", true, 1, 0.5, 0.48, 10, 10},
        {"far past the minimum", true, 1, 0.5, 0.1, 10, 10},
        {"no minimum set", true, 1, 0, 0.1, 1, 2},
        {"not adjusting", false, 1, 0.5, 0.1, 20, 20},
        {"two lines", true, 2, 0.5, 0.1, 20, 20},
    };
    for (const Case& c : cases) {
        label->setAdjustsFontSizeToFitWidth(c.adjusts);
        label->setNumberOfLines(c.lines);
        label->setMinimumScaleFactor(c.minimumScale);
        const CGFloat width = natural * c.widthShare;
        const CGFloat size = label->fontFittingWidth(width)->pointSize();
        EXPECT_GE(size, c.smallest - 1e-9) << "case " << c.name;
        EXPECT_LE(size, c.largest + 1e-9) << "case " << c.name;
        if (size > c.minimumScale * 20 && size < 20) {
            EXPECT_LE(widthIn(size), std::ceil(width)) << "case " << c.name << ": shrunk, the text fits";
        }
    }
}

// Buttons read as one group draw their titles in one size: the largest at which every title fits the
// room its button leaves it, never below a title's smallest scale (a title that needs less is cut, the
// others stay whole at that scale). A group whose titles all fit keeps their own size.
TEST_F(Views, ButtonsOfOneGroupDrawTheirTitlesInOneSize)
{
    struct Case {
        const char* name;
        const char* middle;   // the title between "Start" and "Statistik"
        bool smaller;         // the group is drawn below its 14 points
        bool middleWhole;
    };
    const Case cases[] = {
        {"all fit", "Stopp", false, true},
        {"one shrinks", "Einstellungen", true, true},
        {"one past its smallest", "Benachrichtigungseinstellungen", true, false},
    };
    for (const Case& c : cases) {
        std::vector<std::shared_ptr<UIButton>> buttons;
        std::vector<UIButton*> group;
        CGFloat x = 0;
        for (const char* title : {"Start", c.middle, "Statistik"}) {
            auto button = std::make_shared<UIButton>(CGRectMake(x, 0, 80, 56));
            button->setTitle(title, UIControlStateNormal);
            button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
            button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
            button->titleLabel()->setMinimumScaleFactor(0.7);
            button->setContentEdgeInsets(UIEdgeInsetsMake(0, 4, 0, 4));
            window->addSubview(button);
            buttons.push_back(button);
            group.push_back(button.get());
            x += 80;
        }
        const CGFloat alone = buttons[1]->titleLabel()->fontFittingWidth(72)->pointSize();
        UIButton::fitTitlesTogether(group);
        UIButton::fitTitlesTogether(group);   // as laid out again: nothing changes
        window->layoutIfNeeded();
        UIWindowSnapshot::imageOfWindow(*window, 1);
        for (size_t i = 0; i < buttons.size(); ++i) {
            const UILabel& title = *buttons[i]->titleLabel();
            EXPECT_EQ(title.fontFittingWidth(title.bounds().size.width)->pointSize(), std::max<CGFloat>(alone, 14 * 0.7))
                << "case " << c.name << ", button " << i;
            EXPECT_EQ(title.textShowsWhole(), i != 1 || c.middleWhole) << "case " << c.name << ", button " << i;
            // Measured in the size it is drawn in, the title stands in its button's middle.
            const CGRect drawn = title.convertRectToView(title.drawnTextRect(), buttons[i].get());
            EXPECT_NEAR(CGRectGetMidX(drawn), 40, 1) << "case " << c.name << ", button " << i;
        }
        EXPECT_EQ(alone < 14, c.smaller) << "case " << c.name;
        for (const auto& button : buttons) button->removeFromSuperview();
    }
}

}  // namespace

namespace {

TEST_F(Views, TheWindowShowsItsRootControllersViewThroughTheControllersHook)
{
    // The controller classes live above this library; stand-in controllers are plain objects here,
    // passed around under the controller type without being looked into.
    struct Screen {
        std::shared_ptr<UIView> view = std::make_shared<UIView>();
    };
    auto first = std::make_shared<Screen>(), second = std::make_shared<Screen>();
    auto asController = [](const std::shared_ptr<Screen>& s) {
        return std::shared_ptr<UIViewController>(s, reinterpret_cast<UIViewController*>(s.get()));
    };
    // The controllers' own hook, when they installed it, comes back for the tests after this one.
    auto installed = UIWindow::setControllerViewProvider([](const std::shared_ptr<UIViewController>& controller) {
        return reinterpret_cast<Screen*>(controller.get())->view;
    });

    window->setRootViewController(asController(first));
    EXPECT_EQ(first->view->superview(), window.get());
    EXPECT_EQ(first->view->frame(), window->bounds());
    window->setRootViewController(asController(second));
    EXPECT_EQ(first->view->superview(), nullptr);
    EXPECT_EQ(second->view->superview(), window.get());
    window->setFrame(CGRectMake(0, 0, 320, 480));   // the root view follows the window's size
    EXPECT_EQ(second->view->frame().size, CGSizeMake(320, 480));
    window->setRootViewController(nullptr);
    EXPECT_TRUE(window->subviews().empty());
    UIWindow::setControllerViewProvider(std::move(installed));

    EXPECT_EQ(UIWindow::keyWindow(), window.get());
    auto other = std::make_shared<UIWindow>();
    EXPECT_TRUE(other->isHidden());
    other->makeKeyAndVisible();
    EXPECT_TRUE(other->isKeyWindow());
    EXPECT_FALSE(window->isKeyWindow());
    other.reset();
    EXPECT_EQ(UIWindow::keyWindow(), nullptr);
}

}  // namespace
