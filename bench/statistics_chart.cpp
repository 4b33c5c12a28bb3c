// The statistics screen's chart of years of training: 2,000 finished days of push-ups (about six years of
// training every other day). Each round builds the chart afresh, as an appearance of the screen does, with
// the list showing; the time runs from the tap on the chart's segment to the frame that shows the chart.
// The segment is found from the control's frame, so the layout of the screen may change around it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/model/DataController.h"
#include "app/model/Global.h"
#include "app/screens/MainStoryboard.h"
#include "app/screens/StatisticsTableViewController.h"
#include "bench/BenchFolder.h"
#include "bench/BenchMain.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/frontend/ScreenRenderer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITouchInput.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr int kRecords = 2000;
constexpr int32_t kPushups = 0;
// Monday 2014-03-03 09:00 UTC: the last finished day is the day before.
constexpr double kNow = 415530000.0;

// The records as the watch hand-over writes them ("date:day:sets" lines, newest first), every other
// day going back.
std::string recordsText()
{
    std::string text;
    for (int i = 0; i < kRecords; ++i) {
        if (i) text += '\n';
        text += NSString::format("%f:%d:%d, %d, %d, %d, %d", kNow - 86400.0 * (1 + 2 * i), i % 18, 10 + i % 7,
                                 12 + i % 5, 11 + i % 3, 9 + i % 4, 7 + i % 6);
    }
    return text;
}

class Delegate : public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window() const override { return window_; }
    void setWindow(std::shared_ptr<UIWindow> window) override { window_ = std::move(window); }

private:
    std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>();
};

// The middle of segment `index` of the control, in window coordinates (the segments share its width).
CGPoint segmentPoint(const UISegmentedControl& control, int index)
{
    const CGRect frame = control.convertRectToView(control.bounds(), nullptr);
    const CGFloat width = CGRectGetWidth(frame) / CGFloat(control.numberOfSegments());
    return CGPointMake(CGRectGetMinX(frame) + width * (CGFloat(index) + 0.5), CGRectGetMidY(frame));
}

void BM_StatisticsChartFromTapToFrame(benchmark::State& state)
{
    BenchFolder folder;
    Clock::setManual(NSDate{kNow});
    auto storyboard = MainStoryboard::registerStoryboard();
    Global::instance().loadDataDefaults();
    if (!DataController::instance().replaceTrainingRecords(recordsText(), kPushups)) {
        state.SkipWithError("the records could not be stored");
        return;
    }

    auto delegate = std::make_shared<Delegate>();
    auto screen = std::dynamic_pointer_cast<StatisticsTableViewController>(
        storyboard->instantiateViewControllerWithIdentifier("StatisticsTableViewController"));
    screen->setTraining(kPushups);
    auto window = delegate->window();
    window->setRootViewController(std::make_shared<UINavigationController>(screen));
    auto app = UIApplication::sharedApplication();
    app->launch(delegate);
    NSRunLoop::mainRunLoop()->runFor(0.5);
    auto segments = screen->segmentedControl();
    if (screen->records().size() != size_t(kRecords) || !segments) {
        state.SkipWithError("the statistics screen does not show the records");
        return;
    }
    UITouchInput input(window, [app](UIEvent& event) { app->sendEvent(event); });
    ScreenRenderer renderer;

    for (auto _ : state) {
        state.PauseTiming();
        input.tap(segmentPoint(*segments, 0));
        screen->initPlot();
        renderer.render();
        // Far enough from the last tap not to count as its second.
        NSRunLoop::mainRunLoop()->runFor(1.0);
        state.ResumeTiming();

        input.tap(segmentPoint(*segments, 1));
        benchmark::DoNotOptimize(renderer.render());
    }
    if (segments->selectedSegmentIndex() != 1 || screen->chartView()->isHidden())
        state.SkipWithError("the tap did not show the chart");
    app->terminate();
}
BENCHMARK(BM_StatisticsChartFromTapToFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarksWithBundleBesideProgram(argc, argv);
}
