#pragma once
// ChartTheme: a set of styles applied to a whole graph at once (ChartGraph::applyTheme forwards here).
// The base applies nothing; the themes themselves fill it in. Main thread only.

class ChartGraph;

class ChartTheme {
public:
    virtual ~ChartTheme() = default;
    // Applies the theme's styles to the graph, which must not be null. Nothing here.
    virtual void applyThemeToGraph(ChartGraph* graph) {}
};
