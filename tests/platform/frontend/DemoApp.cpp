/*
 * Builds the demo application that the front-end tests drive. Small helpers make buttons, labels
 * and white 320 x 568 point screens, and five controllers build their screens in loadView.
 * registerStoryboard puts them into the storyboard "Main" as scenes, with segues from Home only.
 * makeDelegate returns a factory that registers the storyboard before it creates a DemoDelegate,
 * so every scene and segue exists before the delegate does. Each delegate appends the application
 * events it receives to journal(), one static list the tests read, and the home screen keeps its
 * tap count in the standard defaults under "demo_taps".
 */
#include "tests/platform/frontend/DemoApp.h"

#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UISwipeGestureRecognizer.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableViewController.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIUserNotificationAction.h"
#include "platform/ui/UIUserNotificationCategory.h"
#include "platform/ui/UIUserNotificationSettings.h"
#include "platform/ui/UIWindow.h"

namespace DemoApp {
namespace {

// The action is moved into a touch-up-inside target and runs without the control that fired it.
// The button is returned for callers that want to change it later.
std::shared_ptr<UIButton> button(UIView& parent, const std::string& title, CGRect frame, std::function<void()> action)
{
    auto b = UIButton::buttonWithType(UIButtonTypeSystem);
    b->setTitle(title, UIControlStateNormal);
    b->setFrame(frame);
    b->addTarget([action = std::move(action)](UIControl*) { action(); }, UIControlEventTouchUpInside);
    parent.addSubview(b);
    return b;
}

// The label starts with the given text; callers keep the returned pointer only when they relabel
// it later.
std::shared_ptr<UILabel> label(UIView& parent, const std::string& text, CGRect frame)
{
    auto l = std::make_shared<UILabel>(frame);
    l->setText(text);
    parent.addSubview(l);
    return l;
}

std::shared_ptr<UIView> screenView()
{
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 320, 568));
    view->setBackgroundColor(UIColor::whiteColor());
    return view;
}

// The home screen: a tap counter that survives across launches, a tick counter fed by a repeating
// timer, a text field, four segue buttons and a label for the last swipe.
class HomeController : public UIViewController {
public:
    // The timer's block captures this, so the timer is invalidated before the controller goes
    // away; timer_ is null unless "Start timer" was pressed.
    ~HomeController() override
    {
        if (timer_) timer_->invalidate();
    }
    void loadView() override
    {
        auto view = screenView();
        // The stored count is read before the label is made, so the label shows it at once; with
        // nothing stored yet the count is 0 and the label reads "Taps: 0".
        taps_ = NSUserDefaults::standardUserDefaults()->integerForKey("demo_taps");
        tapsLabel_ = label(*view, "Taps: " + std::to_string(taps_), CGRectMake(20, 80, 140, 30));
        // Each tap stores the new count under the same key before relabelling, so the next launch
        // starts from it; after three taps the label reads "Taps: 3" and "demo_taps" holds 3.
        button(*view, "Count", CGRectMake(180, 80, 120, 30), [this] {
            ++taps_;
            NSUserDefaults::standardUserDefaults()->setInteger(taps_, "demo_taps");
            tapsLabel_->setText("Taps: " + std::to_string(taps_));
        });
        ticksLabel_ = label(*view, "Ticks: 0", CGRectMake(20, 120, 140, 30));
        button(*view, "Start timer", CGRectMake(180, 120, 120, 30), [this] {
            // A second press keeps the running timer, so the count never rises twice a second.
            if (timer_) return;
            // Repeats every 1.0 s. ticks_ is never stored, so each new controller counts from 0
            // again.
            timer_ = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [this](NSTimer&) {
                ++ticks_;
                ticksLabel_->setText("Ticks: " + std::to_string(ticks_));
            });
        });
        auto field = std::make_shared<UITextField>(CGRectMake(20, 170, 280, 30));
        field->setPlaceholder("Name");
        view->addSubview(field);
        // The segue identifiers must match the ones registerStoryboard gives from "Home"; no
        // sender is passed.
        button(*view, "Details", CGRectMake(20, 220, 280, 44), [this] { triggerSegueWithIdentifier("details", nullptr); });
        button(*view, "Sheet", CGRectMake(20, 270, 280, 44), [this] { triggerSegueWithIdentifier("sheet", nullptr); });
        button(*view, "Wheels", CGRectMake(20, 320, 140, 44), [this] { triggerSegueWithIdentifier("wheels", nullptr); });
        button(*view, "Rows", CGRectMake(160, 320, 140, 44), [this] { triggerSegueWithIdentifier("rows", nullptr); });
        auto swiped = label(*view, "Swiped: none", CGRectMake(20, 370, 280, 30));
        // There is one recognizer per direction, each with a single direction and its own name,
        // and all of them write into the same label: a left swipe followed by a right one leaves
        // "Swiped: right".
        for (auto [direction, name] : {std::pair{UISwipeGestureRecognizerDirectionLeft, "left"}, {UISwipeGestureRecognizerDirectionRight, "right"}}) {
            // The name is copied into a std::string so the closure owns its text.
            auto swipe = std::make_shared<UISwipeGestureRecognizer>([swiped, name = std::string(name)](UIGestureRecognizer*) {
                swiped->setText("Swiped: " + name);
            });
            swipe->setDirection(direction);
            view->addGestureRecognizer(swipe);
        }
        setView(view);
    }

