// The graph view on Q3DScatter: colours, clicks, print, export.
#include "graph/ChartModel.h"
#include "graph/Plot.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "view/GraphView.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/QScatter3DSeries>
#include <QtDataVisualization/QScatterDataProxy>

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

    // A partly placed receiver: its unplaced electrodes keep their places but are not drawn.
    ASSERT_TRUE(grid.placePotentialElectrodeFor(9, 1, 15, 3, {}));
    build();
    const QList<QScatter3DSeries*> series = view->scatter()->seriesList();
    int receiverItems = 0;
    for (QScatter3DSeries* s : series) {
        for (int i = 0; i < s->dataProxy()->itemCount(); ++i) {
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
// series' colour is hidden there and drawn by a lifted series; a rebuild replaces them all.
TEST_F(GraphViewTest, RecolouringKeepsTheBuiltSeries)
{
    const QList<QScatter3DSeries*> before = view->scatter()->seriesList();
    std::vector<const QScatterDataArray*> arrays;
    for (QScatter3DSeries* s : before)
        arrays.push_back(s->dataProxy()->array());
    QScatter3DSeries* receivers = nullptr;
    for (QScatter3DSeries* s : before)
        if (view->chartPointOf(s, 0).first == ReceiverElectrodes)
            receivers = s;
    ASSERT_NE(receivers, nullptr);
    const QVector3D first = receivers->dataProxy()->itemAt(0)->position();

    chart.setPointColor(ReceiverElectrodes, 0, 0xFF00FFFF);
    chart.perform(ChartAction::ReinitAndReset);
    const QList<QScatter3DSeries*> lifted = view->scatter()->seriesList();
    for (std::size_t i = 0; i < arrays.size(); ++i) {
        ASSERT_TRUE(lifted.contains(before[int(i)]));
        EXPECT_EQ(before[int(i)]->dataProxy()->array(), arrays[i]);
    }
    ASSERT_EQ(view->liftedSeriesCount(), 1);
    EXPECT_EQ(receivers->baseColor(), QColor(0, 0, 128));
    EXPECT_TRUE(std::isnan(receivers->dataProxy()->itemAt(0)->position().x()));
    QScatter3DSeries* extra = lifted.back();
    EXPECT_EQ(extra->dataProxy()->itemCount(), 1);
    EXPECT_EQ(view->chartPointOf(extra, 0), std::make_pair(int(ReceiverElectrodes), 0));
    EXPECT_EQ(extra->baseColor(), QColor(255, 255, 0));

    // Back in its colour, the point is drawn by its own series again.
    chart.setPointColor(ReceiverElectrodes, 0, 0xFF800000);
    chart.perform(ChartAction::ReinitAndReset);
    EXPECT_EQ(view->liftedSeriesCount(), 0);
    EXPECT_EQ(receivers->dataProxy()->itemAt(0)->position(), first);
    EXPECT_EQ(receivers->dataProxy()->array(), arrays[std::size_t(before.indexOf(receivers))]);

    build();
    EXPECT_FALSE(view->scatter()->seriesList().contains(receivers));
}

TEST_F(GraphViewTest, ClickOnALonePointGivesItsHotSpot)
{
    // Report point 0 alone in yellow, to find it on the screen.
    chart.setPointColor(ReportPoints, 0, 0xFF00FFFF);
    chart.perform(ChartAction::ReinitAndReset);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hotSpots.empty(); }, 3000));
    ASSERT_EQ(hotSpots.size(), 1U);
    EXPECT_EQ(hotSpots.front(), std::make_pair(0, 0));
    EXPECT_EQ(caption, plot.getPoints()[0].point.getLabel());
}

TEST_F(GraphViewTest, MousePressesAndWheelAreHandedOn)
{
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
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
}

} // namespace
