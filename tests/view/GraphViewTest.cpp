// The graph view on Q3DScatter: colours, clicks, print, export.
#include "graph/ChartModel.h"
#include "graph/Plot.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "view/GraphFrame.h"
#include "view/GraphPage.h"
#include "view/GraphView.h"
#include "support/WriteFaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/QScatter3DSeries>
#include <QtDataVisualization/QScatterDataProxy>
#include <QtDataVisualization/QValue3DAxis>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Pixels that pass a test of their colour, and their centre.
struct ColourHits {
    int count = 0;
    QPoint centre;
};
ColourHits find(const QImage& image, const std::function<bool(QColor)>& test)
{
    ColourHits hits;
    qint64 sx = 0, sy = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixelColor(x, y))) {
                ++hits.count;
                sx += x;
                sy += y;
            }
    if (hits.count > 0)
        hits.centre = QPoint(int(sx / hits.count), int(sy / hits.count));
    return hits;
}

bool reddish(QColor c)
{
    return c.red() > 120 && c.green() < 60 && c.blue() < 60;
}
bool greenish(QColor c)
{
    return c.green() > 120 && c.red() < 80 && c.blue() < 80;
}
bool navyish(QColor c)
{
    return c.blue() > 70 && c.red() < 40 && c.green() < 40;
}
bool yellowish(QColor c)
{
    return c.red() > 150 && c.green() > 150 && c.blue() < 60;
}

// Hidden items sit on no axis.
bool shown(const QScatter3DSeries* series, int item)
{
    return !std::isnan(series->dataProxy()->itemAt(item)->position().x());
}

// Where a chart point is drawn: each series and item that shows it.
using DrawnAt = std::vector<std::pair<QScatter3DSeries*, int>>;
DrawnAt drawnAt(const GraphView& view, int subset, int point)
{
    DrawnAt at;
    for (QScatter3DSeries* s : view.scatter()->seriesList())
        for (int i = 0; i < s->dataProxy()->itemCount(); ++i)
            if (shown(s, i) && view.chartPointOf(s, i) == std::make_pair(subset, point))
                at.emplace_back(s, i);
    return at;
}

constexpr std::uint32_t yellow = 0xFF00FFFF;
constexpr std::uint32_t navy = 0xFF800000;
constexpr std::uint32_t red = 0xFF0000FF;

// One receiver and one current dipole: two report points at the ends of the K scale (green and
// red), three navy receiver electrodes, two red current electrodes.
class GraphViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 20, 20});
        grid.addKelver(5, 5, {});
        grid.addDipole(12, 14, 13, 14, {}, false);
        view = std::make_unique<GraphView>(chart);
        view->resize(640, 480);
        if (!view->hasGraphics())
            view->renderImage(QSize(64, 64));
        if (!view->hasGraphics())
            GTEST_SKIP() << "no OpenGL context";
        build();
    }
    void build() { plot.buildGraph(bar, button, grid, target, -1); }

    KelverGrid grid;
    Anomaly target;
    ChartModel chart;
    Plot plot{&chart};
    ToolControlState bar;
    ToolControlState button;
    std::unique_ptr<GraphView> view;
};

TEST_F(GraphViewTest, OneSeriesPerColourWithoutNullCells)
{
    // Two colours of report points, then receiver electrodes, current electrodes, the outline.
    EXPECT_EQ(view->seriesCount(), 4);
    target = Anomaly(0, 0, 50, 50, 10, 0, 1);
    build();
    EXPECT_EQ(view->seriesCount(), 5);
    // The series taken up again from the last layout carry the mesh of the subset they now draw.
    for (QScatter3DSeries* s : view->scatter()->seriesList()) {
        const int subset = view->chartPointOf(s, 0).first;
        const QAbstract3DSeries::Mesh mesh = subset == ReportPoints      ? QAbstract3DSeries::MeshSphere
                                             : subset == TargetOutline ? QAbstract3DSeries::MeshCube
                                                                       : QAbstract3DSeries::MeshPyramid;
        if (subset >= 0 && shown(s, 0)) {
            EXPECT_EQ(s->mesh(), mesh) << subset;
        }
    }

    // A partly placed receiver: its unplaced electrodes keep their places but are not drawn.
    ASSERT_TRUE(grid.placePotentialElectrodeFor(9, 1, 15, 3, {}));
    build();
    const QList<QScatter3DSeries*> series = view->scatter()->seriesList();
    int receiverItems = 0;
    for (QScatter3DSeries* s : series) {
        for (int i = 0; i < s->dataProxy()->itemCount(); ++i) {
            if (!shown(s, i))
                continue;
            const auto [subset, point] = view->chartPointOf(s, i);
            EXPECT_GE(subset, 0);
            if (subset == ReceiverElectrodes) {
                ++receiverItems;
                EXPECT_NE(chart.xValue(subset, point), chartNullValue);
            }
        }
    }
    EXPECT_EQ(receiverItems, 4);
    EXPECT_EQ(view->chartPointOf(series.front(), 99999), std::make_pair(-1, -1));
}

