// Every screen and every sheet drawn in each language the bundle ships: no text may be cut short, spill
// out of the rectangle it is drawn in, or run into the text of a view beside it. The views say how
// their text fitted when they drew it; nothing here looks at pixels.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <typeinfo>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/model/StoreNotices.h"
#include "app/screens/CongratulationsViewController.h"
#include "app/screens/InitTestViewController.h"
#include "app/screens/MainTableViewController.h"
#include "app/screens/RemindersViewController.h"
#include "app/screens/SettingsViewController.h"
#include "app/screens/StatisticsTableViewController.h"
#include "app/screens/TrainingViewController.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartTextLayer.h"
#include "framework/iPhoneOnly/ChartGraphHostingView.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/system/MFMailComposeViewController.h"
#include "platform/system/SLComposeViewController.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"
#include "social/SNCaptchaViewController.h"
#include "social/SNError.h"
#include "social/SNShareDialogController.h"
#include "tests/app/screens/ScreenTestSupport.h"

namespace {

struct Language {
    const char* code;   // LANGUAGE
    const char* lang;   // LANG, for dates and numbers
};

std::string describe(const UIView& view, const std::string& text, const char* fault)
{
    std::ostringstream out;
    out << typeid(view).name() << " \"" << text << "\" " << fault;
    return out.str();
}

bool shown(const UIView& view) { return !view.isHidden() && view.alpha() > 0.01; }

// The part of the view the window shows: its bounds less what clipping ancestors and the window cut away.
CGRect visiblePart(const UIView& view)
{
    CGRect visible = view.convertRectToView(view.bounds(), nullptr);
    for (const UIView* v = view.superview(); v; v = v->superview())
        if (v->clipsToBounds() || !v->superview()) visible = CGRectIntersection(visible, v->convertRectToView(v->bounds(), nullptr));
    return visible;
}

// The label that shows a sibling's text, if the view is one: a label, or a button's title.
const UILabel* textOf(const UIView& view)
{
    if (auto* label = dynamic_cast<const UILabel*>(&view)) return label->text().empty() ? nullptr : label;
    if (auto* button = dynamic_cast<const UIButton*>(&view)) {
        const auto& title = button->titleLabel();
        return shown(*title) && !title->text().empty() ? title.get() : nullptr;
    }
    return nullptr;
}

// Points at least between two texts side by side.
constexpr CGFloat kSmallestGap = 3;

void collectFaults(const UIView& view, std::vector<std::string>& faults)
{
    if (!shown(view) || CGRectIsEmpty(visiblePart(view))) return;
    if (auto* label = dynamic_cast<const UILabel*>(&view); label && !label->textShowsWhole())
        faults.push_back(describe(view, label->text(), "does not fit its frame"));
    if (auto* text = dynamic_cast<const UITextView*>(&view); text && text->contentSize().height > text->bounds().size.height + 0.5)
        faults.push_back(describe(view, text->text(), "runs below its frame"));

    // Texts of views side by side must not run into each other, nor stand without a gap between them.
    std::vector<std::pair<const UILabel*, CGRect>> texts;
    for (const auto& child : view.subviews()) {
        const UILabel* label = shown(*child) ? textOf(*child) : nullptr;
        if (label) texts.emplace_back(label, label->convertRectToView(label->drawnTextRect(), &view));
    }
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const CGRect overlap = CGRectIntersection(CGRectInset(texts[i].second, -kSmallestGap / 2, 0),
                                                      CGRectInset(texts[j].second, -kSmallestGap / 2, 0));
            if (!CGRectIsNull(overlap) && overlap.size.width > 0.5 && overlap.size.height > 0.5)
                faults.push_back(describe(view, texts[i].first->text() + "\" and \"" + texts[j].first->text(), "overlap or touch"));
        }
    for (const auto& child : view.subviews()) collectFaults(*child, faults);
}

// The chart's labels and titles must lie inside the graph, or the hosting view cuts them.
void collectChartFaults(const CALayer& layer, const CALayer& graph, std::vector<std::string>& faults)
{
    if (auto* text = dynamic_cast<const ChartTextLayer*>(&layer); text && !layer.isHidden()) {
        const CGRect frame = layer.convertRectToLayer(layer.bounds(), &graph);
        if (!CGRectContainsRect(CGRectInset(graph.bounds(), -0.5, -0.5), frame))
            faults.push_back("chart text \"" + text->text().value_or("") + "\" lies outside the graph at " +
                             NSStringFromCGRect(frame));
    }
    for (const auto& sublayer : layer.sublayers()) collectChartFaults(*sublayer, graph, faults);
}