private:
    int64_t taps_ = 0;
    int64_t ticks_ = 0;
    std::shared_ptr<UILabel> tapsLabel_;
    std::shared_ptr<UILabel> ticksLabel_;
    std::shared_ptr<NSTimer> timer_;
};

// A screen shown modally through the "sheet" segue, with a yellow background instead of white.
class SheetController : public UIViewController {
public:
    void loadView() override
    {
        auto view = screenView();
        view->setBackgroundColor(UIColor::yellowColor());
        label(*view, "Sheet text", CGRectMake(20, 80, 280, 30));
        // The controller dismisses itself, which ends its modal presentation.
        button(*view, "Close", CGRectMake(20, 130, 280, 44), [this] { dismissViewControllerAnimated(true); });
        setView(view);
    }
};

// A screen with two pickers; the controller serves as the data source and delegate of the wheel
// picker itself.
class WheelsController : public UIViewController, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    void loadView() override
    {
        auto view = screenView();
        // The wheels fill the top 216 points, the time picker sits below them at y 220, and both
        // labels are at y 440.
        picker_ = std::make_shared<UIPickerView>(CGRectMake(0, 0, 320, 216));
        view->addSubview(picker_);
        timePicker_ = std::make_shared<UIDatePicker>(CGRectMake(0, 220, 320, 216));
        timePicker_->setDatePickerMode(UIDatePickerModeTime);
        // On each change the label shows the hour and minute the picker's calendar finds in its
        // date, zero-padded: 9:05 shows "Time: 09:05".
        timePicker_->addTarget([this](UIControl*) {
            auto calendar = timePicker_->calendar();
            timeLabel_->setText(NSString::format("Time: %02d:%02d", int(calendar->component(NSCalendarUnitHour, timePicker_->date())),
                                                 int(calendar->component(NSCalendarUnitMinute, timePicker_->date()))));
        },
                               UIControlEventValueChanged);
        view->addSubview(timePicker_);
        pickedLabel_ = label(*view, "Picked: none", CGRectMake(20, 440, 140, 24));
        timeLabel_ = label(*view, "Time: none", CGRectMake(170, 440, 140, 24));
        setView(view);
    }
    // Runs after loadView has made picker_. The setters take a shared pointer, so the base-class
    // pointer from sharedController is cast back to this type.
    void viewDidLoad() override
    {
        auto self = std::dynamic_pointer_cast<WheelsController>(sharedController());
        picker_->setDataSource(self);
        picker_->setDelegate(self);
    }

    int64_t numberOfComponentsInPickerView(UIPickerView*) override { return 2; }
    // Wheel 0 has 10 rows, and any other wheel has 20.
    int64_t pickerViewNumberOfRowsInComponent(UIPickerView*, int64_t component) override { return component == 0 ? 10 : 20; }
    std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView*, int64_t row, int64_t component) override
    {
        // Titles are the wheel letter and the row number: row 7 of wheel 1 is "B7".
        return std::string(component == 0 ? "A" : "B") + std::to_string(row);
    }
    void pickerViewDidSelectRowInComponent(UIPickerView*, int64_t row, int64_t component) override
    {
        // Reports the wheel and then the row: row 4 of the second wheel shows "Picked: 1 4".
        pickedLabel_->setText("Picked: " + std::to_string(component) + " " + std::to_string(row));
    }