TEST_F(GraphViewTest, RenderedImageHoldsTheColoursOfTheSurvey)
{
    const QImage image = view->renderImage(QSize(640, 480));
    ASSERT_EQ(image.size(), QSize(640, 480));
    EXPECT_GT(find(image, greenish).count, 10);
    EXPECT_GT(find(image, reddish).count, 10);
    EXPECT_GT(find(image, navyish).count, 10);

    // The highlight's colours carry no alpha and are drawn all the same.
    plot.highlightPoint(ReceiverElectrodes, 1, target, grid);
    const QImage highlighted = view->renderImage(QSize(640, 480));
    EXPECT_EQ(find(highlighted, navyish).count, 0);
    EXPECT_GT(find(highlighted, [](QColor c) { return c.red() < 60 && c.green() > 150 && c.blue() > 150; }).count, 10);
}

// A change of colours alone keeps the series and their item arrays: the point that left its
// series' colour is hidden there and drawn by a series of the pool made with the layout; a
// rebuild gives them all new items.
TEST_F(GraphViewTest, RecolouringKeepsTheBuiltSeries)
{
    const QList<QScatter3DSeries*> before = view->scatter()->seriesList();
    std::vector<const QScatterDataArray*> arrays;
    for (QScatter3DSeries* s : before)
        arrays.push_back(s->dataProxy()->array());
    const DrawnAt built = drawnAt(*view, ReceiverElectrodes, 0);
    ASSERT_EQ(built.size(), 1U);
    QScatter3DSeries* receivers = built.front().first;
    const QVector3D first = receivers->dataProxy()->itemAt(built.front().second)->position();

    chart.setPointColor(ReceiverElectrodes, 0, yellow);
    chart.perform(ChartAction::ReinitAndReset);
    EXPECT_EQ(view->scatter()->seriesList(), before);
    for (std::size_t i = 0; i < arrays.size(); ++i)
        EXPECT_EQ(before[int(i)]->dataProxy()->array(), arrays[i]);
    ASSERT_EQ(view->liftedSeriesCount(), 1);
    EXPECT_EQ(receivers->baseColor(), QColor(0, 0, 128));
    EXPECT_FALSE(shown(receivers, built.front().second));
    const DrawnAt lifted = drawnAt(*view, ReceiverElectrodes, 0);
    ASSERT_EQ(lifted.size(), 1U);
    QScatter3DSeries* extra = lifted.front().first;
    EXPECT_NE(extra, receivers);
    EXPECT_EQ(extra->dataProxy()->itemAt(lifted.front().second)->position(), first);
    EXPECT_EQ(extra->baseColor(), QColor(255, 255, 0));
    int extraShown = 0;
    for (int i = 0; i < extra->dataProxy()->itemCount(); ++i)
        extraShown += shown(extra, i) ? 1 : 0;
    EXPECT_EQ(extraShown, 1);

    // Back in its colour, the point is drawn by its own series again.
    chart.setPointColor(ReceiverElectrodes, 0, navy);
    chart.perform(ChartAction::ReinitAndReset);
    EXPECT_EQ(view->liftedSeriesCount(), 0);
    EXPECT_EQ(drawnAt(*view, ReceiverElectrodes, 0), built);
    EXPECT_EQ(receivers->dataProxy()->itemAt(built.front().second)->position(), first);
    EXPECT_EQ(receivers->dataProxy()->array(), arrays[std::size_t(before.indexOf(receivers))]);

    // A rebuild takes the series up again with new items: the lifted point is back in its own.
    chart.setPointColor(ReceiverElectrodes, 0, yellow);
    chart.perform(ChartAction::ReinitAndReset);
    build();
    EXPECT_EQ(view->liftedSeriesCount(), 0);
    const DrawnAt rebuilt = drawnAt(*view, ReceiverElectrodes, 0);
    ASSERT_EQ(rebuilt.size(), 1U);
    EXPECT_EQ(rebuilt.front().first->baseColor(), QColor(0, 0, 128));
}