class ScreenLanguagesTest : public ScreenTest, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        setenv("LANGUAGE", GetParam().code, 1);
        setenv("LANG", GetParam().lang, 1);
        // Launched on an empty screen, so that what a screen shows as it loads finds the window.
        show(std::make_shared<UIViewController>());
        SLComposeViewController::setAvailableForServiceType(SLServiceTypeFacebook, true);
        MFMailComposeViewController::setCanSendMail(true);
    }
    void TearDown() override
    {
        unsetenv("LANGUAGE");
        ScreenTest::TearDown();
    }

    // Draws the windows and lists every text that does not show whole.
    std::vector<std::string> textFaults()
    {
        run(0.5);
        std::vector<std::string> faults;
        for (UIWindow* w : UIWindow::windows()) {
            if (w->isHidden()) continue;
            UIWindowSnapshot::imageOfWindow(*w, 1);
            collectFaults(*w, faults);
        }
        return faults;
    }

    void expectWhole(const std::string& where)
    {
        EXPECT_EQ(textFaults(), std::vector<std::string>{}) << where << " in " << GetParam().code;
    }

    void swipeToNextPage()
    {
        auto app = UIApplication::sharedApplication();
        UITouchInput input(window, [app](UIEvent& event) { app->sendEvent(event); });
        input.drag(CGPointMake(280, 300), CGPointMake(60, 300));
        run(0.5);
    }

    std::shared_ptr<UITableViewCell> rowOf(const std::shared_ptr<UITableView>& table, int64_t row)
    {
        return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
    }

    // Checks each alert shown (one may follow another), then answers it with its first button.
    void answerAlerts(const std::string& where)
    {
        EXPECT_FALSE(UIAlertView::visibleAlertViews().empty()) << where;
        for (int i = 0; i < 4 && !UIAlertView::visibleAlertViews().empty(); ++i) {
            const auto alert = UIAlertView::visibleAlertViews().back();
            expectWhole(where + ", alert \"" + alert->title() + "\"");
            tapText(alert->buttonTitleAtIndex(0));
        }
    }
};

TEST_P(ScreenLanguagesTest, TheListTipsAndTestShowEveryTextWhole)
{
    Global& global = Global::instance();
    global.setDay(6, 0);
    global.setDay(18, 2);
    show(storyboard->instantiateInitialViewController());
    auto list = topController<MainTableViewController>();
    ASSERT_TRUE(list);
    expectWhole("exercise list");
    for (int64_t row : {1, 4}) {
        tapView(rowOf(list->tableView(), row));
        expectWhole("exercise list, row " + std::to_string(row) + " expanded");
    }

    // A finished programme asks how to go on.
    tapView(rowOf(list->tableView(), 2));
    tapText(NSLocalizedString("main_start"));
    answerAlerts("continue alert");
    navigation->popToRootViewControllerAnimated(false);
    run(0.5);

    // First start of sit-ups: five pages of tips, then the test.
    tapView(rowOf(list->tableView(), 1));
    tapText(NSLocalizedString("main_start"));
    for (int page = 1; page <= 5; ++page) {
        expectWhole("tips page " + std::to_string(page));
        if (page < 5) swipeToNextPage();
    }
    tapText(NSLocalizedString("begin"));
    auto test = topController<InitTestViewController>();
    ASSERT_TRUE(test);
    test->repsTextField()->insertText("64");
    expectWhole("endurance test");
    // One digit more is above sit-ups' cap of 180: the line under the field says so.
    test->repsTextField()->insertText("0");
    EXPECT_FALSE(test->repsLimitLabel()->text().empty());
    expectWhole("endurance test above the cap");
}

TEST_P(ScreenLanguagesTest, TheWorkoutShowsEveryTextWholeDuringASetAndARest)
{
    Global& global = Global::instance();
    global.setNeedTest(false, 4);
    global.setDifficulty(2, 4);
    global.setIValue(9, 4);
    global.setDay(7, 4);
    auto screen = open<TrainingViewController>("TrainingViewController", 4);
    ASSERT_TRUE(screen);
    tapView(screen->okButton());
    expectWhole("workout, a set");
    tapView(screen->okButton());
    run(10.5);
    ASSERT_EQ(screen->state(), TrainingViewController::StateCountingDown);
    expectWhole("workout, a rest");
    tapView(screen->infoButon());
    tapView(screen->restartButton());
    answerAlerts("restart");
}

TEST_P(ScreenLanguagesTest, TheCongratulationsAndTheirSheetsShowEveryTextWhole)
{
    Global& global = Global::instance();
    for (int32_t training = 0; training < 5; ++training) {
        SCOPED_TRACE(training);
        global.setNeedTest(false, training);
        global.setDay(17, training);
        global.setUserSets("21, 25, 18, 18, 30", training);
        global.setNeedRepeatWorkout(true, training);
        auto screen = open<CongratulationsViewController>("CongratulationsViewController", training);
        ASSERT_TRUE(screen);
        answerAlerts("congratulations");
        expectWhole("congratulations");
    }
    auto screen = topController<CongratulationsViewController>();
    ASSERT_TRUE(screen);

    tapView(screen->facebookButton());
    auto sheet = std::dynamic_pointer_cast<SLComposeViewController>(navigation->presentedViewController());
    ASSERT_TRUE(sheet);
    expectWhole("compose sheet");
    screen->dismissViewControllerAnimated(false);
    run(0.5);

    tapView(screen->mailButton());
    ASSERT_TRUE(std::dynamic_pointer_cast<MFMailComposeViewController>(navigation->presentedViewController()));
    expectWhole("mail composer");
    screen->dismissViewControllerAnimated(false);
    run(0.5);

    auto dialog = std::make_shared<SNShareDialogController>();
    dialog->setText(screen->shareTextMessage());
    dialog->presentIn(*screen);
    expectWhole("share dialog");
    screen->dismissViewControllerAnimated(false);
    run(0.5);

    screen->snSdkNeedCaptchaEnter(SNError::errorWithCode(14));
    ASSERT_TRUE(std::dynamic_pointer_cast<SNCaptchaViewController>(navigation->presentedViewController()));
    expectWhole("captcha");
}

