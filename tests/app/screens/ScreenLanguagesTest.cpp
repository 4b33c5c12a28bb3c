// Every screen and every sheet drawn in each language the bundles ship: no text may be cut short, spill
// out of the rectangle it is drawn in, or run into another text of the same screen, whatever views hold
// the two (a bar's title and its buttons, a cell's texts beside its delete control); texts that stand
// side by side as one group (a bar's buttons, the expanded row's four) are drawn in one size; no English
// text of the bundles' tables shows where the language has its own; an alert does not repeat its title in
// its message, and names an exercise in quotes where the language would have to inflect its title. The
// views say how their text fitted when they drew it; nothing here looks at pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <typeinfo>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/model/StoreNotices.h"
#include "app/model/Utils.h"
#include "app/screens/CongratulationsViewController.h"
#include "app/screens/InitTestViewController.h"
#include "app/screens/MainCell.h"
#include "app/screens/MainTableViewController.h"
#include "app/screens/RemindersViewController.h"
#include "app/screens/SettingsViewController.h"
#include "app/screens/StatisticsTableViewController.h"
#include "app/screens/TrainingViewController.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartTextLayer.h"
#include "framework/iPhoneOnly/ChartGraphHostingView.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"
#include "platform/system/ComposeSheetView.h"
#include "platform/system/MFMailComposeViewController.h"
#include "platform/system/SLComposeViewController.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UISystemText.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextView.h"
#include "social/SNBundle.h"
#include "social/SNCaptchaViewController.h"
#include "social/SNError.h"
#include "social/SNOtherAttachCell.h"
#include "social/SNShareDialogController.h"
#include "tests/app/screens/ScreenTestSupport.h"
#include "tests/social/SNApiTestSupport.h"