private:
    std::shared_ptr<UIPickerView> picker_;
    std::shared_ptr<UIDatePicker> timePicker_;
    std::shared_ptr<UILabel> pickedLabel_;
    std::shared_ptr<UILabel> timeLabel_;
};

// Twelve rows, more than fit on the screen: each with a switch, and deleted by a swipe.
class RowsController : public UITableViewController {
public:
    // Names the rows "Row 0" to "Row 11", all off.
    RowsController()
    {
        for (int i = 0; i < 12; ++i) rows_.push_back(Row{"Row " + std::to_string(i), false});
    }
    // There is one section, and its count follows rows_, so each deletion lowers the count by one.
    int64_t tableViewNumberOfRowsInSection(UITableView*, int64_t) override { return int64_t(rows_.size()); }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table, NSIndexPath ip) override
    {
        // A cell is reused when the table has one with identifier "Row". Each call gives it a new
        // switch as its accessory, so a reused cell never keeps the switch of the row it showed
        // before.
        auto cell = table->dequeueReusableCellWithIdentifier("Row");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Row");
        const Row& row = rows_[size_t(ip.row)];
        cell->textLabel()->setText(row.name + (row.on ? " on" : " off"));
        auto toggle = std::make_shared<UISwitch>(CGRectZero);
        toggle->setOn(row.on);
        // The switch finds its row by name, not by index, because indices shift after a deletion.
        // Once "Row 2" is deleted, "Row 5" sits at index 4, but its name still finds it.
        const std::string name = row.name;
        // The switch is read through a raw pointer, so the closure owns no reference to it.
        toggle->addTarget([this, name, raw = toggle.get()](UIControl*) {
            for (auto& r : rows_)
                if (r.name == name) r.on = raw->isOn();
            // Reloading rebuilds every cell, so the text changes from "Row 3 off" to "Row 3 on"
            // and the new cell's switch shows the new state.
            tableView()->reloadData();
        },
                          UIControlEventValueChanged);
        cell->setAccessoryView(toggle);
        return cell;
    }
    // Every row is editable, which is what allows a swipe to delete it.
    bool tableViewCanEditRowAtIndexPath(UITableView*, NSIndexPath) override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView* table, UITableViewCellEditingStyle, NSIndexPath ip) override
    {
        // The row leaves the model before the table is told, so the count the table asks for
        // afterwards matches: 12 rows less one gives 11.
        rows_.erase(rows_.begin() + std::ptrdiff_t(ip.row));
        table->deleteRowsAtIndexPaths({ip}, UITableViewRowAnimationFade);
    }

private:
    struct Row {
        std::string name;
        bool on;
    };
    std::vector<Row> rows_;
};