// Recolourings in a row reuse the same series: every point stays drawn once, in its own colour,
// whichever series draws it, as the majority and the lifted points change.
TEST_F(GraphViewTest, RecolouringsInARowDrawEachPointOnceInItsColour)
{
    const QList<QScatter3DSeries*> before = view->scatter()->seriesList();
    struct Step {
        std::uint32_t colours[3];
        int liftedSeries;
    };
    const Step steps[] = {
        {{yellow, navy, navy}, 1},
        {{navy, yellow, red}, 2},
        // Yellow is now most of the receiver's colour: the navy point is the lifted one.
        {{yellow, yellow, navy}, 1},
        {{red, red, red}, 0},
        {{navy, navy, navy}, 0},
    };
    for (const Step& step : steps) {
        for (int p = 0; p < 3; ++p)
            chart.setPointColor(ReceiverElectrodes, p, step.colours[p]);
        chart.perform(ChartAction::ReinitAndReset);
        EXPECT_EQ(view->scatter()->seriesList(), before);
        EXPECT_EQ(view->liftedSeriesCount(), step.liftedSeries);
        for (int p = 0; p < 3; ++p) {
            const DrawnAt at = drawnAt(*view, ReceiverElectrodes, p);
            ASSERT_EQ(at.size(), 1U) << "point " << p;
            const std::uint32_t c = step.colours[p];
            EXPECT_EQ(at.front().first->baseColor(), QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)))
                << "point " << p;
        }
    }
}

// Electrodes recoloured in place, as a click recolours a holder's, and in numbers past what the
// graph keeps room for in place: every electrode stays drawn once, in its own colour.
TEST(GraphViewElectrodesTest, RecolouredElectrodesDrawnOnceInTheirColourHoweverMany)
{
    constexpr int count = 600;
    ChartModel chart;
    chart.setSubsets(2);
    chart.setPoints(count);
    std::vector<double> xs, ys, zs;
    for (int i = 0; i < count; ++i) {
        xs.push_back(1 + i % 30);
        ys.push_back(1);
        zs.push_back(-(1 + i / 30));
    }
    const std::vector<std::uint32_t> colours(count, navy);
    chart.storeValues(chartarray::xData, count, count, xs.data());
    chart.storeValues(chartarray::yData, count, count, ys.data());
    chart.storeValues(chartarray::zData, count, count, zs.data());
    chart.storeValues(chartarray::pointColors, count, count, colours.data());
    GraphView view(chart);
    if (view.renderImage(QSize(64, 64)).isNull() || !view.hasGraphics())
        GTEST_SKIP() << "no OpenGL context";
    chart.perform(ChartAction::ReinitAndReset);

    // How many electrodes, from the first, turn yellow; the rest are navy.
    for (const int yellowOnes : {3, 1, 64, 65, 150, 599, 0}) {
        for (int p = 0; p < count; ++p)
            chart.setPointColor(ReceiverElectrodes, p, p < yellowOnes ? yellow : navy);
        chart.perform(ChartAction::ReinitAndReset);
        for (int p = 0; p < count; ++p) {
            const DrawnAt at = drawnAt(view, ReceiverElectrodes, p);
            ASSERT_EQ(at.size(), 1U) << yellowOnes << " yellow, point " << p;
            EXPECT_EQ(at.front().first->baseColor(), p < yellowOnes ? QColor(255, 255, 0) : QColor(0, 0, 128))
                << yellowOnes << " yellow, point " << p;
        }
    }
}

// The graph sets its axis ranges itself: every drawn point lies within them, and an axis on which
// all points share one value still gets a span.
TEST_F(GraphViewTest, EveryDrawnPointLiesWithinTheAxisRanges)
{
    QValue3DAxis* axes[3] = {view->scatter()->axisX(), view->scatter()->axisY(), view->scatter()->axisZ()};
    int checked = 0;
    for (QScatter3DSeries* s : view->scatter()->seriesList())
        for (int i = 0; i < s->dataProxy()->itemCount(); ++i) {
            if (!shown(s, i))
                continue;
            const QVector3D at = s->dataProxy()->itemAt(i)->position();
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_GE(at[axis], axes[axis]->min()) << "axis " << axis;
                EXPECT_LE(at[axis], axes[axis]->max()) << "axis " << axis;
            }
            ++checked;
        }
    EXPECT_GT(checked, 5);

    ChartModel lone;
    lone.setSubsets(1);
    lone.setPoints(1);
    const double x = 4, y = 2, z = -3;
    lone.storeValues(chartarray::xData, 0, 1, &x);
    lone.storeValues(chartarray::yData, 0, 1, &y);
    lone.storeValues(chartarray::zData, 0, 1, &z);
    GraphView one(lone);
    const float centres[3] = {4.0F, 2.0F, -3.0F};
    QValue3DAxis* oneAxes[3] = {one.scatter()->axisX(), one.scatter()->axisY(), one.scatter()->axisZ()};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_FLOAT_EQ(oneAxes[axis]->min(), centres[axis] - 1.0F) << "axis " << axis;
        EXPECT_FLOAT_EQ(oneAxes[axis]->max(), centres[axis] + 1.0F) << "axis " << axis;
    }
}

