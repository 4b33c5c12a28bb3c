/*
 * Tests toolbars and navigation bars end to end. Each test builds bars in a visible key window,
 * drives them with simulated taps through UITouchInput, and checks frames, titles and actions
 * through the bars' accessors and the window snapshot listing. Buttons are found by the text they
 * show, so every tap depends on the titles the bars display after layout. The table-driven tests
 * add a fresh bar for each case and remove it at the end, so no case sees another case's bar.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/UIFont.h"
#include "platform/ui/UIBarButton.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UISystemText.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UITouchInput.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIWindowSnapshot.h"
#include "tests/support/TestSupport.h"

namespace {

class Bars : public TrxTest {
protected:
    void SetUp() override
    {
        TrxTest::SetUp();
        window = std::make_shared<UIWindow>();
        window->makeKeyAndVisible();
        input = std::make_unique<UITouchInput>(window);
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp: the input built on the window goes first, then
        // the window, then the base fixture.
        input.reset();
        window.reset();
        TrxTest::TearDown();
    }
    // The centre of the listed view showing `text` (fails the test when there is none).
    CGPoint centreOf(const std::string& text)
    {
        // The first match wins. UILabel entries are skipped so that a button's title label, which
        // shows the same text, is not picked instead of the button that takes the tap.
        for (const auto& v : UIWindowSnapshot::visibleViews(*window))
            if (v.text == text && v.className != "UILabel") return {CGRectGetMidX(v.frame), CGRectGetMidY(v.frame)};
        // With no match the failure is recorded without stopping the test, along with the listing
        // of visible views. The returned point (-1, -1) lies outside the window, so the following
        // tap lands nowhere and the remaining checks still run.
        ADD_FAILURE() << "no view shows " << text << "\n" << UIWindowSnapshot::describeVisibleViews(*window);
        return {-1, -1};
    }

    std::shared_ptr<UIWindow> window;
    std::unique_ptr<UITouchInput> input;
};

TEST_F(Bars, AToolbarSpreadsItsItemsAndTheirButtonsRunTheirActions)
{
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 524, 320, 44));
    std::vector<std::string> pressed;
    auto restart = std::make_shared<UIBarButtonItem>("Restart", UIBarButtonItemStylePlain,
                                                     [&](UIBarButtonItem* sender) { pressed.push_back(sender->title()); });
    auto space = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace, nullptr);
    auto done = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemDone,
                                                  [&](UIBarButtonItem* sender) { pressed.push_back(sender->title()); });
    toolbar->setItems({restart, space, done});
    window->addSubview(toolbar);

    // The taps run in order, so `pressed` gets Restart before Done. Each action reads the sender's
    // title, which is the same text the bar shows.
    input->tap(centreOf("Restart"));
    input->tap(centreOf("Done"));
    EXPECT_EQ(pressed, (std::vector<std::string>{"Restart", "Done"}));
    // The flexible space pushes the last item to the right edge.
    EXPECT_NEAR(CGRectGetMaxX(toolbar->viewForItem(done.get())->frame()), 312, 0.5);
    EXPECT_NEAR(toolbar->viewForItem(restart.get())->frame().origin.x, 8, 0.5);
    // A flexible space takes room but gets no view of its own.
    EXPECT_EQ(toolbar->viewForItem(space.get()), nullptr);

    // Changes of an item show at the next layout; a disabled item does nothing.
    restart->setTitle("Again");
    restart->setEnabled(false);
    // centreOf only finds "Again" if the new title reached the button. `pressed` staying at 2
    // shows that the disabled item ran no action.
    input->tap(centreOf("Again"));
    EXPECT_EQ(pressed.size(), 2u);
}

// Records, by title, each item the bar asks to pop, and answers with `allow`, so the test can veto
// a pop or permit it.
class PopRecorder : public UINavigationBarDelegate {
public:
    bool navigationBarShouldPopItem(UINavigationBar*, UINavigationItem* item) override
    {
        asked.push_back(item->title());
        return allow;
    }
    std::vector<std::string> asked;
    bool allow = true;
};

TEST_F(Bars, ANavigationBarShowsTheTopItemAndPopsItByTheBackButton)
{
    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 20, 320, 44));
    auto delegate = std::make_shared<PopRecorder>();
    bar->setDelegate(delegate);
    window->addSubview(bar);
    auto list = std::make_shared<UINavigationItem>("Exercises");
    auto settings = std::make_shared<UINavigationItem>("Settings");
    int edits = 0;
    settings->setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemEdit, [&](UIBarButtonItem*) { ++edits; }), false);
    bar->pushNavigationItem(list, false);
    bar->pushNavigationItem(settings, true);
    // These are checked right after an animated push, so the item stack changes at once and does
    // not wait for the animation to end.
    EXPECT_EQ(bar->topItem(), settings);
    EXPECT_EQ(bar->backItem(), list);

    NSTextAttributes white;
    white.foregroundColor = UIColor::whiteColor();
    bar->setTitleTextAttributes(white);
    // The title attributes and text are read from the label only after a layout pass.
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->titleLabel()->text(), "Settings");
    EXPECT_TRUE(bar->titleLabel()->textColor()->isEqual(*UIColor::whiteColor()));
    // 160 is the middle of the 320-wide bar.
    EXPECT_NEAR(CGRectGetMidX(bar->titleLabel()->frame()), 160, 0.5);

    input->tap(centreOf("Edit"));
    EXPECT_EQ(edits, 1);

    // The back button is titled for the item below; the delegate may keep the bar as it is.
    delegate->allow = false;
    input->tap(centreOf("Exercises"));
    // Refused once, the delegate was asked exactly once, and only about the top item.
    EXPECT_EQ(delegate->asked, std::vector<std::string>{"Settings"});
    EXPECT_EQ(bar->topItem(), settings);
    delegate->allow = true;
    // Once the item below has its own back bar button item, the back button shows that item's
    // title in place of the item's title.
    list->setBackBarButtonItem(std::make_shared<UIBarButtonItem>("Back", UIBarButtonItemStylePlain, nullptr));
    input->tap(centreOf("Back"));
    EXPECT_EQ(bar->topItem(), list);
    bar->layoutIfNeeded();
    // Nothing lies below the bottom item, so the back button is hidden.
    EXPECT_TRUE(bar->backButton()->isHidden());
    EXPECT_EQ(bar->titleLabel()->text(), "Exercises");
    const std::string listing = UIWindowSnapshot::describeVisibleViews(*window);
    // The listing quotes each shown text, so the check searches for the quoted form of the title.
    EXPECT_EQ(listing.find("\"Edit\""), std::string::npos) << listing;   // the popped item's button went
}

// The title takes the room the buttons leave: centred where it fits there, never under a button. The
// buttons keep their whole titles, in one size, and give up room (drawn smaller, down to 0.7) only
// where the title would not fit even at its smallest; beyond that the title is cut.
TEST_F(Bars, ANavigationBarsTitleTakesTheRoomItsButtonsLeave)
{
    struct Case {
        const char* name;
        const char* left;
        const char* right;
        const char* title;
        bool titleView;        // the title as the item's title view: a bold label sized to fit, that shrinks
        bool centred;
        bool buttonsSmaller;   // the buttons' titles drawn below their 17 points
        bool titleWhole;
    };
    // The cases use the same German buttons with ever longer titles. "Neuer Beitrag" fits only
    // once the buttons shrink, and the longest title no longer fits even then, so it is cut.
    const Case cases[] = {
        {"room to spare", "Cancel", "Done", "New post", false, true, false, true},
        {"room to spare, title view", "Cancel", "Done", "New post", true, true, false, true},
        {"moved off the middle", "Cancel", "Try again", "Statistics of the day", false, false, false, true},
        {"buttons give up room", "Abbrechen", "Erneut versuchen", "Neuer Beitrag", false, false, true, true},
        {"buttons give up room, title view", "Abbrechen", "Erneut versuchen", "Neuer Beitrag", true, false, true, true},
        {"cut", "Abbrechen", "Erneut versuchen", "Ein neuer Beitrag auf der Pinnwand", false, false, true, false},
    };
    for (const Case& c : cases) {
        auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 20, 320, 44));
        window->addSubview(bar);
        // With a title view the item's own title is left empty, so only the label carries the
        // text.
        auto item = std::make_shared<UINavigationItem>(c.titleView ? "" : c.title);
        auto left = std::make_shared<UIBarButtonItem>(c.left, UIBarButtonItemStyleBordered, nullptr);
        auto right = std::make_shared<UIBarButtonItem>(c.right, UIBarButtonItemStyleDone, nullptr);
        item->setLeftBarButtonItem(left);
        item->setRightBarButtonItem(right);
        std::shared_ptr<UILabel> titleView;
        if (c.titleView) {
            titleView = std::make_shared<UILabel>();
            titleView->setFont(UIFont::boldSystemFontOfSize(17));
            titleView->setText(c.title);
            titleView->setAdjustsFontSizeToFitWidth(true);
            // The title view may shrink down to 0.7 of 17 points, which is 11.9.
            titleView->setMinimumScaleFactor(0.7);
            titleView->sizeToFit();
            item->setTitleView(titleView);
        }
        bar->pushNavigationItem(item, false);
        bar->layoutIfNeeded();
        UIWindowSnapshot::imageOfWindow(*window, 1);

        const UIButton* leftView = nullptr;
        const UIButton* rightView = nullptr;
        for (const auto& view : bar->subviews())
            if (auto* button = dynamic_cast<const UIBarButton*>(view.get()))
                (button->item() == left ? leftView : rightView) = button;
        // ASSERT ends the whole test, not just this case, when either button is missing.
        ASSERT_TRUE(leftView && rightView) << "case " << c.name;
        const UILabel& title = c.titleView ? *titleView : *bar->titleLabel();
        const CGRect frame = title.frame();
        // The title must keep at least 8 points from each button, with 0.5 allowed for rounding.
        EXPECT_GE(frame.origin.x, CGRectGetMaxX(leftView->frame()) + 8 - 0.5) << "case " << c.name;
        EXPECT_LE(CGRectGetMaxX(frame), rightView->frame().origin.x - 8 + 0.5) << "case " << c.name;
        EXPECT_EQ(std::abs(CGRectGetMidX(frame) - 160) < 0.5, c.centred) << "case " << c.name << " " << NSStringFromCGRect(frame);
        EXPECT_EQ(title.textShowsWhole(), c.titleWhole) << "case " << c.name;

        const UILabel& leftTitle = *leftView->titleLabel();
        const UILabel& rightTitle = *rightView->titleLabel();
        EXPECT_TRUE(leftTitle.textShowsWhole()) << "case " << c.name;
        EXPECT_TRUE(rightTitle.textShowsWhole()) << "case " << c.name;
        // The size a button's title actually draws at is the font that fits the label's width.
        // Both buttons must agree on that size.
        const CGFloat size = leftTitle.fontFittingWidth(leftTitle.bounds().size.width)->pointSize();
        EXPECT_EQ(size, rightTitle.fontFittingWidth(rightTitle.bounds().size.width)->pointSize()) << "case " << c.name;
        EXPECT_EQ(size < 17, c.buttonsSmaller) << "case " << c.name << " " << size;
        // 17 × 0.7 = 11.9, with 0.01 allowed for rounding.
        EXPECT_GE(size, 17 * 0.7 - 0.01) << "case " << c.name;
        bar->removeFromSuperview();
    }
}

// The kit's own texts follow the user's language, as the application's do; a language without a table
// keeps English.
TEST_F(Bars, TheKitsOwnTextsAreInTheUsersLanguage)
{
    struct Case {
        const char* lang;
        const char* done;
        const char* edit;
        const char* back;
        const char* remove;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "Fertig", "Bearbeiten", "Zurück", "Löschen"},
        {"ru_RU.UTF-8", "Готово", "Изменить", "Назад", "Удалить"},
        {"fr_FR.UTF-8", "Done", "Edit", "Back", "Delete"},
        {"en_US.UTF-8", "Done", "Edit", "Back", "Delete"},
    };
    for (const Case& c : cases) {
        // The language is read when a text is looked up, so LANG is set before this case's items
        // are made. The overwrite flag replaces the previous case's value.
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(UIBarButtonItem(UIBarButtonSystemItemDone, nullptr).title(), c.done) << "case " << c.lang;
        // The Add item's "+" is the same in every language.
        EXPECT_EQ(UIBarButtonItem(UIBarButtonSystemItemAdd, nullptr).title(), "+") << "case " << c.lang;
        auto controller = std::make_shared<UIViewController>();
        EXPECT_EQ(controller->editButtonItem()->title(), c.edit) << "case " << c.lang;
        // Entering editing turns the edit item into a Done item in the same language.
        controller->setEditing(true, false);
        EXPECT_EQ(controller->editButtonItem()->title(), c.done) << "case " << c.lang;
        EXPECT_EQ(UISystemText("Delete"), c.remove) << "case " << c.lang;

        // A back button for an item without a title.
        auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 20, 320, 44));
        window->addSubview(bar);
        // The item below has an empty title, so the back button falls back to the kit's own "Back"
        // text.
        bar->pushNavigationItem(std::make_shared<UINavigationItem>(""), false);
        bar->pushNavigationItem(std::make_shared<UINavigationItem>("Top"), false);
        bar->layoutIfNeeded();
        EXPECT_EQ(bar->backButton()->titleForState(UIControlStateNormal), c.back) << "case " << c.lang;
        bar->removeFromSuperview();
    }
}

}  // namespace