// The application delegate: it holds the window and notes each event it receives in journal().
class DemoDelegate : public UIResponder, public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window() const override { return window_; }
    void setWindow(std::shared_ptr<UIWindow> window) override { window_ = std::move(window); }

    // Notes "launch", then registers alert notifications with one category "addtime", which holds
    // one background action "30min" titled "Later". Returning true lets the launch go on.
    bool applicationDidFinishLaunchingWithOptions(UIApplication& application, const Value::Dictionary&) override
    {
        journal().push_back("launch");
        auto later = std::make_shared<UIMutableUserNotificationAction>();
        later->setIdentifier("30min");
        later->setTitle("Later");
        later->setActivationMode(UIUserNotificationActivationModeBackground);
        auto category = std::make_shared<UIMutableUserNotificationCategory>();
        category->setIdentifier("addtime");
        category->setActions({later}, UIUserNotificationActionContextDefault);
        application.registerUserNotificationSettings(
            UIUserNotificationSettings::settingsForTypes(UIUserNotificationTypeAlert, {category}));
        return true;
    }
    void applicationDidEnterBackground(UIApplication&) override { journal().push_back("background"); }
    void applicationWillEnterForeground(UIApplication&) override { journal().push_back("foreground"); }
    void applicationWillTerminate(UIApplication&) override { journal().push_back("terminate"); }
    // Notes the URL and its source as "url U from S" and returns true to accept the URL.
    bool applicationOpenURLSourceApplicationAnnotation(UIApplication&, const std::string& url, const std::string& source,
                                                       const Value&) override
    {
        journal().push_back("url " + url + " from " + source);
        return true;
    }
    // Notes the action's identifier, then calls the completion handler once, when the handling is
    // done.
    void applicationHandleActionWithIdentifierForLocalNotificationCompletionHandler(
        UIApplication&, const std::string& identifier, const std::shared_ptr<UILocalNotification>&,
        std::function<void()> completionHandler) override
    {
        journal().push_back("action " + identifier);
        completionHandler();
    }

private:
    std::shared_ptr<UIWindow> window_;
};

// The scenes are closures that build a new controller each time they are instantiated.
// "Navigation" is the initial scene and wraps a Home scene that it obtains through the same
// storyboard.
void registerStoryboard()
{
    auto board = UIStoryboard::registerStoryboard("Main");
    board->registerScene("Navigation", [](UIStoryboard& sb) {
        return std::make_shared<UINavigationController>(sb.instantiateViewControllerWithIdentifier("Home"));
    });
    board->registerScene("Home", [](UIStoryboard&) {
        auto home = std::make_shared<HomeController>();
        home->setTitle("Home");
        return home;
    });
    board->registerScene("Details", [](UIStoryboard&) {
        auto details = std::make_shared<UIViewController>();
        details->setTitle("Details");
        // Details uses a plain controller with a view builder instead of a subclass; its "Done"
        // button pops it through the navigation controller that pushed it.
        details->setViewBuilder([](UIViewController& c) {
            auto view = screenView();
            label(*view, "Detail text", CGRectMake(20, 80, 280, 30));
            button(*view, "Done", CGRectMake(20, 130, 280, 44), [&c] { c.navigationController()->popViewControllerAnimated(true); });
            return view;
        });
        return details;
    });
    board->registerScene("Sheet", [](UIStoryboard&) { return std::make_shared<SheetController>(); });
    board->registerScene("Wheels", [](UIStoryboard&) {
        auto wheels = std::make_shared<WheelsController>();
        wheels->setTitle("Wheels");
        // With the back button hidden, the input tests' back key has to pop this screen instead of
        // tapping a button.
        wheels->navigationItem()->setHidesBackButton(true);
        return wheels;
    });
    board->registerScene("Rows", [](UIStoryboard&) {
        auto rows = std::make_shared<RowsController>();
        rows->setTitle("Rows");
        return rows;
    });
    board->setInitialSceneIdentifier("Navigation");
    // Three segues push onto the navigation stack, and "sheet" presents modally.
    board->registerSegue("Home", "rows", "Rows", UIStoryboardSegueKindPush);
    board->registerSegue("Home", "details", "Details", UIStoryboardSegueKindPush);
    board->registerSegue("Home", "sheet", "Sheet", UIStoryboardSegueKindModal);
    board->registerSegue("Home", "wheels", "Wheels", UIStoryboardSegueKindPush);
}

}  // namespace

// A function-local static, so the list exists on first use and is shared by every delegate; it is
// cleared only by the callers.
std::vector<std::string>& journal()
{
    static std::vector<std::string> j;
    return j;
}

// Each call of the returned factory registers the storyboard again before it makes a new delegate.
ApplicationHost::MakeDelegate makeDelegate()
{
    return [] {
        registerStoryboard();
        return std::make_shared<DemoDelegate>();
    };
}

}  // namespace DemoApp
