// The scenes of the screens that follow the workout and of the list's row buttons: congratulations,
// statistics, settings and reminders, with the settings' segue "reminders".
//
// Their lists are tables on the screen's background with rows of 50 points: a picture or a weekday on
// the left in white, and a line under each row; the inline pickers open in a row of 216 points.

#include "app/screens/CongratulationsViewController.h"
#include "app/screens/MainStoryboardScenes.h"
#include "app/screens/ReminderCell.h"
#include "app/screens/RemindersViewController.h"
#include "app/screens/SettingsCell.h"
#include "app/screens/SettingsViewController.h"
#include "app/screens/StatisticsCell.h"
#include "app/screens/StatisticsTableViewController.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIToolbar.h"
#include "widgets/UIColor+Palette.h"

namespace MainStoryboardScenes {

namespace {

// The row height of the settings, reminders and congratulations lists; the statistics rows are
// taller and set their own.
constexpr CGFloat kRowHeight = 50;
// The height of the picker row; buildPickerCell sizes both the row and its picker to it.
constexpr CGFloat kPickerRowHeight = 216;
// The statistics toolbar; its table and chart take the scene's height less this.
constexpr CGFloat kToolbarHeight = 44;

// Every label made here shrinks to fit; only the font size and the colour differ between callers.
std::shared_ptr<UILabel> makeLabel(CGRect frame, CGFloat fontSize, std::shared_ptr<UIColor> color)
{
    auto label = std::make_shared<UILabel>(frame);
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setTextColor(std::move(color));
    // Texts longer in other languages are drawn smaller rather than cut.
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(kSmallestTextScale);
    return label;
}

// A list on the screen's background: the rows draw their own lines.
std::shared_ptr<UITableView> makeTable(CGRect frame)
{
    auto table = std::make_shared<UITableView>(frame);
    // Stretches with the root view, whose resize mask is the same.
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setBackgroundColor(UIColor::clearColor());
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    // The default for every list here; the statistics scene sets 78 after this call.
    table->setRowHeight(kRowHeight);
    return table;
}

// Makes the controller the table's data source and delegate, as the storyboard's connections do.
template <class Controller>
void connectTable(UITableView& table, Controller& controller)
{
    // sharedController answers a base controller pointer; the cast to Controller lets it convert
    // to both protocol pointers, so Controller must derive from UITableViewDataSource and
    // UITableViewDelegate or this does not compile.
    auto self = std::static_pointer_cast<Controller>(controller.sharedController());
    // Weak links: the table does not keep its controller alive.
    table.setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    table.setDelegate(std::weak_ptr<UITableViewDelegate>(self));
}

// The prototype of the settings rows, also used for the two rows of the congratulations table.
std::shared_ptr<UITableViewCell> buildSettingsCell()
{
    auto cell = std::make_shared<SettingsCell>();
    cell->setFrame(CGRectMake(0, 0, kSceneWidth, kRowHeight));
    cell->setBackgroundColor(UIColor::clearColor());
    const auto& content = cell->contentView();
    // A button used only for its picture: 30 points square and centred in the 50 point row, with
    // 10 points above and below.
    auto image = std::make_shared<UIButton>(CGRectMake(15, 10, 30, 30));
    // Without this, the button would take the touch, and a tap on the picture would not reach the
    // row.
    image->setUserInteractionEnabled(false);
    content->addSubview(image);
    cell->setImage(image);
    // Runs from x 60, 15 points right of the picture's edge at 45, to x 305.
    auto label = makeLabel(CGRectMake(60, 0, 245, kRowHeight), 17, UIColor::whiteColor());
    content->addSubview(label);
    cell->setLabel(label);
    return cell;
}

// The row of an inline picker: the picker fills it and is found by its tag.
std::shared_ptr<UITableViewCell> buildPickerCell(const std::shared_ptr<UIView>& picker)
{
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "PickerCell");
    cell->setFrame(CGRectMake(0, 0, kSceneWidth, kPickerRowHeight));
    cell->setBackgroundColor(UIColor::clearColor());
    // The row holds only its picker, so it shows no highlight when touched.
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    // The picker fills the whole row, 216 points high.
    picker->setFrame(CGRectMake(0, 0, kSceneWidth, kPickerRowHeight));
    picker->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    picker->setTag(100);
    cell->contentView()->addSubview(picker);
    return cell;
}

// --- Settings -----------------------------------------------------------------------------------------

std::shared_ptr<UIView> buildSettingsView(SettingsViewController& controller)
{
    auto view = makeRootView();
    auto table = makeTable(view->bounds());
    table->registerCellPrototype(SettingsCell::ReuseIdentifier, buildSettingsCell);
    table->registerCellPrototype(SettingsViewController::PickerCellIdentifier,
                                 [] { return buildPickerCell(std::make_shared<UIPickerView>()); });
    connectTable(*table, controller);
    view->addSubview(table);
    // The controller reaches its table through this outlet; the root view holds the table as a
    // subview.
    controller.setTableView(table);
    return view;
}

// --- Reminders ----------------------------------------------------------------------------------------

std::shared_ptr<UIView> buildRemindersView(RemindersViewController& controller)
{
    auto view = makeRootView();
    auto table = makeTable(view->bounds());
    // Captured weakly by the prototypes, which the table keeps to call later; a strong capture
    // would tie the controller's life to its own table.
    std::weak_ptr<RemindersViewController> weak =
        std::static_pointer_cast<RemindersViewController>(controller.sharedController());

    // Each call builds a new row: the weekday from x 15 to 135, the time right-aligned from 135 to
    // 239, then the switch from 254 to 305.
    table->registerCellPrototype(ReminderCell::ReuseIdentifier, [weak]() -> std::shared_ptr<UITableViewCell> {
        auto cell = std::make_shared<ReminderCell>();
        cell->setFrame(CGRectMake(0, 0, kSceneWidth, kRowHeight));
        cell->setBackgroundColor(UIColor::clearColor());
        const auto& content = cell->contentView();
        auto day = makeLabel(CGRectMake(15, 0, 120, kRowHeight), 17, UIColor::whiteColor());
        content->addSubview(day);
        cell->setLabelDay(day);
        auto time = makeLabel(CGRectMake(135, 0, 104, kRowHeight), 17, UIColor::colorWithWhite(1, 0.7));
        time->setTextAlignment(NSTextAlignmentRight);
        content->addSubview(time);
        cell->setLabelTime(time);
        // A switch 31 points high is centred in the 50 point row: (50 - 31) / 2 = 9.5 points from
        // the top.
        auto switcher = std::make_shared<UISwitch>(CGRectMake(254, (kRowHeight - 31) / 2, 51, 31));
        content->addSubview(switcher);
        cell->setSwitcher(switcher);
        // If the controller is already gone, the row is still made, but its switch is wired to
        // nothing.
        if (auto strong = weak.lock())
            wire(switcher, *strong, &RemindersViewController::switchValueChanged, UIControlEventValueChanged);
        return cell;
    });
    table->registerCellPrototype(RemindersViewController::PickerCellIdentifier, [weak] {
        auto picker = std::make_shared<UIDatePicker>();
        // A time of day only, with no date.
        picker->setDatePickerMode(UIDatePickerModeTime);
        if (auto strong = weak.lock())
            wire(std::static_pointer_cast<UIControl>(picker), *strong, &RemindersViewController::pickerValueChanged,
                 UIControlEventValueChanged);
        // buildPickerCell gives the picker its frame and the tag 100.
        return buildPickerCell(picker);
    });
    connectTable(*table, controller);
    view->addSubview(table);
    controller.setTableView(table);
    return view;
}

// --- Statistics ---------------------------------------------------------------------------------------

// Three lines: when, then the week and day with the total, then the sets.
constexpr CGFloat kStatisticsRowHeight = 78;

// Three lines in 78 points: the date from y 6 to 28, the day and the total from 30 to 50, and the
// sets from 52 to 72, leaving 6 below.
std::shared_ptr<UITableViewCell> buildStatisticsCell()
{
    auto cell = std::make_shared<StatisticsCell>();
    cell->setFrame(CGRectMake(0, 0, kSceneWidth, kStatisticsRowHeight));
    cell->setBackgroundColor(UIColor::clearColor());
    // Touching a row shows no highlight.
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    const auto& content = cell->contentView();
    // The secondary texts are white at 70 % opacity.
    const auto dim = UIColor::colorWithWhite(1, 0.7);

    auto date = makeLabel(CGRectMake(15, 6, 290, 22), 16, UIColor::whiteColor());
    // In the table's edit mode the content narrows: the texts keep their right edge with it.
    date->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(date);
    cell->setLabelDate(date);
    auto day = makeLabel(CGRectMake(15, 30, 150, 20), 14, dim);
    content->addSubview(day);
    cell->setLabelDay(day);
    // Built by hand rather than with makeLabel because of its bold font; its other settings match
    // makeLabel's.
    auto total = std::make_shared<UILabel>(CGRectMake(165, 30, 140, 20));
    total->setFont(UIFont::boldSystemFontOfSize(14));
    total->setTextColor(UIColor::whiteColor());
    total->setTextAlignment(NSTextAlignmentRight);
    total->setAdjustsFontSizeToFitWidth(true);
    total->setMinimumScaleFactor(kSmallestTextScale);
    // Keeps its distance from the right edge, so the total stays right-aligned as the content
    // narrows; the day label has no mask and stays where it is.
    total->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    content->addSubview(total);
    cell->setLabelTotalReps(total);
    auto sets = makeLabel(CGRectMake(15, 52, 290, 20), 13, dim);
    sets->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    content->addSubview(sets);
    cell->setLabelSets(sets);
    return cell;
}

std::shared_ptr<UIView> buildStatisticsView(StatisticsTableViewController& controller)
{
    auto view = makeRootView();
    // The area above the toolbar, shared by the table and the chart.
    const CGRect content = CGRectMake(0, 0, kSceneWidth, kSceneHeight - kToolbarHeight);

    // Added first, under the table, whose clear background lets it show through wherever no row
    // covers it.
    auto noRecords = makeLabel(CGRectMake(20, 180, 280, 40), 18, UIColor::colorWithWhite(1, 0.7));
    noRecords->setTextAlignment(NSTextAlignmentCenter);
    view->addSubview(noRecords);
    controller.setNoRecordsLabel(noRecords);

    auto table = makeTable(content);
    // Overrides makeTable's 50 to match the statistics row's 78.
    table->setRowHeight(kStatisticsRowHeight);
    table->registerCellPrototype(StatisticsCell::ReuseIdentifier, buildStatisticsCell);
    connectTable(*table, controller);
    view->addSubview(table);
    controller.setTableView(table);

    // The chart draws into this view once it is built.
    auto chart = std::make_shared<UIView>(content);
    chart->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Starts hidden; because it is added after the table, it covers the table when shown.
    chart->setHidden(true);
    view->addSubview(chart);
    controller.setChartView(chart);

    // Pinned to the bottom: its y is the scene height less 44, and its top margin stretches.
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, kSceneHeight - kToolbarHeight, kSceneWidth, kToolbarHeight));
    toolbar->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleWidth);
    // Two segments whose titles are left empty here.
    auto segments = std::make_shared<UISegmentedControl>(std::vector<std::string>{"", ""});
    segments->setFrame(CGRectMake(0, 0, 200, 29));
    segments->setTintColor(UIColor::whiteColor());
    // The selected segment is filled with the white tint: its title in the screen's dark colour.
    NSTextAttributes selected;
    selected.font = UIFont::systemFontOfSize(14);
    selected.foregroundColor = Palette::charcoalColor();
    segments->setTitleTextAttributes(selected, UIControlStateSelected);
    segments->setSelectedSegmentIndex(0);
    wire(segments, controller, &StatisticsTableViewController::segmentedControlChanged, UIControlEventValueChanged);
    // The flexible spaces on both sides centre the 200 point control in the toolbar.
    toolbar->setItems({std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace, nullptr),
                       std::make_shared<UIBarButtonItem>(segments),
                       std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace, nullptr)});
    view->addSubview(toolbar);
    controller.setToolbar(toolbar);
    controller.setSegmentedControl(segments);
    return view;
}

