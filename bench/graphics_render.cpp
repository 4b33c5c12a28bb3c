// Rendering a phone-sized screen's layer tree into an image, for the frame budget: a screen of
// 375 × 667 points at scale 2 with a navigation bar, a list of rows (background, icon, two texts,
// separator) and a tab bar: about three hundred layers, a hundred of them with text.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Environment.h"
#include "platform/graphics/CALayer.h"
#include "platform/graphics/CATransaction.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIGraphics.h"

namespace {

constexpr CGFloat kWidth = 375, kHeight = 667, kScale = 2;

// A layer that draws one line of text, as a label's layer does.
class TextLayer : public CALayer {
public:
    void setText(std::string text)
    {
        text_ = std::move(text);
        setNeedsDisplay();
    }
    void setAttributes(NSTextAttributes attributes) { attributes_ = std::move(attributes); }
    void drawInContext(const CGContextRef& ctx) override
    {
        UIGraphicsPushContext(ctx);
        NSStringDrawing::drawInRect(text_, bounds(), attributes_);
        UIGraphicsPopContext();
    }

private:
    std::string text_;
    NSTextAttributes attributes_;
};

std::shared_ptr<CALayer> box(CGRect frame, CGColorRef color)
{
    auto l = CALayer::layer();
    l->setFrame(frame);
    l->setBackgroundColor(std::move(color));
    l->setContentsScale(kScale);
    return l;
}

std::shared_ptr<TextLayer> label(CGRect frame, const std::string& text, const NSTextAttributes& attributes)
{
    auto l = std::make_shared<TextLayer>();
    l->setFrame(frame);
    l->setContentsScale(kScale);
    l->setAttributes(attributes);
    l->setText(text);
    return l;
}

struct Screen {
    std::shared_ptr<CALayer> root;
    std::vector<std::shared_ptr<TextLayer>> counters;
};

Screen buildScreen()
{
    Screen s;
    s.root = box(CGRectMake(0, 0, kWidth, kHeight), CGColorCreateGenericRGB(0.133, 0.133, 0.133, 1));
    NSTextAttributes title, detail, bar;
    title.font = UIFont::boldSystemFontOfSize(17);
    title.foregroundColor = UIColor::whiteColor();
    detail.font = UIFont::systemFontOfSize(13);
    detail.foregroundColor = UIColor::lightGrayColor();
    bar.font = UIFont::systemFontOfSize(10);
    bar.foregroundColor = UIColor::whiteColor();

    auto nav = box(CGRectMake(0, 0, kWidth, 64), CGColorCreateGenericRGB(0.1, 0.1, 0.1, 1));
    nav->addSublayer(label(CGRectMake(100, 30, 175, 24), "Exercises", title));
    s.root->addSublayer(nav);

    auto list = box(CGRectMake(0, 64, kWidth, kHeight - 64 - 49), nullptr);
    list->setMasksToBounds(true);
    const CGColorRef colours[5] = {CGColorCreateGenericRGB(0, 0.70, 0.93, 1), CGColorCreateGenericRGB(1, 0.8, 0.01, 1),
                                   CGColorCreateGenericRGB(0.78, 0.27, 0.99, 1), CGColorCreateGenericRGB(0.39, 0.84, 0.29, 1),
                                   CGColorCreateGenericRGB(1, 0.22, 0.22, 1)};
    for (int row = 0; row < 40; ++row) {
        auto cell = box(CGRectMake(0, row * 60.0, kWidth, 60), CGColorCreateGenericRGB(0.16, 0.16, 0.16, 1));
        auto icon = box(CGRectMake(12, 10, 40, 40), colours[row % 5]);
        icon->setCornerRadius(20);
        icon->setBorderWidth(1);
        icon->setBorderColor(CGColorCreateGenericGray(1, 0.5));
        cell->addSublayer(icon);
        cell->addSublayer(label(CGRectMake(64, 8, 220, 22), "Exercise " + std::to_string(row + 1), title));
        auto counter = label(CGRectMake(64, 32, 220, 18), "Week 2, day 3 of 18", detail);
        s.counters.push_back(counter);
        cell->addSublayer(counter);
        cell->addSublayer(box(CGRectMake(64, 59, kWidth - 64, 1), CGColorCreateGenericGray(0.25, 1)));
        list->addSublayer(cell);
    }
    s.root->addSublayer(list);

    auto tabs = box(CGRectMake(0, kHeight - 49, kWidth, 49), CGColorCreateGenericRGB(0.1, 0.1, 0.1, 1));
    for (int tab = 0; tab < 5; ++tab) {
        auto item = box(CGRectMake(tab * 75.0 + 25, 6, 25, 25), colours[tab]);
        item->setOpacity(0.8f);
        tabs->addSublayer(item);
        tabs->addSublayer(label(CGRectMake(tab * 75.0, 33, 75, 14), "Tab", bar));
    }
    s.root->addSublayer(tabs);
    return s;
}

size_t countLayers(const CALayer& l)
{
    size_t n = 1;
    for (const auto& sub : l.sublayers()) n += countLayers(*sub);
    return n;
}

// The screen's image: one surface of 750 × 1334 pixels drawn again every frame, as a window's is.
struct Target {
    Target() { UIGraphicsBeginImageContextWithOptions({kWidth, kHeight}, true, kScale); }
    ~Target() { UIGraphicsEndImageContext(); }
};

void renderFrame(Screen& s)
{
    CATransaction::commit(*s.root);
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    CGContextSaveGState(ctx);
    s.root->renderInContext(ctx);
    CGContextRestoreGState(ctx);
    CGContextFlush(ctx);
}

// A steady frame: nothing changed, every layer's content is cached.
void BM_RenderUnchangedScreen(benchmark::State& state)
{
    Target target;
    Screen s = buildScreen();
    renderFrame(s);
    for (auto _ : state) renderFrame(s);
    state.counters["layers"] = double(countLayers(*s.root));
}
BENCHMARK(BM_RenderUnchangedScreen)->Unit(benchmark::kMillisecond);

// A frame in which ten labels change their text, as a running rest timer does.
void BM_RenderScreenWithTenNewTexts(benchmark::State& state)
{
    Target target;
    Screen s = buildScreen();
    renderFrame(s);
    int tick = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) s.counters[size_t(i)]->setText("Rest " + std::to_string(tick++) + " s");
        renderFrame(s);
    }
}
BENCHMARK(BM_RenderScreenWithTenNewTexts)->Unit(benchmark::kMillisecond);

// The first frame of a new screen: every layer is laid out and every text drawn.
void BM_FirstFrameOfANewScreen(benchmark::State& state)
{
    Target target;
    for (auto _ : state) {
        Screen s = buildScreen();
        renderFrame(s);
    }
}
BENCHMARK(BM_FirstFrameOfANewScreen)->Unit(benchmark::kMillisecond);

// A frame taken out as an image (what the headless driver does before writing a PNG).
void BM_RenderScreenIntoANewImage(benchmark::State& state)
{
    Screen s = buildScreen();
    for (auto _ : state) {
        Target target;
        renderFrame(s);
        benchmark::DoNotOptimize(UIGraphicsGetImageFromCurrentImageContext());
    }
}
BENCHMARK(BM_RenderScreenIntoANewImage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Benchmarks live in bench/ beside the copied bundle, one folder below it.
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path beside = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "resources";
    if (!std::getenv("TREVANOLIX_BUNDLE_DIR") && fs::is_directory(beside / "fonts", ec)) Environment::setBundleFolder(beside);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