namespace {

struct Language {
    const char* code;   // LANGUAGE
    const char* lang;   // LANG, for dates and numbers
};

void useLanguage(const Language& language)
{
    setenv("LANGUAGE", language.code, 1);
    setenv("LANG", language.lang, 1);
}

bool shown(const UIView& view) { return !view.isHidden() && view.alpha() > 0.01; }

// What clipping ancestors and the window leave of a rectangle of the window.
CGRect clippedByAncestors(const UIView& view, CGRect rect)
{
    for (const UIView* v = view.superview(); v; v = v->superview())
        if (v->clipsToBounds() || !v->superview()) rect = CGRectIntersection(rect, v->convertRectToView(v->bounds(), nullptr));
    return rect;
}

// The part of the view the window shows.
CGRect visiblePart(const UIView& view) { return clippedByAncestors(view, view.convertRectToView(view.bounds(), nullptr)); }

// Points at least between two texts side by side.
constexpr CGFloat kSmallestGap = 3;

// An English text of a table, with a format's arguments standing for any text.
struct EnglishText {
    std::string text;
    std::string literal;   // its first stretch without arguments, looked for before the pattern
    std::regex pattern;
};

// The text as a pattern: a format's arguments ("%@", "%d", "%1$@") match any text.
EnglishText englishText(const std::string& text)
{
    static const std::regex argument(R"(%(\d+\$)?[-+ #0]*\d*(\.\d+)?(hh|h|ll|l|z|q)?[@dDiuUxXoOfFeEgGcCsSp])");
    std::string pattern;
    std::string literal;
    bool inFirstStretch = true;
    for (size_t i = 0; i < text.size();) {
        std::smatch match;
        const std::string rest = text.substr(i);
        if (text[i] == '%' && std::regex_search(rest, match, argument, std::regex_constants::match_continuous)) {
            pattern += R"([\s\S]*)";
            inFirstStretch = inFirstStretch && literal.empty();
            i += size_t(match.length(0));
            continue;
        }
        const char c = text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%' ? text[++i] : text[i];
        if (std::string_view(R"(\^$.|?*+()[]{}/)").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
        if (inFirstStretch) literal += c;
        ++i;
    }
    return {text, literal, std::regex(pattern)};
}

std::map<std::string, std::string, std::less<>> tableAt(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return StringsFile::parse(bytes).value_or(std::map<std::string, std::string, std::less<>>{});
}

// The texts of the English tables of the application's bundle and the bundles inside it that the language
// says otherwise (texts with fewer than two letters of their own left out).
std::vector<EnglishText> englishOnlyTexts(const std::string& language)
{
    namespace fs = std::filesystem;
    std::vector<EnglishText> texts;
    if (language == "en") return texts;
    const fs::path top = Environment::bundleFolder();
    std::vector<fs::path> bundles{top};
    for (const auto& entry : fs::directory_iterator(top))
        if (entry.path().extension() == ".bundle") bundles.push_back(entry.path());
    for (const fs::path& bundle : bundles) {
        if (!fs::is_directory(bundle / "en.lproj")) continue;
        for (const auto& entry : fs::directory_iterator(bundle / "en.lproj")) {
            if (entry.path().extension() != ".strings") continue;
            const auto own = tableAt(bundle / (language + ".lproj") / entry.path().filename());
            for (const auto& [key, english] : tableAt(entry.path())) {
                const auto found = own.find(key);
                if (found == own.end() || found->second == english) continue;
                EnglishText text = englishText(english);
                if (std::count_if(text.literal.begin(), text.literal.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }) < 2)
                    continue;
                texts.push_back(std::move(text));
            }
        }
    }
    return texts;
}

// The share dialog's preview of a link shows as much of the address as its two lines hold, cut with
// "…" by design (its cell is 120 points wide).
bool previewsALink(const UIView& view)
{
    for (const UIView* v = view.superview(); v; v = v->superview())
        if (dynamic_cast<const SNOtherAttachCell*>(v)) return true;
    return false;
}

// A text as drawn, where the window shows it.
struct ShownText {
    const UILabel* label;
    CGRect box;
};

// Texts that stand side by side as one group must be drawn in one size.
void checkOneSize(const std::vector<const UILabel*>& group, const std::string& what, std::vector<std::string>& faults)
{
    std::set<long> sizes;
    std::string listed;
    for (const UILabel* label : group) {
        sizes.insert(std::lround(UIDriver::drawnSize(*label) * 100));
        listed += (listed.empty() ? "\"" : ", \"") + label->text() + "\" " + std::to_string(UIDriver::drawnSize(*label));
    }
    if (sizes.size() > 1) faults.push_back(what + " in " + std::to_string(sizes.size()) + " sizes: " + listed);
}

// The shown titles of buttons.
std::vector<const UILabel*> titlesOf(const std::vector<const UIButton*>& buttons)
{
    std::vector<const UILabel*> titles;
    for (const UIButton* button : buttons)
        if (button && shown(*button) && shown(*button->titleLabel()) && !button->titleLabel()->text().empty())
            titles.push_back(button->titleLabel().get());
    return titles;
}

class TextCheck {
public:
    explicit TextCheck(const std::string& language) : english_(englishOnlyTexts(language)) {}

    // Draws the windows and lists every text that does not show whole, runs into another of its screen,
    // is drawn in another size than its group, or is the English one.
    std::vector<std::string> faults()
    {
        NSRunLoop::mainRunLoop()->runFor(0.5);
        faults_.clear();
        for (UIWindow* w : UIWindow::windows()) {
            if (w->isHidden()) continue;
            UIWindowSnapshot::imageOfWindow(*w, 1);
            // Each view of the window is a screen or a sheet over it; texts of one are compared.
            for (const auto& screen : w->subviews()) {
                std::vector<ShownText> texts;
                collect(*screen, texts);
                compare(texts);
            }
        }
        return faults_;
    }

    // The group's texts in more than one size.
    std::vector<std::string> sizeFaults(const std::vector<const UIButton*>& group, const std::string& what)
    {
        std::vector<std::string> faults;
        checkOneSize(titlesOf(group), what, faults);
        return faults;
    }

private:
    void fault(const std::string& text, const char* what) { faults_.push_back("\"" + text + "\" " + what); }