// Past a few thousand report points the graph draws plain points from buffers it loads once,
// with the layout: the lifted points show all the same, and leave nothing behind once back.
TEST(GraphViewPlainPointsTest, LiftedPointsShowAndGoAgain)
{
    constexpr int side = 70;
    constexpr int count = side * side;
    constexpr std::uint32_t green = 0xFF00C000;
    ChartModel chart;
    chart.setSubsets(1);
    chart.setPoints(count);
    std::vector<double> xs, ys, zs;
    for (int i = 0; i < count; ++i) {
        xs.push_back(1 + i % side);
        ys.push_back(1 + i / side);
        zs.push_back(1 + i % 3);
    }
    const std::vector<std::uint32_t> colours(count, green);
    chart.storeValues(chartarray::xData, 0, count, xs.data());
    chart.storeValues(chartarray::yData, 0, count, ys.data());
    chart.storeValues(chartarray::zData, 0, count, zs.data());
    chart.storeValues(chartarray::pointColors, 0, count, colours.data());
    GraphView view(chart);
    const QSize size(640, 480);
    if (view.renderImage(size).isNull() || !view.hasGraphics())
        GTEST_SKIP() << "no OpenGL context";
    const QList<QScatter3DSeries*> before = view.scatter()->seriesList();

    // The first rows in yellow, then the last rows instead, then none.
    auto lift = [&](int from, int to) {
        for (int i = 0; i < count; ++i)
            chart.setPointColor(0, i, i >= from && i < to ? yellow : green);
        chart.perform(ChartAction::ReinitAndReset);
        return find(view.renderImage(size), yellowish);
    };
    const ColourHits first = lift(0, 3 * side);
    EXPECT_GT(first.count, 10);
    const ColourHits last = lift(count - 3 * side, count);
    EXPECT_GT(last.count, 10);
    EXPECT_GT((first.centre - last.centre).manhattanLength(), 50);
    EXPECT_EQ(lift(0, 0).count, 0);
    EXPECT_EQ(view.scatter()->seriesList(), before);
    EXPECT_GT(find(view.renderImage(size), greenish).count, 1000);
}

TEST_F(GraphViewTest, ClickOnALonePointGivesItsHotSpot)
{
    // Report point 0 alone in yellow, to find it on the screen.
    chart.setPointColor(ReportPoints, 0, 0xFF00FFFF);
    chart.perform(ChartAction::ReinitAndReset);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), 30000));
    const QImage image = view->renderImage(view->size());
    const ColourHits lone = find(image, yellowish);
    ASSERT_GT(lone.count, 3);

    QString caption = QStringLiteral("Click on graph point to get K factor value ( Rho = K *V/I )");
    std::vector<std::pair<int, int>> hotSpots;
    chart.onDataHotSpot = [&](int subset, int point, bool) {
        hotSpots.emplace_back(subset, point);
        caption = plot.getPointLabel(subset, point);
    };
    QWindow* window = view->scatter();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, lone.centre);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hotSpots.empty(); }, 30000));
    ASSERT_EQ(hotSpots.size(), 1U);
    EXPECT_EQ(hotSpots.front(), std::make_pair(0, 0));
    EXPECT_EQ(caption, plot.getPoints()[0].point.getLabel());
}

// The answer to a click comes while the graph draws: one that needs the series built again gets
// them once the frame is over.
TEST_F(GraphViewTest, AClickWhoseAnswerChangesTheLayoutIsDrawnAfterIt)
{
    chart.setPointColor(ReportPoints, 0, yellow);
    chart.perform(ChartAction::ReinitAndReset);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), 30000));
    const ColourHits lone = find(view->renderImage(view->size()), yellowish);
    ASSERT_GT(lone.count, 3);

    int answers = 0;
    chart.onDataHotSpot = [&](int, int, bool) {
        ++answers;
        plot.setPointSize(int(ChartPointSize::Large));
    };
    QTest::mouseClick(view->scatter(), Qt::LeftButton, Qt::NoModifier, lone.centre);
    auto reportSeries = [&] {
        const DrawnAt at = drawnAt(*view, ReportPoints, 0);
        return at.size() == 1 ? at.front().first : nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return reportSeries() && reportSeries()->itemSize() == 0.13F; }, 30000));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(reportSeries()->baseColor(), QColor(255, 255, 0));
    ASSERT_EQ(drawnAt(*view, ReportPoints, 1).size(), 1U);
}

