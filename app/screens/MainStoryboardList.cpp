// The initial navigation controller and the exercise list with its cell.
//
// A row: the exercise's picture on the left, its title over the week and day, the badge on the right;
// under the 67 points of the collapsed row, a line and the four buttons that the expanded row shows.

#include <vector>

#include "app/screens/MainCell.h"
#include "app/screens/MainStoryboardScenes.h"
#include "app/screens/MainTableViewController.h"
#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITableView.h"
#include "widgets/UIColor+Palette.h"

namespace MainStoryboardScenes {

namespace {

// Builds one reusable row at its expanded size of 135 points with clipping on. A row drawn at the
// collapsed 67 points then shows only the picture, texts and badge, while the line at 67 and the
// buttons from 74 to 130 stay cut off until the row expands. Each subview goes to its cell setter,
// and the four buttons are wired to the controller passed in.
std::shared_ptr<MainCell> buildMainCell(MainTableViewController& controller)
{
    auto cell = std::make_shared<MainCell>();
    cell->setFrame(CGRectMake(0, 0, kSceneWidth, 135));
    cell->setClipsToBounds(true);
    const auto& content = cell->contentView();

    auto image = std::make_shared<UIImageView>(CGRectMake(12, 8, 51, 51));
    content->addSubview(image);
    cell->setTrainingImage(image);

    auto title = std::make_shared<UILabel>(CGRectMake(76, 10, 196, 26));
    title->setFont(UIFont::systemFontOfSize(20));
    title->setTextColor(UIColor::whiteColor());
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(kSmallestTextScale);
    content->addSubview(title);
    cell->setTitleLabel(title);

    auto day = std::make_shared<UILabel>(CGRectMake(76, 38, 196, 20));
    day->setFont(UIFont::systemFontOfSize(14));
    day->setTextColor(UIColor::colorWithWhite(1, 0.7));
    content->addSubview(day);
    cell->setDayLabel(day);

    // The badge is a 21-point square. Clipping lets the corner radius of 10.5 that the table
    // controller sets later round its red background into a circle.
    auto badge = std::make_shared<UILabel>(CGRectMake(284, 23, 21, 21));
    badge->setText("!");
    badge->setFont(UIFont::boldSystemFontOfSize(14));
    badge->setTextAlignment(NSTextAlignmentCenter);
    badge->setTextColor(UIColor::whiteColor());
    badge->setBackgroundColor(Palette::iOS7redColor());
    badge->setClipsToBounds(true);
    content->addSubview(badge);
    cell->setBadge(badge);

    // The line sits exactly at the collapsed height. The table controller sets its images per row:
    // clear normally, coloured when highlighted.
    auto line = std::make_shared<UIImageView>(CGRectMake(0, 67, kSceneWidth, 1));
    content->addSubview(line);
    cell->setLineImage(line);

    // Each entry pairs a localization key with the controller action the button fires and the cell
    // setter that stores it, so the loop below builds all four the same way.
    struct RowButton {
        const char* title;
        void (MainTableViewController::*action)(UIControl*);
        void (MainCell::*outlet)(const std::shared_ptr<UIButton>&);
    };
    const RowButton buttons[] = {
        {"main_start", &MainTableViewController::startButtonPressed, &MainCell::setStartButton},
        {"main_statistics", &MainTableViewController::statisticsButtonPressed, &MainCell::setStatisticsButton},
        {"main_settings", &MainTableViewController::settingsButtonPressed, &MainCell::setSettingsButton},
        {"main_reminders", &MainTableViewController::remindersButtonPressed, &MainCell::setBtnReminders},
    };
    // Buttons step 80 points from 0, so x is 0, 80, 160 and 240 and the four span exactly the
    // scene's 320-point width.
    CGFloat x = 0;
    std::vector<UIButton*> row;
    for (const RowButton& b : buttons) {
        auto button = makeTextButton(CGRectMake(x, 74, 80, 56), NSLocalizedString(b.title), 14);
        // The four stand edge to edge: a title that fills its button (as longer translations do) keeps a
        // gap to its neighbour.
        button->setContentEdgeInsets(UIEdgeInsetsMake(0, 4, 0, 4));
        content->addSubview(button);
        ((*cell).*b.outlet)(button);
        wire(button, controller, b.action);
        // The raw pointers only gather the four buttons for the shared title fit after the loop.
        row.push_back(button.get());
        x += 80;
    }
    // The four read as one row: a title made smaller to fit makes the others as small.
    UIButton::fitTitlesTogether(row);
    return cell;
}

std::shared_ptr<UIView> buildListView(MainTableViewController& controller)
{
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, kSceneWidth, kSceneHeight));
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    // The prototype factory captures the controller weakly so the table does not keep it alive.
    // Once the controller is gone, the factory returns a bare MainCell with no subviews, and the
    // controller's cell setup skips its empty outlets.
    std::weak_ptr<MainTableViewController> weak =
        std::static_pointer_cast<MainTableViewController>(controller.sharedController());
    table->registerCellPrototype(MainCell::ReuseIdentifier, [weak]() -> std::shared_ptr<UITableViewCell> {
        auto strong = weak.lock();
        return strong ? buildMainCell(*strong) : std::make_shared<MainCell>();
    });
    return table;
}

}  // namespace

// Registers three things. The "Navigation" scene's root is the list scene, instantiated from the
// same storyboard. The list scene is registered next. Last come the list's pushes by segue
// identifier, of which "tips", "training", "statistics", "settings" and "reminders" are performed
// by the list controller's own code.
void registerListScenes(UIStoryboard& storyboard)
{
    storyboard.registerScene("Navigation", [](UIStoryboard& board) {
        return std::make_shared<UINavigationController>(board.instantiateViewControllerWithIdentifier("MainTableViewController"));
    });
    storyboard.registerScene("MainTableViewController", [](UIStoryboard&) {
        auto controller = std::make_shared<MainTableViewController>();
        controller->setViewBuilder(
            [](UIViewController& c) { return buildListView(static_cast<MainTableViewController&>(c)); });
        return controller;
    });
    const char* source = "MainTableViewController";
    storyboard.registerSegue(source, "init", "InitTestViewController", UIStoryboardSegueKindPush);
    storyboard.registerSegue(source, "tips", "Tips", UIStoryboardSegueKindPush);
    storyboard.registerSegue(source, "training", "TrainingViewController", UIStoryboardSegueKindPush);
    storyboard.registerSegue(source, "statistics", "StatisticsTableViewController", UIStoryboardSegueKindPush);
    storyboard.registerSegue(source, "settings", "SettingsViewController", UIStoryboardSegueKindPush);
    storyboard.registerSegue(source, "reminders", "RemindersViewController", UIStoryboardSegueKindPush);
}

}  // namespace MainStoryboardScenes