    void collect(const UIView& view, std::vector<ShownText>& texts)
    {
        if (!shown(view) || CGRectIsEmpty(visiblePart(view))) return;
        if (auto* label = dynamic_cast<const UILabel*>(&view); label && !label->text().empty()) {
            if (!label->textShowsWhole() && !previewsALink(view)) fault(label->text(), "does not fit its frame");
            const CGRect box = clippedByAncestors(view, view.convertRectToView(label->drawnTextRect(), nullptr));
            if (!CGRectIsNull(box) && !CGRectIsEmpty(box)) texts.push_back({label, box});
            for (const EnglishText& english : english_)
                if (label->text().find(english.literal) != std::string::npos && std::regex_match(label->text(), english.pattern))
                    fault(label->text(), ("is the English \"" + english.text + "\"").c_str());
        }
        if (auto* text = dynamic_cast<const UITextView*>(&view); text && text->contentSize().height > text->bounds().size.height + 0.5)
            fault(text->text(), "runs below its frame");
        if (auto* bar = dynamic_cast<const UINavigationBar*>(&view)) {
            std::vector<const UIButton*> buttons;
            for (const auto& child : bar->subviews()) buttons.push_back(dynamic_cast<const UIButton*>(child.get()));
            checkOneSize(titlesOf(buttons), "the bar's buttons", faults_);
        }
        if (auto* sheet = dynamic_cast<const ComposeSheetView*>(&view))
            checkOneSize(titlesOf({sheet->cancelButton().get(), sheet->sendButton().get()}), "the sheet's buttons", faults_);
        for (const auto& child : view.subviews()) collect(*child, texts);
    }

    // No two texts of a screen run into each other, nor stand side by side without a gap.
    void compare(const std::vector<ShownText>& texts)
    {
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j) {
                const CGRect overlap = CGRectIntersection(CGRectInset(texts[i].box, -kSmallestGap / 2, 0),
                                                          CGRectInset(texts[j].box, -kSmallestGap / 2, 0));
                if (!CGRectIsNull(overlap) && overlap.size.width > 0.5 && overlap.size.height > 0.5)
                    faults_.push_back("\"" + texts[i].label->text() + "\" and \"" + texts[j].label->text() + "\" overlap or touch");
            }
    }

    std::vector<EnglishText> english_;
    std::vector<std::string> faults_;
};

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

// An alert says its title once, and names an exercise whose title the sentence cannot inflect in quotes
// (in languages whose nouns take cases).
std::vector<std::string> alertFaults(const UIAlertView& alert, const std::string& language)
{
    std::vector<std::string> faults;
    const std::string& message = alert.message();
    if (!alert.title().empty() && message.starts_with(alert.title())) faults.push_back("\"" + message + "\" repeats the title");
    if (language == "en") return faults;
    for (int64_t training = 0; training < 5; ++training) {
        const std::string title = Utils::localizedEntry("TrainingTitle", training).value_or("");
        const size_t at = message.find(title);
        if (title.empty() || at == std::string::npos) continue;
        const std::string before = message.substr(0, at);
        if (!before.ends_with("\u201e") && !before.ends_with("\u00ab") && !before.ends_with("\u201c"))
            faults.push_back("\"" + message + "\" does not quote \"" + title + "\"");
    }
    return faults;
}

class ScreenLanguagesTest : public ScreenTest, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        useLanguage(GetParam());
        check = std::make_unique<TextCheck>(GetParam().code);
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

    void expectWhole(const std::string& where)
    {
        EXPECT_EQ(check->faults(), std::vector<std::string>{}) << where << " in " << GetParam().code;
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
            const std::string here = where + ", alert \"" + alert->title() + "\"";
            expectWhole(here);
            EXPECT_EQ(alertFaults(*alert, GetParam().code), std::vector<std::string>{}) << here << " in " << GetParam().code;
            tapText(alert->buttonTitleAtIndex(0));
        }
    }

    std::unique_ptr<TextCheck> check;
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
        const std::string where = "exercise list, row " + std::to_string(row) + " expanded";
        expectWhole(where);
        auto cell = std::dynamic_pointer_cast<MainCell>(rowOf(list->tableView(), row));
        ASSERT_TRUE(cell);
        EXPECT_EQ(check->sizeFaults({cell->startButton().get(), cell->statisticsButton().get(), cell->settingsButton().get(),
                                     cell->btnReminders().get()},
                                    "the row's buttons"),
                  std::vector<std::string>{})
            << where << " in " << GetParam().code;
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
        // Pushed as the workout screen's segue pushes it, so that its alerts stand over it.
        auto screen = std::dynamic_pointer_cast<CongratulationsViewController>(
            storyboard->instantiateViewControllerWithIdentifier("CongratulationsViewController"));
        ASSERT_TRUE(screen);
        screen->setTraining(training);
        navigation->pushViewController(screen, false);
        run(0.5);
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

    // Without a login the dialog waits for one.
    auto dialog = std::make_shared<SNShareDialogController>();
    dialog->setText(screen->shareTextMessage());
    dialog->presentIn(*screen);
    expectWhole("share dialog, logging in");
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
    tapText(UISystemText("Edit"));
    ASSERT_TRUE(statistics->tableView()->isEditing());
    expectWhole("statistics list in edit mode");
    tapText(UISystemText("Done"));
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
    tapText(NSLocalizedString("clear_statistics"));
    answerAlerts("clear statistics");
    tapText(NSLocalizedString("reset_all_data"));
    answerAlerts("reset all data");

    NSCalendar::setUserFirstWeekday(2);
    auto reminders = open<RemindersViewController>("RemindersViewController", 1);
    ASSERT_TRUE(reminders);
    tapText(NSLocalizedString("wednesday"));
    expectWhole("reminders with the picker");
}