TEST_F(GraphViewTest, MousePressesAndWheelAreHandedOn)
{
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), 30000));
    std::vector<int> buttons;
    chart.onMouseDown = [&](int button) { buttons.push_back(button); };
    QSignalSpy wheel(view.get(), &GraphView::wheelTurned);
    QWindow* window = view->scatter();
    QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    const QPointF at(30, 30);
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
    EXPECT_EQ(buttons, std::vector<int>{int(Qt::RightButton)});
    ASSERT_EQ(wheel.count(), 1);
    EXPECT_EQ(wheel.front().front().toInt(), -120);
}

TEST_F(GraphViewTest, ExportWritesDecodableImagesOfTheAskedSize)
{
    QTemporaryDir dir;
    for (const char* name : {"graph.png", "graph.jpg", "graph.bmp"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QString error;
        ASSERT_TRUE(view->exportImage(path, QSize(320, 200), &error)) << error.toStdString();
        QImageReader reader(path);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << name << ": " << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), QSize(320, 200)) << name;
    }
    QString error;
    EXPECT_FALSE(view->exportImage(dir.filePath(QStringLiteral("no/such/folder/graph.png")), QSize(100, 100), &error));
    EXPECT_FALSE(error.isEmpty());

    // A write that fails leaves the picture exported before, and says why.
    const QString earlier = dir.filePath(QStringLiteral("graph.png"));
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    bool written = true;
    {
        const faults::FileSizeLimit limit(64);
        written = view->exportImage(earlier, QSize(640, 400), &error);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains(faults::tooLarge)) << error.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(GraphViewTest, PrintToPdfGivesAPageWithTheGraph)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("graph.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    ASSERT_TRUE(view->print(printer));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
    file.close();

    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm not installed";
    QProcess process;
    process.start(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"), pdf,
                             dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("page*.png")});
    ASSERT_EQ(pages.size(), 1);
    const QImage page(dir.filePath(pages.front()));
    EXPECT_GT(page.width(), page.height());
    EXPECT_GT(find(page, greenish).count + find(page, reddish).count + find(page, navyish).count, 0);

    // Grey chosen in the print dialog: the page holds the graph in grey.
    printer.setColorMode(QPrinter::GrayScale);
    ASSERT_TRUE(view->print(printer));
    process.start(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"), pdf,
                             dir.filePath(QStringLiteral("grey"))});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QStringList greyPages = QDir(dir.path()).entryList({QStringLiteral("grey*.png")});
    ASSERT_EQ(greyPages.size(), 1);
    const QImage grey(dir.filePath(greyPages.front()));
    EXPECT_EQ(find(grey, [](QColor c) { return c.hsvSaturation() > 40; }).count, 0);
    EXPECT_GT(find(grey, [](QColor c) { return c.value() < 200; }).count, 0) << "the graph is drawn";
}

// A print to a PDF file whose bytes do not all reach the disk fails with the file and the reason,
// and the PDF printed before stays as it was.
TEST_F(GraphViewTest, APrintToPdfThatCannotBeWrittenWholeKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QByteArray before("%PDF-1.4 the graph printed before\n");
    auto writeOld = [&](const QString& pdf) {
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    };
    auto bytesOf = [](const QString& pdf) {
        QFile file(pdf);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    auto printTo = [&](const QString& pdf, QString& error) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageOrientation(QPageLayout::Landscape);
        return view->print(printer, &error);
    };

    // Past the file-size limit.
    const QString pdf = dir.filePath(QStringLiteral("graph.pdf"));
    writeOld(pdf);
    QString error;
    bool printed = true;
    {
        const faults::FileSizeLimit limit(4096);
        printed = printTo(pdf, error);
    }
    EXPECT_FALSE(printed);
    EXPECT_EQ(error, QStringLiteral("%1 could not be written: %2").arg(pdf, faults::tooLarge));
    EXPECT_EQ(bytesOf(pdf), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("graph.pdf")});

    // On a full disk.
    const QString disk = dir.filePath(QStringLiteral("disk"));
    const faults::SmallDisk small(disk, "size=256k");
    if (!small.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here: " << small.whyNot().toStdString();
    const QString onDisk = disk + QStringLiteral("/graph.pdf");
    writeOld(onDisk);
    ASSERT_TRUE(small.fill());
    error.clear();
    EXPECT_FALSE(printTo(onDisk, error));
    EXPECT_EQ(error, QStringLiteral("%1 could not be written: %2").arg(onDisk, faults::noSpace));
    EXPECT_EQ(bytesOf(onDisk), before);
    EXPECT_EQ(QDir(disk).entryList(QDir::Files),
              (QStringList{faults::SmallDisk::fillerName(), QStringLiteral("graph.pdf")}));
}

