/*
 * Holds the process-wide registry of theme classes and of the graph classes themes may build, and
 * archives a theme as its name plus its graph class. Both lists live in one Registry guarded by a
 * single mutex; registry() creates it on first use, already filled with the built-in entries. Each
 * public static takes the lock only for its own lookup or change. Factories found under the lock
 * are copied out and called after the lock is released, so a factory can itself use the registry
 * without deadlocking on the non-recursive mutex. Decoding restores no stored object: it makes a
 * fresh theme through themeNamed and then applies the archived graph class if that class is
 * registered.
 */
#include "framework/Source/ChartTheme.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <strings.h>

#include "framework/Source/ChartDarkGradientTheme.h"
#include "framework/Source/ChartDefinitions.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartPlainBlackTheme.h"
#include "framework/Source/ChartPlainWhiteTheme.h"
#include "framework/Source/ChartSlateTheme.h"
#include "framework/Source/ChartStocksTheme.h"
#include "framework/Source/ChartXYGraph.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"

namespace {

// themes keeps registration order, which is what themeNamed searches; graphClasses maps a class
// name to the factory that builds that graph.
struct Registry {
    std::mutex mutex;
    std::vector<ChartThemeClass> themes;
    std::map<std::string, ChartTheme::GraphFactory> graphClasses;
};

template <class T>
ChartThemeClass builtIn(const char* className)
{
    // kName supplies the display name that themeNamed matches. The lambda hands the concrete theme
    // back as a ChartTheme pointer.
    return {className, T::kName, [] { return std::shared_ptr<ChartTheme>(std::make_shared<T>()); }};
}

// Made on first use with the built-in themes and the XY graph in it, so every caller finds them there
// (a static library would leave out self-registering files that nothing refers to).
Registry& registry()
{
    // A function-local static is initialised exactly once, even with concurrent first calls. The
    // Registry is never deleted, so calls made while other statics are being destroyed still find
    // it.
    static Registry* r = [] {
        auto* made = new Registry;
        // Because this entry exists, setGraphClass("ChartXYGraph") and makeGraph("ChartXYGraph",
        // ...) succeed without any registration by callers.
        made->graphClasses["ChartXYGraph"] = [](CGRect frame) -> std::shared_ptr<ChartGraph> {
            return ChartGraph::create<ChartXYGraph>(frame);
        };
        made->themes = {builtIn<ChartPlainBlackTheme>("ChartPlainBlackTheme"),
                        builtIn<ChartPlainWhiteTheme>("ChartPlainWhiteTheme"),
                        builtIn<ChartStocksTheme>("ChartStocksTheme"), builtIn<ChartSlateTheme>("ChartSlateTheme"),
                        builtIn<ChartDarkGradientTheme>("ChartDarkGradientTheme")};
        return made;
    }();
    return *r;
}

ChartTheme::GraphFactory graphFactory(const std::string& className)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.graphClasses.find(className);
    // Returns a copy of the factory, so the caller can run it after this lock_guard has released
    // the mutex; an unknown name returns an empty function.
    return it == r.graphClasses.end() ? nullptr : it->second;
}

// A theme does not keep what it was decoded from: the archive names a registered theme, which is made
// anew. A graph class that is unknown, or no graph class, leaves the new theme's own.
std::shared_ptr<NSCoding> decodeTheme(NSCoder& coder)
{
    // A name that matches no registered theme makes the decoder return null instead of raising.
    std::shared_ptr<ChartTheme> theme = ChartTheme::themeNamed(coder.decodeStringForKey("ChartTheme.name").value_or(""));
    if (!theme) return nullptr;
    // isGraphClass is checked first because setGraphClass raises on a name that is not registered
    // in this process; skipping the call keeps the theme's own graph class.
    if (auto graphClass = coder.decodeStringForKey("ChartTheme.graphClass"); graphClass && ChartTheme::isGraphClass(*graphClass))
        theme->setGraphClass(*graphClass);
    return theme;
}

// The comma expression registers the decoder during static initialisation and leaves a flag that
// encodeWithCoder refers to.
const bool decoderRegistered = (NSCodingRegistry::registerDecoder("ChartTheme", decodeTheme), true);

}  // namespace

void ChartTheme::registerTheme(ChartThemeClass themeClass)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Duplicates are detected by class name only, so two classes can share a display name;
    // themeNamed then returns the one registered first.
    const bool known = std::any_of(r.themes.begin(), r.themes.end(),
                                   [&](const ChartThemeClass& c) { return c.className == themeClass.className; });
    // The raise happens under the lock_guard, which unlocks during unwinding, and push_back is
    // never reached, so the registry is left unchanged.
    if (known) NSException::raise(ChartException, "Theme class already registered: " + themeClass.className);
    r.themes.push_back(std::move(themeClass));
}

std::vector<ChartThemeClass> ChartTheme::themeClasses()
{
    Registry& r = registry();
    std::vector<ChartThemeClass> sorted;
    {
        std::lock_guard lock(r.mutex);
        // The list is copied under the lock and sorted afterwards, so other callers do not wait on
        // the sort.
        sorted = r.themes;
    }
    // stable_sort keeps registration order among names that are equal ignoring case, for example
    // "slate" and "Slate".
    std::stable_sort(sorted.begin(), sorted.end(), [](const ChartThemeClass& a, const ChartThemeClass& b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    return sorted;
}

std::shared_ptr<ChartTheme> ChartTheme::themeNamed(const std::string& themeName)
{
    Registry& r = registry();
    std::function<std::shared_ptr<ChartTheme>()> make;
    {
        std::lock_guard lock(r.mutex);
        // The match is exact and case-sensitive, and the first match in registration order wins.
        auto it = std::find_if(r.themes.begin(), r.themes.end(), [&](const ChartThemeClass& c) { return c.name == themeName; });
        if (it == r.themes.end()) return nullptr;
        make = it->make;
    }
    // The theme is made outside the lock, from the copied factory.
    return make();
}

void ChartTheme::registerGraphClass(const std::string& className, GraphFactory factory)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // operator[] either inserts the name or replaces the factory of a name that is already
    // registered.
    r.graphClasses[className] = std::move(factory);
}

bool ChartTheme::isGraphClass(const std::string& className) { return graphFactory(className) != nullptr; }

void ChartTheme::setGraphClass(const std::optional<std::string>& newGraphClass)
{
    // Setting the current value again returns before validation, so clearing a class that is
    // already empty does not raise.
    if (newGraphClass == graphClass_) return;
    if (!newGraphClass || !isGraphClass(*newGraphClass))
        NSException::raise(ChartException, "Invalid graph class for theme; must be a subclass of ChartGraph");
    graphClass_ = newGraphClass;
}

std::shared_ptr<ChartGraph> ChartTheme::makeGraph(const std::string& className, CGRect frame)
{
    GraphFactory factory = graphFactory(className);
    return factory ? factory(frame) : nullptr;
}

void ChartTheme::applyThemeToGraph(ChartGraph* graph)
{
    applyThemeToBackground(graph);
    // The frame and the axis set are each checked for null; the background step always runs.
    if (const auto& frame = graph->plotAreaFrame()) applyThemeToPlotArea(frame.get());
    if (const auto set = graph->axisSet()) applyThemeToAxisSet(set.get());
}

void ChartTheme::encodeWithCoder(NSCoder& coder) const
{
    (void)decoderRegistered;
    coder.encodeString(name(), "ChartTheme.name");
    // Without a graph class the key is left out, and decoding then keeps the new theme's own
    // class.
    if (graphClass_) coder.encodeString(*graphClass_, "ChartTheme.graphClass");
}
