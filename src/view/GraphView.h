#pragma once

#include "graph/ChartModel.h"
#include "view/GraphFrame.h"

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QtContainerFwd>
#include <QVector3D>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QPrinter;
class QScatter3DSeries;
class QScatterDataItem;
using QScatterDataArray = QList<QScatterDataItem>;
class Q3DScatter;

// The report-point graph on screen: draws a ChartModel with Q3DScatter and turns clicks into the
// chart's hot-spot and mouse-down events. Q3DScatter has one colour per series, so each subset
// is split into one series per colour, with an index back to the chart's (subset, point).
//
// A change of the point colours alone (a highlight) keeps every series: each takes the colour most
// of its points now have, and the few points that no longer match it are hidden in place and
// drawn by a pool of extra series built with the layout, whose items are only rewritten. Only a
// change of the layout, or more changed points than the pool holds, builds the series again: with
// new items, in the series the last layout drew (a series new to the graph costs far more).
//
// The camera is framed (GraphFrame) so that every axis, tick label and title lies inside the view:
// after each layout (drawn first in the last frame, framed once shown), resize and turn, and for
// each picture of another size; the zoom commands scale that frame. Ticks fall on round values. The chart's header stands above the graph and its
// exports and prints.
//
// Left click selects a point, left drag turns the view, the wheel is handed to whoever listens
// (wheelTurned), a press of any button raises the chart's mouse-down event. A point the graph picks
// raises the chart's hot spot as soon as the pick is known, before the graph draws its next frame,
// so that the answer (the clicked point's line, a recolour) is drawn in that frame.
class GraphView : public QWidget, public ChartListener {
    Q_OBJECT
public:
    // A view that answers the dialog actions (maximise, print, export); the maximised view does not.
    explicit GraphView(ChartModel& chart, bool answersDialogs = true, QWidget* parent = nullptr);
    ~GraphView() override;

    void chartAction(ChartAction action) override;
    // Draws the chart's current content.
    void redraw();
    // Sets the camera so that every axis, tick label and title is inside the view.
    void frameGraph();

    // The graph rendered off screen; the widget's size when size is empty.
    QImage renderImage(QSize size = QSize());
    // The rendering with the chart's header above it, as exports and prints show it.
    QImage pictureImage(QSize size);
    // PNG, JPEG or BMP by the file's suffix; false with a reason in `error`.
    bool exportImage(const QString& path, QSize size, QString* error = nullptr);
    // One page with the graph filling it; false with the reason in `error` when the printer could
    // not be used. A PDF file replaces the old one only when all of it reached the disk.
    bool print(QPrinter& printer, QString* error = nullptr);

    Q3DScatter* scatter() const { return graph; }
    bool hasGraphics() const;
    // The (subset, point) of a series item; (-1, -1) when there is none.
    std::pair<int, int> chartPointOf(const QScatter3DSeries* series, int item) const;
    // The series built one per colour with the layout, the pool aside.
    int seriesCount() const { return static_cast<int>(poolFrom); }
    // The pool's series now drawing points whose colour left their own series' colour.
    int liftedSeriesCount() const;

signals:
    void wheelTurned(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class InputHandler;
    struct DrawnSeries {
        QScatter3DSeries* series = nullptr;
        int subset = 0;
        // Per item shown; a pool series' items past these are hidden.
        std::vector<int> points;
        // The colour the series is drawn in (0x00BBGGRR).
        std::uint32_t colour = 0;
        // A pool series whose items now show points lifted out of the series that hold them.
        bool lifted = false;
    };
    // Where a chart cell is drawn in the series built with the layout.
    struct Place {
        int series = -1;
        int item = -1;
    };

    void applyView();
    // The share of the framed zoom that the zoom commands ask for.
    float zoomShare() const;
    void applyFit(const GraphFrame::Fit& fit);
    // Frames the graph once it is shown and its size settles.
    void frameLater();
    // The drawn series become spares for the next layout; those it leaves are dropped.
    void clearSeries();
    void dropSpareSeries();
    void rebuild();
    // False when too many points changed colour to keep the series.
    bool recolour();
    bool drawnAsPoints(int subset) const;
    // Where a chart's held cell (firstCell(subset) + point) stands in the graph.
    QVector3D positionOf(std::size_t cell) const;
    void styleSeries(QScatter3DSeries& series, int subset) const;
    QScatter3DSeries* addSeries(QScatterDataArray* items, std::uint32_t colour, int subset);
    void buildPool();
    // A clicked chart point.
    struct HotSpot {
        int subset = 0;
        int point = 0;
        bool doubleClick = false;
    };
    void itemSelected(const QScatter3DSeries* series, int item);
    // Raises the chart's hot spot while the graph is between its pick and the frame it draws.
    void answerNow(const HotSpot& spot);
    // A click asks the graph what lies under it; a miss asks again a few pixels around.
    void pickAt(QPoint at);
    void pickAnswered(bool hit);
    void openMaximized();
    void openPrintDialog();
    void openExportDialog();

    ChartModel& chart;
    bool answersDialogs;
    // The maximised view while it is open.
    QPointer<QWidget> maximised;
    Q3DScatter* graph = nullptr;
    QWidget* container = nullptr;
    // The chart's header above the graph; hidden while it has none.
    QLabel* header = nullptr;
    InputHandler* input = nullptr;
    // The layout's series, then from poolFrom on the pool's.
    std::vector<DrawnSeries> drawn;
    std::size_t poolFrom = 0;
    struct Spare {
        QScatter3DSeries* series = nullptr;
        int subset = 0;
    };
    std::vector<Spare> spare;
    // The layout the series were built for, by the chart's layout revision and null values.
    int layoutSeen = -1;
    double nullsSeen[3] = {0.0, 0.0, 0.0};
    std::vector<Place> places;
    // Per subset: the colour bits dropped to group its shades, and how many points it draws.
    std::vector<int> shadeShifts;
    std::vector<int> drawnCounts;
    // Per subset: its pool series in `drawn` (first, count), the items each holds, and the cell
    // that a point-mesh pool series not in use shows (-1 for none).
    std::vector<std::pair<std::size_t, std::size_t>> pools;
    std::vector<int> poolCapacities;
    std::vector<std::ptrdiff_t> anchorCells;
    // The cells now hidden in their series and drawn by a lifted series.
    std::vector<std::size_t> liftedCells;
    std::vector<char> isLifted;
    // What a frame was measured for: the picture's size, the view's turn and the layout.
    struct FrameKey {
        QSize size;
        float turn = 0.0F;
        float height = 0.0F;
        int layout = -1;
        bool operator==(const FrameKey&) const = default;
    };
    FrameKey frameKey(QSize size) const;
    GraphFrame frame;
    QTimer refit;
    // The camera's target and zoom for the graph on screen at the start distance, and for the last
    // picture of another size.
    GraphFrame::Fit framed;
    FrameKey framedFor;
    bool frameStale = true;
    GraphFrame::Fit pictureFit;
    FrameKey pictureFor;
    int cameraResetSeen = -1;
    float zoomSeen = 0.0F;
    bool doubleClickPending = false;
    QPoint pickCentre;
    // The next place around the click to ask, or -1 when no click waits for its answer.
    int pickTry = -1;
    // The point the graph's pick selected, answered once the pick is over.
    std::optional<HotSpot> picked;
    bool answeringPick = false;
    // A redraw asked for while answering a pick that waits for the frame to end.
    bool redrawWaiting = false;
};