// Twelve receivers in a row, eight dipoles in a row beside it and the target box shown: a graph
// whose ground axes, depth axis and labels all count in its frame; the view on screen.
class FramingTest : public GraphViewTest {
protected:
    void SetUp() override
    {
        GraphViewTest::SetUp();
        if (IsSkipped())
            return;
        grid = KelverGrid();
        grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 5.0, 5.0, 60, 40});
        for (int r = 0; r < 12; ++r)
            grid.addKelver(4 + 4 * r, 10, {1});
        for (int d = 0; d < 8; ++d)
            grid.addDipole(3 + 6 * d, 25, 4 + 6 * d, 25, {1}, false);
        target = Anomaly(60, 40, 80, 60, 10, 20, 1);
        view->resize(1000, 620);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), 30000));
        build();
    }

    // What the picture holds besides its white background, in shares of its sides.
    static QRectF drawnBox(const QImage& image) { return GraphFrame::drawnArea(image); }

    // The graph drawn at the window's size lies inside the picture with a margin.
    void expectDrawnInside()
    {
        const QRectF drawn = drawnBox(view->renderImage(view->scatter()->size()));
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_GE(drawn.left(), 0.01);
        EXPECT_LE(drawn.right(), 0.99);
        EXPECT_GE(drawn.top(), 0.01);
        EXPECT_LE(drawn.bottom(), 0.99);
    }

    // Every axis's ticks are whole multiples of 1, 2 or 5 times a power of ten, evenly apart.
    static void expectRoundTicks(const QValue3DAxis& axis)
    {
        const QStringList labels = axis.labels();
        ASSERT_GE(labels.size(), 2) << axis.title().toStdString();
        std::vector<double> values;
        for (const QString& label : labels) {
            bool ok = false;
            values.push_back(label.toDouble(&ok));
            EXPECT_TRUE(ok) << label.toStdString();
        }
        const double step = values[1] - values[0];
        ASSERT_GT(std::fabs(step), 0.0);
        const double power = std::pow(10.0, std::floor(std::log10(std::fabs(step))));
        const double mantissa = std::fabs(step) / power;
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 || std::fabs(mantissa - 5) < 1e-6)
            << axis.title().toStdString() << " steps by " << step;
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_NEAR(values[i] - values[0], double(i) * step, std::fabs(step) * 1e-6) << labels.join(' ').toStdString();
            EXPECT_NEAR(values[i] / step, std::round(values[i] / step), 1e-6) << labels.join(' ').toStdString();
        }
    }

};

// A rebuild is framed for its own axes: a wider survey gets a frame of its own, and a graph of
// axes framed before gets that frame back, not one that moved.
TEST_F(FramingTest, ARebuildIsFramedForItsOwnAxes)
{
    const Q3DCamera* camera = view->scatter()->scene()->activeCamera();
    expectDrawnInside();
    const QVector3D firstTarget = camera->target();
    const float firstZoom = camera->zoomLevel();

    const KelverGrid first = grid;
    struct Case {
        const char* what;
        std::function<void()> change;
        bool firstFrame;
    };
    const Case cases[] = {
        {"a wider survey", [&] { grid.addKelver(58, 38, {1}); }, false},
        {"the first survey again", [&] { grid = first; }, true},
        {"a deeper survey", [&] { grid.addDipole(3, 2, 58, 2, {1}, false); }, false},
        {"the first survey once more", [&] { grid = first; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        build();
        expectDrawnInside();
        EXPECT_EQ(camera->target() == firstTarget && camera->zoomLevel() == firstZoom, c.firstFrame);
    }
}

// A build on screen does not wait for the frame to be measured: it shows first in the last frame,
// and is framed for its own axes once it has drawn.
TEST_F(FramingTest, ABuildOnScreenIsFramedAfterItShows)
{
    QWindow* window = view->scatter();
    const Q3DCamera* camera = view->scatter()->scene()->activeCamera();
    // Framed for the first survey.
    view->renderImage(window->size());
    const QVector3D firstTarget = camera->target();
    const float firstZoom = camera->zoomLevel();
    grid.addKelver(58, 38, {1});
    build();
    EXPECT_EQ(camera->target(), firstTarget);
    EXPECT_EQ(camera->zoomLevel(), firstZoom);
    // The wait only catches a frame that never comes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return camera->target() != firstTarget || camera->zoomLevel() != firstZoom; },
                                60000));
    expectDrawnInside();
}

