#pragma once

#include "graph/ChartModel.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QPrinter;
class QScatter3DSeries;
class Q3DScatter;

// The report-point graph on screen: draws a ChartModel with Q3DScatter and turns clicks into the
// chart's hot-spot and mouse-down events. Q3DScatter has one colour per series, so each subset
// is split into one series per colour, with an index back to the chart's (subset, point).
//
// Left click selects a point, left drag turns the view, the wheel is handed to whoever listens
// (wheelTurned), a press of any button raises the chart's mouse-down event.
class GraphView : public QWidget, public ChartListener {
    Q_OBJECT
public:
    // A view that answers the dialog actions (maximise, print, export); the maximised view does not.
    explicit GraphView(ChartModel& chart, bool answersDialogs = true, QWidget* parent = nullptr);
    ~GraphView() override;

    void chartAction(ChartAction action) override;
    // Draws the chart's current content.
    void redraw();

    // The graph rendered off screen; the widget's size when size is empty.
    QImage renderImage(QSize size = QSize());
    // PNG, JPEG or BMP by the file's suffix; false with a reason in `error`.
    bool exportImage(const QString& path, QSize size, QString* error = nullptr);
    // One page with the graph filling it; false when the printer could not be used.
    bool print(QPrinter& printer);

    Q3DScatter* scatter() const { return graph; }
    bool hasGraphics() const;
    // The (subset, point) of a series item; (-1, -1) when there is none.
    std::pair<int, int> chartPointOf(const QScatter3DSeries* series, int item) const;
    int seriesCount() const { return static_cast<int>(drawn.size()); }

signals:
    void wheelTurned(int delta);

private:
    class InputHandler;
    struct DrawnSeries {
        QScatter3DSeries* series = nullptr;
        int subset = 0;
        std::vector<int> points;
    };

    void applyView();
    void clearSeries();
    void itemSelected(const QScatter3DSeries* series, int item);
    void openMaximized();
    void openPrintDialog();
    void openExportDialog();

    ChartModel& chart;
    bool answersDialogs;
    Q3DScatter* graph = nullptr;
    QWidget* container = nullptr;
    InputHandler* input = nullptr;
    std::vector<DrawnSeries> drawn;
    int cameraResetSeen = -1;
    float zoomSeen = 0.0F;
    bool doubleClickPending = false;
};
