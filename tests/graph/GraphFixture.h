#pragma once

#include "graph/ChartModel.h"
#include "graph/Plot.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"

#include <gtest/gtest.h>

#include <vector>

// A survey grid of 20 x 20 nodes, 10 m apart, and a graph on a chart stand-in.
class GraphTest : public ::testing::Test {
protected:
    GraphTest() { fresh(); }

    // An empty grid again, without records.
    void fresh()
    {
        grid = KelverGrid();
        grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 20, 20});
    }

    void build(int surveyNumber = -1) { plot.buildGraph(pointSizeBar, gridButton, grid, target, surveyNumber); }

    // The values of one subset's points as the chart holds them.
    std::vector<double> column(const std::vector<double>& array, int subset) const
    {
        const int n = chart.points();
        return {array.begin() + subset * n, array.begin() + (subset + 1) * n};
    }
    std::vector<QString> labels(int subset, int count) const
    {
        std::vector<QString> texts;
        for (int i = 0; i < count; ++i)
            texts.push_back(chart.dataPointLabel(subset, i));
        return texts;
    }
    int reinitCount() const
    {
        int n = 0;
        for (ChartAction a : chart.actions())
            n += a == ChartAction::ReinitAndReset ? 1 : 0;
        return n;
    }

    KelverGrid grid;
    Anomaly target;
    ChartModel chart;
    Plot plot{&chart};
    ToolControlState pointSizeBar;
    ToolControlState gridButton;
};