// Every axis, tick label and title lies inside the picture with a margin, and the graph fills it
// without an empty band at the top or bottom: on screen, in pictures of other shapes (export, print)
// and after the view was turned with the mouse.
TEST_F(FramingTest, EveryLabelAndTitleIsInsideThePicture)
{
    struct Case {
        const char* what;
        QPoint drag;
        QSize size;
    };
    const Case cases[] = {
        {"on screen", {}, {}},
        {"a small export", {}, {320, 200}},
        {"a wide export", {}, {1600, 500}},
        {"a tall page", {}, {500, 900}},
        {"turned left", {120, 0}, {}},
        {"turned and lowered", {-60, -45}, {}},
        {"turned and raised", {200, 40}, {800, 800}},
    };
    QWindow* window = view->scatter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.drag.isNull()) {
            const QPoint from(window->width() / 2, window->height() / 2);
            QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(window, from + c.drag * step / 4);
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + c.drag);
        }
        const QSize size = c.size.isValid() ? c.size : window->size();
        const QImage image = view->renderImage(size);
        ASSERT_EQ(image.size(), size);
        const QRectF drawn = drawnBox(image);
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_GE(drawn.left(), 0.01);
        EXPECT_LE(drawn.right(), 0.99);
        EXPECT_GE(drawn.top(), 0.01);
        EXPECT_LE(drawn.bottom(), 0.99);
        // Filled along the side that binds, with no band of more than a tenth left empty.
        const double spare = std::min({drawn.top(), 1.0 - drawn.bottom(), drawn.left(), 1.0 - drawn.right()});
        EXPECT_LT(spare, 0.1);
        EXPECT_LT(std::fabs(drawn.top() - (1.0 - drawn.bottom())), 0.1) << drawn.top() << " above, "
                                                                           << 1.0 - drawn.bottom() << " below";
    }
    for (const QValue3DAxis* axis : {view->scatter()->axisX(), view->scatter()->axisY(), view->scatter()->axisZ()})
        expectRoundTicks(*axis);
}

// What a picture holds is found by the pixels that are not near white.
TEST(GraphFrameTest, DrawnAreaOfAPicture)
{
    struct Case {
        std::vector<std::pair<QPoint, QColor>> pixels;
        QRectF area;
    };
    const Case cases[] = {
        {{}, QRectF()},
        {{{QPoint(3, 2), Qt::black}}, QRectF(0.3, 0.2, 0.1, 0.1)},
        // Light grey is background; silver grid lines and colours are drawn.
        {{{QPoint(3, 2), QColor(230, 230, 230)}}, QRectF()},
        {{{QPoint(0, 9), QColor(192, 192, 192)}, {QPoint(9, 0), Qt::red}}, QRectF(0.0, 0.0, 1.0, 1.0)},
        {{{QPoint(5, 5), QColor(255, 255, 100)}, {QPoint(6, 7), Qt::blue}}, QRectF(0.5, 0.5, 0.2, 0.3)},
        // The last row and column count; each side is found on whichever row reaches furthest.
        {{{QPoint(9, 9), Qt::black}}, QRectF(0.9, 0.9, 0.1, 0.1)},
        {{{QPoint(7, 1), Qt::black}, {QPoint(2, 8), Qt::black}, {QPoint(4, 5), Qt::black}}, QRectF(0.2, 0.1, 0.6, 0.8)},
        {{{QPoint(4, 3), Qt::black}, {QPoint(8, 3), Qt::black}, {QPoint(1, 6), Qt::black}}, QRectF(0.1, 0.3, 0.8, 0.4)},
    };
    for (const Case& c : cases) {
        QImage image(10, 10, QImage::Format_ARGB32);
        image.fill(Qt::white);
        for (const auto& [at, colour] : c.pixels)
            image.setPixelColor(at, colour);
        const QRectF area = GraphFrame::drawnArea(image);
        EXPECT_EQ(area.isEmpty(), c.area.isEmpty());
        if (!c.area.isEmpty()) {
            EXPECT_DOUBLE_EQ(area.left(), c.area.left());
            EXPECT_DOUBLE_EQ(area.top(), c.area.top());
            EXPECT_DOUBLE_EQ(area.right(), c.area.right());
            EXPECT_DOUBLE_EQ(area.bottom(), c.area.bottom());
        }
    }
}

// A graph of a selection says so above it, and in the pictures made of it.
TEST_F(FramingTest, TheHeaderStandsAboveTheGraphAndItsPictures)
{
    const QLabel* header = view->findChild<QLabel*>(QStringLiteral("GraphHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(header->isVisible());
    plot.setPlotBound(50);
    build();
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(header->text(), QStringLiteral("The graph shows 50 of 192 measure points."));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("selection.png"));
    ASSERT_TRUE(view->exportImage(path, QSize(800, 500)));
    const QImage picture(path);
    ASSERT_EQ(picture.size(), QSize(800, 500));
    // Dark text in the band at the top, centred.
    const ColourHits text = find(picture.copy(0, 0, 800, 30), [](QColor c) { return c.value() < 90; });
    EXPECT_GT(text.count, 50);
    EXPECT_NEAR(text.centre.x(), 400, 60);
    EXPECT_LT(drawnBox(picture).bottom(), 0.99);
}

} // namespace

