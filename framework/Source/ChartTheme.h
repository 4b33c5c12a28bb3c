#pragma once
// ChartTheme: a named styling preset for whole graphs. A theme builds a ready-made graph (newGraph) or
// restyles an existing one in three steps: its background, its plot-area frame and its axis set
// (ChartGraph::applyTheme forwards to applyThemeToGraph). This base styles nothing and builds nothing.
//
// Theme classes live in one process-wide registry, filled with the five built-in themes ("Dark
// Gradients", "Plain Black", "Plain White", "Slate", "Stocks") before its first use; themeNamed makes a
// new theme of a registered class. The graph class a theme builds is named by text and must be one of
// the graph classes registered here (ChartXYGraph is; ChartGraph itself, being abstract, never is).
//
// Themes are shared by std::shared_ptr and hold no state besides the graph class. The registries may be
// used from any thread (a lock guards them); applying a theme is main-thread work, like every layer.
// Archives carry the theme's name and graph class name ("ChartTheme.name", "ChartTheme.graphClass");
// decoding makes a new theme of the registered class of that name.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSCoding.h"
#include "platform/graphics/CGGeometry.h"

class ChartAxisSet;
class ChartGraph;
class ChartPlotAreaFrame;
class ChartTheme;

// A registered theme class: its class name (told apart by it), its theme name and its factory.
struct ChartThemeClass {
    std::string className;
    std::string name;
    std::function<std::shared_ptr<ChartTheme>()> make;
};

class ChartTheme : public NSCoding {
public:
    // init: no graph class.
    ChartTheme() = default;
    ~ChartTheme() override = default;

    // --- Registry of theme classes ---
    // Adds the class. A class name already registered raises "ChartException" ("Theme class already
    // registered: <class name>") and changes nothing.
    static void registerTheme(ChartThemeClass themeClass);
    // The registered classes ordered by name, ignoring letter case.
    static std::vector<ChartThemeClass> themeClasses();
    // A new theme of the first registered class whose name equals `themeName` exactly; null when none.
    static std::shared_ptr<ChartTheme> themeNamed(const std::string& themeName);

    // --- Graph classes themes can build ---
    using GraphFactory = std::function<std::shared_ptr<ChartGraph>(CGRect frame)>;
    // Makes the graph class `className` known to themes (a name registered again gets the new factory).
    static void registerGraphClass(const std::string& className, GraphFactory factory);
    // Whether themes can build the graph class of that name.
    static bool isGraphClass(const std::string& className);
    // A new graph of the registered class with the frame; null for a class not registered.
    static std::shared_ptr<ChartGraph> makeGraph(const std::string& className, CGRect frame);

    // The theme's name: the class's own name here ("ChartTheme").
    virtual std::string name() const { return "ChartTheme"; }

    // The graph class newGraph builds, by name; empty when none.
    const std::optional<std::string>& graphClass() const { return graphClass_; }
    // The current class again does nothing; a class that is not a registered graph class (ChartGraph,
    // or none) raises "ChartException" ("Invalid graph class for theme; must be a subclass of
    // ChartGraph") and leaves the field as it was.
    void setGraphClass(const std::optional<std::string>& newGraphClass);

    // A new graph owned by the caller, styled by the theme; null here.
    virtual std::shared_ptr<ChartGraph> newGraph() { return nullptr; }
    // Styles the graph's background, then its plot-area frame, then its axis set. The graph must not be
    // null; a missing frame or axis set is skipped.
    virtual void applyThemeToGraph(ChartGraph* graph);
    // The three steps; nothing here. Each is given a non-null layer.
    virtual void applyThemeToBackground(ChartGraph* graph) {}
    virtual void applyThemeToPlotArea(ChartPlotAreaFrame* plotAreaFrame) {}
    virtual void applyThemeToAxisSet(ChartAxisSet* axisSet) {}

    std::string classForCoder() const override { return "ChartTheme"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    std::optional<std::string> graphClass_;
};