// A write refused for want of room.
NSError diskFull(const std::filesystem::path& file) { return fileError(NSFileWriteUnknownError, ENOSPC, file); }

// What the user is told about the stores, with paths of a usual length: every text whole, and the alert
// on the screen.
TEST_P(ScreenLanguagesTest, TheStoresNoticesShowEveryTextWhole)
{
    const std::filesystem::path data = "/home/maria-schmidt/.local/share/trevanolix";
    const std::filesystem::path settings = data / "Preferences/com.trevanolix.Trevanolix.plist";
    const std::filesystem::path group = data / "Groups/group.TrevanolixWatch/Library/Preferences/group.TrevanolixWatch.plist";
    using Recovery = StoreNotices::SettingsRecovery;
    using Problem = StoreNotices::FolderProblem;
    std::vector<std::pair<std::string, std::function<void()>>> notices {
        { "data folder not a folder", [&] { StoreNotices::alertUnwritableDataFolder({ Problem::Kind::NotAFolder, data }); } },
        { "data folder cannot be made", [&] { StoreNotices::alertUnwritableDataFolder({ Problem::Kind::CannotCreate, data }); } },
        { "data folder read-only", [&] { StoreNotices::alertUnwritableDataFolder({ Problem::Kind::ReadOnly, data }); } },
        { "database unavailable", [] { StoreNotices::alertDatabaseUnavailable(diskFull(DataController::databasePath())); } },
        { "settings from the copy",
            [&] { StoreNotices::alertSettingsRecovered({ Recovery::Source::LastGoodCopy, settings.string() + ".last-good", settings.string() + ".corrupt" }); } },
        { "settings from the group",
            [&] { StoreNotices::alertSettingsRecovered({ Recovery::Source::AppGroup, group, settings.string() + ".corrupt" }); } },
        { "settings lost", [&] { StoreNotices::alertSettingsRecovered({ Recovery::Source::Nothing, {}, settings.string() + ".corrupt" }); } },
        { "database salvaged", [&] { StoreNotices::alertDatabaseSalvaged({ data / "Documents/trevanolix.db.corrupt", { 324, 7 } }); } },
        { "database not salvaged", [&] { StoreNotices::alertDatabaseNotSalvaged(data / "Documents/trevanolix.db"); } },
        // A start on a full disk: the three stores fail together, told in one alert.
        { "every store full",
            [&] {
                using SaveTrouble::Store;
                const std::filesystem::path database = data / "Documents/trevanolix.db";
                const std::filesystem::path notifications = data / "Library/LocalNotifications.plist";
                StoreNotices::alertSaveFailed({ { Store::Settings, settings, diskFull(settings) },
                    { Store::Database, database, diskFull(database) }, { Store::Notifications, notifications, diskFull(notifications) } });
            } },
        { "day in memory", [&] { StoreNotices::alertDayNotStored(false, diskFull(settings)); } },
        { "day in the settings", [&] { StoreNotices::alertDayNotStored(true, diskFull(data / "Documents/trevanolix.db")); } },
    };
    // The refusals first: the notices above tell the stores' troubles, after which a refusal says nothing.
    using Refused = StoreNotices::Refused;
    for (const auto& [name, change] : std::vector<std::pair<std::string, Refused>> { { "reminder refused", Refused::Reminder },
             { "statistics row refused", Refused::StatisticsRow }, { "statistics not cleared", Refused::StatisticsCleared },
             { "day not picked", Refused::DayPicked }, { "reset refused", Refused::Reset } }) {
        const Refused refused = change;
        notices.emplace(notices.begin(), name, [refused] { StoreNotices::alertRefused(refused, diskFull("/home/maria-schmidt/.local/share")); });
    }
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

const auto kLanguages = ::testing::Values(Language{"en", "en_US.UTF-8"}, Language{"de", "de_DE.UTF-8"}, Language{"ru", "ru_RU.UTF-8"});
std::string languageName(const ::testing::TestParamInfo<Language>& info) { return info.param.code; }

INSTANTIATE_TEST_SUITE_P(Languages, ScreenLanguagesTest, kLanguages, languageName);

// The social network's share dialog, on the test server standing in for the network, in each of its
// states: looking up the wall's owner, refused, ready, posting, and the network out of reach.
class ShareDialogLanguagesTest : public SNScreenTest, public ::testing::WithParamInterface<Language> {
protected:
    using Failure = FakeSNApiServer::Failure;

    void SetUp() override
    {
        SNScreenTest::SetUp();
        useLanguage(GetParam());
        check = std::make_unique<TextCheck>(GetParam().code);
        signIn(api->account().secret)->saveTokenToDefaults(SNSdk::AccessTokenDefaultsKey);
    }
    void TearDown() override
    {
        for (const auto& alert : UIAlertView::visibleAlertViews()) alert->dismissWithClickedButtonIndex(0, false);
        unsetenv("LANGUAGE");
        SNScreenTest::TearDown();
    }

    std::shared_ptr<SNShareDialogController> present()
    {
        auto dialog = std::make_shared<SNShareDialogController>();
        dialog->setText(NSString::format(NSLocalizedString("share_message"), "57 push-ups"));
        dialog->setOtherAttachmentsStrings({Value("https://store.example/app/trevanolix")});
        dialog->presentIn(*root);
        return dialog;
    }

    static bool shown(const std::shared_ptr<SNShareDialogController>& dialog)
    {
        return dialog->navigationController() && dialog->navigationController()->presentingViewController();
    }

    void close(const std::shared_ptr<SNShareDialogController>& dialog)
    {
        dialog->close();
        EXPECT_TRUE(runUntil("the share dialog closed", [&] { return !shown(dialog); }, true));
        passTime();
    }

    void expectWhole(const std::string& where)
    {
        EXPECT_EQ(check->faults(), std::vector<std::string>{}) << where << " in " << GetParam().code;
    }

    std::unique_ptr<TextCheck> check;
};

TEST_P(ShareDialogLanguagesTest, TheShareDialogShowsEveryTextWholeInEachState)
{
    // Looking up the owner (the reply held back), then refused: the answer names another user.
    HeldGate lookup;
    api->failNext("users.get", Failure{Failure::Slow, 0, "", lookup.waiter()});
    auto dialog = present();
    ASSERT_TRUE(runUntil("the owner's lookup asked", [&] { return api->calls("users.get").size() == 1; }));
    expectWhole("share dialog, looking up");
    lookup.open();
    ASSERT_TRUE(runUntil("the share dialog's send button", [&] { return dialog->sendButton() != nullptr; }, true));
    expectWhole("share dialog, posting refused");
    close(dialog);

    dialog = present();
    ASSERT_TRUE(runUntil("the share dialog's send button", [&] { return dialog->sendButton() != nullptr; }, true));
    expectWhole("share dialog, ready");

    HeldGate post;
    api->failNext("wall.post", Failure{Failure::Slow, 0, "", post.waiter()});
    dialog->sendButton()->action()(dialog->sendButton().get());
    ASSERT_TRUE(runUntil("the post sent", [&] { return api->calls("wall.post").size() == 1; }));
    expectWhole("share dialog, posting");
    post.open();
    ASSERT_TRUE(runUntil("the share dialog closed after posting", [&] { return !shown(dialog); }, true));
    passTime();

    api->failNext("users.get", Failure{Failure::Dropped});
    dialog = present();
    ASSERT_TRUE(runUntil("the share dialog's bar buttons", [&] { return !dialog->navigationItem()->rightBarButtonItems().empty(); }, true));
    expectWhole("share dialog, network out of reach");
    close(dialog);
}

INSTANTIATE_TEST_SUITE_P(Languages, ShareDialogLanguagesTest, kLanguages, languageName);

}  // namespace