namespace {

// Two receivers and a dipole on the graph tab's page, on screen.
class GraphPageClickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 20, 20});
        grid.addKelver(3, 5, {});
        grid.addKelver(15, 5, {});
        grid.addDipole(8, 14, 9, 14, {}, false);
        page.setSurvey(&grid, &target);
        page.resize(800, 600);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page, 30000));
        if (!page.view() || !page.view()->hasGraphics())
            page.view()->renderImage(QSize(64, 64));
        if (!page.view()->hasGraphics())
            GTEST_SKIP() << "no OpenGL context";
        page.pageShown();
    }
    GraphView& view() { return *page.view(); }
    // A pixel of the receiver's electrodes on screen, found with them alone in yellow.
    QPoint spotOfReceiver(int receiver)
    {
        ChartModel& chart = page.chartModel();
        for (int e = 0; e < 3; ++e)
            chart.setPointColor(ReceiverElectrodes, 3 * receiver + e, yellow);
        chart.perform(ChartAction::ReinitAndReset);
        const QImage image = view().renderImage(view().scatter()->size());
        for (int e = 0; e < 3; ++e)
            chart.setPointColor(ReceiverElectrodes, 3 * receiver + e, navy);
        chart.perform(ChartAction::ReinitAndReset);
        const ColourHits hits = find(image, yellowish);
        QPoint best(-1, -1);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (yellowish(image.pixelColor(x, y)) &&
                    (best.x() < 0 || (QPoint(x, y) - hits.centre).manhattanLength() <
                                         (best - hits.centre).manhattanLength()))
                    best = QPoint(x, y);
        return best;
    }
    void click(QPoint at) { QTest::mouseClick(view().scatter(), Qt::LeftButton, Qt::NoModifier, at); }
    // Each receiver electrode drawn once, in the colour the clicked receiver gives it.
    void expectReceiversDrawn(int clicked)
    {
        for (int p = 0; p < 6; ++p) {
            const DrawnAt at = drawnAt(view(), ReceiverElectrodes, p);
            ASSERT_EQ(at.size(), 1U) << "point " << p;
            EXPECT_EQ(at.front().first->baseColor(), p / 3 == clicked ? QColor(0, 255, 255) : QColor(0, 0, 128))
                << "point " << p;
        }
        for (QScatter3DSeries* s : view().scatter()->seriesList())
            EXPECT_EQ(s->selectedItem(), QScatter3DSeries::invalidSelectionIndex());
    }

    KelverGrid grid;
    Anomaly target;
    GraphPage page;
};

} // namespace

// A click on a receiver electrode names the receiver, draws its electrodes aqua and the others
// navy with no selection over them, and relates its report points; a click beside every point
// changes nothing, and a click on the other receiver moves the highlight.
TEST_F(GraphPageClickTest, ClickedReceiverIsNamedAndRecoloured)
{
    const QPoint first = spotOfReceiver(0);
    const QPoint second = spotOfReceiver(1);
    ASSERT_GE(first.x(), 0);
    ASSERT_GE(second.x(), 0);
    QLabel& line = *page.dataValueText();
    const QString firstHint = grid.getKelver(0).getHint();
    const QString secondHint = grid.getKelver(1).getHint();

    click(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return line.text() == firstHint; }, 30000)) << line.text().toStdString();
    expectReceiversDrawn(0);
    const std::vector<GraphPoint>& points = page.graph().getPoints();
    ASSERT_EQ(points.size(), 4U);
    const double minK = page.graph().getMinK(), maxK = page.graph().getMaxK();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool related = points[i].point.getKelver()->getHint() == firstHint;
        EXPECT_EQ(page.chartModel().pointColor(ReportPoints, int(i)),
                  Plot::valueToColor(points[i].absK, minK, maxK, related ? 0.4F : 0.9F))
            << "report point " << i;
    }
    EXPECT_GT(find(view().renderImage(view().scatter()->size()),
                   [](QColor c) { return c.red() < 60 && c.green() > 150 && c.blue() > 150; })
                  .count,
              10);

    QSignalSpy answered(view().scatter(), &QAbstract3DGraph::selectedElementChanged);
    click(QPoint(4, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answered.isEmpty(); }, 30000));
    EXPECT_EQ(answered.front().front().value<QAbstract3DGraph::ElementType>(), QAbstract3DGraph::ElementNone);
    EXPECT_EQ(line.text(), firstHint);
    expectReceiversDrawn(0);

    click(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return line.text() == secondHint; }, 30000)) << line.text().toStdString();
    expectReceiversDrawn(1);
}