// --- Congratulations ----------------------------------------------------------------------------------

std::shared_ptr<UIView> buildCongratulationsView(CongratulationsViewController& controller)
{
    auto view = makeRootView();

    // The heading, centred across x 10 to 310 in bold 26 points.
    auto congratulations = std::make_shared<UILabel>(CGRectMake(10, 28, 300, 36));
    congratulations->setFont(UIFont::boldSystemFontOfSize(26));
    congratulations->setTextColor(UIColor::whiteColor());
    congratulations->setTextAlignment(NSTextAlignmentCenter);
    view->addSubview(congratulations);
    controller.setCongratulationsLabel(congratulations);

    auto total = makeLabel(CGRectMake(10, 70, 300, 26), 18, UIColor::colorWithWhite(1, 0.8));
    total->setTextAlignment(NSTextAlignmentCenter);
    view->addSubview(total);
    controller.setTotalRepsLabel(total);

    // Its height is 2 × 50 + 1 = 101 and scrolling is off, which leaves room for the two settings
    // rows.
    auto table = makeTable(CGRectMake(0, 130, kSceneWidth, 2 * kRowHeight + 1));
    // Only the width stretches; the height stays at 101.
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    table->setScrollEnabled(false);
    table->registerCellPrototype(SettingsCell::ReuseIdentifier, buildSettingsCell);
    connectTable(*table, controller);
    view->addSubview(table);
    controller.setTableView(table);

    // The share buttons in one row, 20 points apart; without the social network's button the other
    // three are laid out again at load.
    struct ShareButton {
        const char* image;
        void (CongratulationsViewController::*action)(UIControl*);
        // The outlet setter that hands each button to the controller, called through its member
        // pointer below.
        void (CongratulationsViewController::*outlet)(const std::shared_ptr<UIButton>&);
    };
    const ShareButton buttons[] = {
        {"share_facebook", &CongratulationsViewController::facebookButtonPressed, &CongratulationsViewController::setFacebookButton},
        {"share_twitter", &CongratulationsViewController::twitterButtonPressed, &CongratulationsViewController::setTwitterButton},
        {"share_sn", &CongratulationsViewController::snButtonPressed, &CongratulationsViewController::setSnButton},
        {"share_mail", &CongratulationsViewController::mailButtonPressed, &CongratulationsViewController::setMailButton},
    };
    // Four buttons 50 points wide, stepping by 70 and so 20 apart: at x 35, 105, 175 and 245, the
    // last ending at 295.
    CGFloat x = 35;
    for (const ShareButton& b : buttons) {
        auto button = makeImageButton(CGRectMake(x, 280, 50, 50), b.image);
        view->addSubview(button);
        (controller.*b.outlet)(button);
        wire(button, controller, b.action);
        x += 70;
    }

    // A 44 point square at x 138, below the share row; no picture or title is set here.
    auto power = std::make_shared<UIButton>(CGRectMake(138, 400, 44, 44));
    view->addSubview(power);
    controller.setPowerButton(power);
    wire(power, controller, &CongratulationsViewController::powerButtonPressed);
    return view;
}

