#pragma once

#include "graph/ChartModel.h"
#include "graph/GraphTabRules.h"
#include "graph/Plot.h"

#include <QWidget>

#include <memory>

class Anomaly;
class KelverGrid;
class GraphView;
class SurveyNumberModel;
class QComboBox;
class QLabel;
class QSlider;
class QToolBar;
class QToolButton;

// The "View report point Graph" page: the graph with its tool bar (clicked label, in-target
// count, point size, maximise, grid lines, print, export, survey-number filter). It reads the
// survey it is given and never changes it.
class GraphPage : public QWidget {
    Q_OBJECT
public:
    explicit GraphPage(QWidget* parent = nullptr);
    ~GraphPage() override;

    // The survey shown; both outlive the page (or the next call).
    void setSurvey(const KelverGrid* grid, const Anomaly* target);

    // Another survey is shown from now on: a point clicked in the last one is no longer named.
    void surveyReplaced();
    // The page came to the front: the survey-number list follows the numbers in use (made again
    // only when they changed), then the graph is built.
    void pageShown();
    // Point size, filter, build, in-target count. Not re-entered: a refresh asked for while one
    // runs is done once after it. A filter that is no number throws std::invalid_argument.
    void refreshGraph();
    void zoomIn();
    void zoomOut();

    Plot& graph() { return plot; }
    ChartModel& chartModel() { return chart; }
    // Null where the graph cannot be drawn (the offscreen platform).
    GraphView* view() const { return graphView; }
    QLabel* dataValueText() const { return dataValue; }
    QLabel* inTargetText() const { return inTarget; }
    QSlider* pointSizeBar() const { return pointSize; }
    QToolButton* gridButton() const { return gridLines; }
    QComboBox* surveyNumberList() const { return surveyNumbers; }

signals:
    // The wheel turned over the graph (angle delta); the window zooms while this page is shown.
    void wheelTurned(int delta);

private:
    class ToolbarControl;

    void buildToolbar();
    void refreshReported();
    void hotSpot(int subset, int point);

    ChartModel chart;
    Plot plot{&chart};
    graphtab::RefreshGate gate;
    const KelverGrid* survey = nullptr;
    const Anomaly* targetBox = nullptr;

    GraphView* graphView = nullptr;
    QToolBar* toolbar = nullptr;
    QLabel* dataValue = nullptr;
    QLabel* inTarget = nullptr;
    QSlider* pointSize = nullptr;
    QToolButton* maximizeButton = nullptr;
    QToolButton* gridLines = nullptr;
    QToolButton* printButton = nullptr;
    QToolButton* exportButton = nullptr;
    QComboBox* surveyNumbers = nullptr;
    SurveyNumberModel* surveyNumberItems = nullptr;
    std::unique_ptr<ToolbarControl> pointSizeControl;
    std::unique_ptr<ToolbarControl> gridControl;
};