TEST_P(ScreenLanguagesTest, StatisticsSettingsAndRemindersShowEveryTextWhole)
{
    DataController& data = DataController::instance();
    const double start = startDate().timeIntervalSinceReferenceDate();
    const char* days[] = {"30, 35, 30, 25, 40", "35, 40, 35, 30, 45", "40, 45, 40, 35, 50", "20, 20, 15", "45, 50, 45, 40, 55"};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(data.createTrainingRecord(TrainingRecord(NSDate{start - (9 - i) * 86400.0}, 12 + i, days[i]), 1));
    auto statistics = open<StatisticsTableViewController>("StatisticsTableViewController", 1);
    ASSERT_TRUE(statistics);
    expectWhole("statistics list");
    tapText(NSLocalizedString("chart"));
    expectWhole("statistics chart");
    ASSERT_TRUE(statistics->hostView() && statistics->hostView()->hostedGraph());
    const ChartGraph& graph = *statistics->hostView()->hostedGraph();
    std::vector<std::string> chartFaults;
    collectChartFaults(graph, graph, chartFaults);
    EXPECT_EQ(chartFaults, std::vector<std::string>{});

    Global::instance().setDay(7, 1);
    auto settings = open<SettingsViewController>("SettingsViewController", 1);
    ASSERT_TRUE(settings);
    tapText(NSLocalizedString("reset_to_day"));
    expectWhole("settings with the picker");
    tapText(NSLocalizedString("reset_all_data"));
    answerAlerts("reset all data");

    NSCalendar::setUserFirstWeekday(2);
    auto reminders = open<RemindersViewController>("RemindersViewController", 1);
    ASSERT_TRUE(reminders);
    tapText(NSLocalizedString("wednesday"));
    expectWhole("reminders with the picker");
}

// What the user is told about the stores, with paths of a usual length: every text whole, and the alert
// on the screen.
TEST_P(ScreenLanguagesTest, TheStoresNoticesShowEveryTextWhole)
{
    const std::filesystem::path data = "/home/maria-schmidt/.local/share/trevanolix";
    const std::filesystem::path settings = data / "Preferences/com.trevanolix.Trevanolix.plist";
    const std::filesystem::path group = data / "Groups/group.TrevanolixWatch/Library/Preferences/group.TrevanolixWatch.plist";
    using Recovery = StoreNotices::SettingsRecovery;
    using Problem = StoreNotices::FolderProblem;
    const std::vector<std::pair<std::string, std::function<void()>>> notices {
        { "data folder not a folder", [&] { StoreNotices::alertUnwritableDataFolder({ Problem::Kind::NotAFolder, data }); } },
        { "data folder cannot be made", [&] { StoreNotices::alertUnwritableDataFolder({ Problem::Kind::CannotCreate, data }); } },
        { "data folder read-only", [&] { StoreNotices::alertUnwritableDataFolder({ Problem::Kind::ReadOnly, data }); } },
        { "database unavailable", [] { StoreNotices::alertDatabaseUnavailable(); } },
        { "settings from the copy",
            [&] { StoreNotices::alertSettingsRecovered({ Recovery::Source::LastGoodCopy, settings.string() + ".last-good", settings.string() + ".corrupt" }); } },
        { "settings from the group",
            [&] { StoreNotices::alertSettingsRecovered({ Recovery::Source::AppGroup, group, settings.string() + ".corrupt" }); } },
        { "settings lost", [&] { StoreNotices::alertSettingsRecovered({ Recovery::Source::Nothing, {}, settings.string() + ".corrupt" }); } },
        { "database salvaged", [&] { StoreNotices::alertDatabaseSalvaged({ data / "Documents/trevanolix.db.corrupt", { 324, 7 } }); } },
        { "database not salvaged", [&] { StoreNotices::alertDatabaseNotSalvaged(data / "Documents/trevanolix.db"); } },
    };
    for (const auto& [name, notice] : notices) {
        notice();
        run(0.5);
        for (const auto& alert : UIAlertView::visibleAlertViews()) {
            const CGRect frame = alert->convertRectToView(alert->bounds(), nullptr);
            EXPECT_TRUE(CGRectContainsRect(window->bounds(), frame)) << name << ": " << NSStringFromCGRect(frame);
        }
        answerAlerts(name);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenLanguagesTest,
                         ::testing::Values(Language{"en", "en_US.UTF-8"}, Language{"de", "de_DE.UTF-8"},
                                           Language{"ru", "ru_RU.UTF-8"}),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.code); });

}  // namespace