// Registers a factory that makes a new controller of the given type each time the scene is made,
// and gives that controller a builder for its view.
template <class Controller, class Builder>
void registerScene(UIStoryboard& storyboard, const char* identifier, Builder build)
{
    storyboard.registerScene(identifier, [build](UIStoryboard&) {
        auto controller = std::make_shared<Controller>();
        // The cast back to Controller holds only while the builder is called with the controller
        // it was given to.
        controller->setViewBuilder([build](UIViewController& c) { return build(static_cast<Controller&>(c)); });
        return controller;
    });
}

}  // namespace

// Adds the four scenes, each under its controller's name, and the one segue among them.
void registerLaterScenes(UIStoryboard& storyboard)
{
    registerScene<CongratulationsViewController>(storyboard, "CongratulationsViewController", buildCongratulationsView);
    registerScene<StatisticsTableViewController>(storyboard, "StatisticsTableViewController", buildStatisticsView);
    registerScene<SettingsViewController>(storyboard, "SettingsViewController", buildSettingsView);
    registerScene<RemindersViewController>(storyboard, "RemindersViewController", buildRemindersView);
    // A push from the settings scene to the reminders scene, under the name "reminders".
    storyboard.registerSegue("SettingsViewController", "reminders", "RemindersViewController", UIStoryboardSegueKindPush);
}

}  // namespace MainStoryboardScenes
