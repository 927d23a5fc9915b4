// The report-point graph tab through the main window.
#include "support/AppFixture.h"

#include "files/SurveyFile.h"
#include "graph/Plot.h"
#include "model/MeasureWalk.h"
#include "view/GraphPage.h"
#include "view/GraphView.h"

#include "support/ElidedTexts.h"
#include "support/SurveySetUp.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtDataVisualization/Q3DScatter>
#include <QtDataVisualization/QValue3DAxis>

#include <algorithm>
#include <functional>

namespace {

// A grid with two receivers and one dipole placed in the model, the graph tab not yet shown.
class GraphTabTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        start();
        createGrid();
        EXPECT_TRUE(main->session().edit([](KelverGrid& grid) {
            grid.addKelver(3, 5, {1});
            grid.addKelver(8, 5, {4});
            grid.addDipole(2, 9, 3, 9, {1, 4}, false);
        }).isEmpty());
    }
    GraphPage& page() { return *main->graphPage; }
    void showGraph() { child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("ViewGraphTbs")); }
};

} // namespace

TEST_F(GraphTabTest, ShowingTheTabBuildsTheGraphAndTheFilterList)
{
    EXPECT_EQ(page().graph().getCountTotal(), 0);
    EXPECT_EQ(page().inTargetText()->text(), QStringLiteral("0"));
    showGraph();
    EXPECT_EQ(page().graph().getCountTotal(), 4);
    EXPECT_EQ(page().surveyNumberList()->count(), 3);
    EXPECT_EQ(page().inTargetText()->text(), QString(26, QLatin1Char(' ')));

    // Edits while the tab is shown wait for the next showing.
    ASSERT_TRUE(editSurvey(main->session(), [](KelverGrid& g) { return g.addKelver(13, 5, {4}); }));
    EXPECT_EQ(page().graph().getCountTotal(), 4);
    child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("CreationTbs"));
    EXPECT_EQ(page().graph().getCountTotal(), 4);
    showGraph();
    EXPECT_EQ(page().graph().getCountTotal(), 6);
}

// The survey-number filter: "All" first, then the numbers in use; picking one filters the graph,
// and a showing after an edit follows the numbers then in use, keeping the choice while it is used.
TEST_F(GraphTabTest, TheSurveyNumberListFollowsTheNumbersAndFiltersTheGraph)
{
    QComboBox* list = page().surveyNumberList();
    EXPECT_EQ(list->count(), 0);
    showGraph();
    auto items = [list] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    };
    EXPECT_EQ(items(), (QStringList{"All", "1", "4"}));
    EXPECT_EQ(list->currentText(), QStringLiteral("All"));
    list->setCurrentIndex(2);
    EXPECT_EQ(list->currentText(), QStringLiteral("4"));
    EXPECT_EQ(page().graph().getCountTotal(), 2);

    // An edit that keeps the numbers keeps the list; one that adds a number shows it next time.
    child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("CreationTbs"));
    ASSERT_TRUE(editSurvey(main->session(), [](KelverGrid& g) { return g.addKelver(13, 5, {4}); }));
    showGraph();
    EXPECT_EQ(items(), (QStringList{"All", "1", "4"}));
    EXPECT_EQ(list->currentText(), QStringLiteral("4"));
    EXPECT_EQ(page().graph().getCountTotal(), 4);
    child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("CreationTbs"));
    ASSERT_TRUE(editSurvey(main->session(), [](KelverGrid& g) { return g.addKelver(16, 5, {12, 7}); }));
    showGraph();
    EXPECT_EQ(items(), (QStringList{"All", "1", "4", "7", "12"}));
    EXPECT_EQ(list->currentText(), QStringLiteral("4"));
    // Undo takes the new numbers away again; the list is dropped down at the items.
    main->UndoExecute();
    EXPECT_EQ(items(), (QStringList{"All", "1", "4"}));
    list->showPopup();
    EXPECT_EQ(list->view()->model()->rowCount(), 3);
    list->hidePopup();
    list->setCurrentIndex(0);
    EXPECT_EQ(page().graph().getCountTotal(), 6);
}

// At the window's first size every control of the graph's tool bar is in view, none behind the
// tool bar's extension button, and the clicked point's text has the page's width.
TEST_F(GraphTabTest, EveryToolBarControlIsInViewAtTheFirstWindowSize)
{
    main->resize(800, 650);
    showGraph();
    QApplication::processEvents();
    auto* bar = child<QToolBar>("GraphToolbar");
    for (const char* name : {"DataValueInTargetTxt", "PointSizeTrBar", "MaximizeBtn", "GridBtn", "PrintBtn", "ExportBtn",
                             "Label4", "ListNumberSurvey"}) {
        auto* control = bar->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(control->isVisible()) << name;
        EXPECT_TRUE(bar->rect().contains(control->geometry())) << name;
    }
    for (auto* extension : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        EXPECT_FALSE(extension->isVisible());
    const QLabel* value = page().dataValueText();
    EXPECT_GE(value->width(), value->fontMetrics().horizontalAdvance(value->text()));
}

TEST_F(GraphTabTest, ShowTargetAndUndoRebuildTheShownGraph)
{
    showGraph();
    main->session().setTarget(Anomaly(0, 0, 1000, 1000, 1000, 0, 0));
    child<QAction>("ShowTargetAction")->setChecked(true);
    EXPECT_EQ(page().inTargetText()->text(), QStringLiteral("   4 / 4 inside target"));
    child<QAction>("ShowTargetAction")->setChecked(false);
    EXPECT_EQ(page().inTargetText()->text(), QString(26, QLatin1Char(' ')));

    EXPECT_TRUE(main->session().edit([](KelverGrid& grid) { grid.addKelver(13, 5, {4}); }).isEmpty());
    main->RedoExecute();
    EXPECT_EQ(page().graph().getCountTotal(), 6);
    main->UndoExecute();
    EXPECT_EQ(page().graph().getCountTotal(), 4);
}

TEST_F(GraphTabTest, ZoomCommandsActOnTheActivePage)
{
    const int cell = grid()->columnWidthAt(0);
    showGraph();
    child<QAction>("ZoomInAction")->trigger();
    EXPECT_EQ(page().chartModel().zDistance(), -24.0F);
    EXPECT_EQ(grid()->columnWidthAt(0), cell);
    main->FormMouseWheel(-120);
    main->FormMouseWheel(-120);
    EXPECT_EQ(page().chartModel().zDistance(), -26.0F);
    main->FormMouseWheel(0);
    EXPECT_EQ(page().chartModel().zDistance(), -25.0F);

    child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("CreationTbs"));
    main->FormMouseWheel(120);
    child<QAction>("ZoomOutAction")->trigger();
    EXPECT_EQ(page().chartModel().zDistance(), -25.0F);
}

// A point clicked in one survey is no longer named once another survey is opened.
TEST_F(GraphTabTest, OpeningAnotherSurveyForgetsTheClickedPoint)
{
    SurveyDocument other;
    other.model.createGrid({makeGeoCoords(45.5, 6.25), 0.0, 10.0, 10.0, 20, 20});
    ASSERT_TRUE(other.model.addKelver(4, 6, {}));
    ASSERT_TRUE(other.model.addDipole(3, 12, 4, 12, {}, false));
    other.dialog.setFrame(other.model.frame());
    other.dialog.parameters.sizeX = other.model.frame().sizeX;
    other.dialog.parameters.sizeY = other.model.frame().sizeY;
    other.dialog.parameters.spacingX = 10.0;
    other.dialog.parameters.spacingY = 10.0;
    other.dialog.parameters.origin = other.model.frame().origin;
    const QString path = folder.filePath(QStringLiteral("other.tom"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const std::string bytes = writeSurveyBytes(other);
        ASSERT_EQ(out.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    }

    const QString before = page().dataValueText()->text();
    ASSERT_TRUE(before.startsWith(QLatin1String("Click")));
    showGraph();
    page().chartModel().onDataHotSpot(ReportPoints, 0, false);
    ASSERT_NE(page().dataValueText()->text(), before);

    main->openSurveyFile(path.toStdString());
    ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    ASSERT_EQ(main->session().grid().getKelverCount(), 1);
    EXPECT_EQ(page().dataValueText()->text(), before);
    showGraph();
    EXPECT_EQ(page().graph().getCountTotal(), 2);
    EXPECT_EQ(page().dataValueText()->text(), before);
}

// At the screen's size, the tool bar keeps every item in view and no caption is cut, the longest
// ones included (a point's label after a click, the in-target count).
TEST_F(GraphTabTest, NoTextIsCutOnThePageAtTheScreensSize)
{
    main->resize(1280, 1000);
    main->session().setTarget(Anomaly(0, 0, 1000, 1000, 1000, 0, 0));
    child<QAction>("ShowTargetAction")->setChecked(true);
    showGraph();
    QApplication::processEvents();
    ASSERT_TRUE(page().chartModel().onDataHotSpot);
    page().chartModel().onDataHotSpot(0, 0, false);
    QApplication::processEvents();
    EXPECT_NE(page().dataValueText()->text().left(5), QStringLiteral("Click"));
    EXPECT_EQ(page().inTargetText()->text(), QStringLiteral("   4 / 4 inside target"));

    EXPECT_EQ(elided::labelsAndEdits(page()), QStringList());
    for (const QToolBar* bar : page().findChildren<QToolBar*>())
        EXPECT_EQ(elided::toolBarOverflow(*bar), QStringList());
}


namespace {

// A survey four times as wide (X) as deep (Y): ten receivers and five dipoles along two rows.
class WideGraphTest : public GraphTabTest {
protected:
    void SetUp() override
    {
        GraphTabTest::SetUp();
        EXPECT_TRUE(main->session().edit([](KelverGrid& grid) {
            for (int r = 0; r < 10; ++r)
                grid.addKelver(4 + 3 * r, 8, {1});
            for (int d = 0; d < 5; ++d)
                grid.addDipole(2 + 6 * d, 12, 3 + 6 * d, 12, {1}, false);
        }).isEmpty());
        main->resize(1280, 1000);
        showGraph();
        if (!page().view())
            GTEST_SKIP() << "the graph is not drawn on this platform";
        if (!view().hasGraphics())
            view().renderImage(QSize(64, 64));
        if (!view().hasGraphics())
            GTEST_SKIP() << "no OpenGL context";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), 30000));
    }
    GraphView& view() { return *page().view(); }
    // Answers the next modal dialog with `answer` once it is shown.
    void whenModal(std::function<void(QWidget*)> answer)
    {
        auto* timer = new QTimer(main.get());
        QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                timer->deleteLater();
                timer->stop();
                answer(modal);
            }
        });
        timer->start(20);
    }
    void clickExport(QSize size)
    {
        whenModal([size](QWidget* modal) {
            const QList<QSpinBox*> boxes = modal->findChildren<QSpinBox*>();
            if (boxes.size() == 2) {
                boxes[0]->setValue(size.width());
                boxes[1]->setValue(size.height());
            }
            static_cast<QDialog*>(modal)->accept();
        });
        child<QToolButton>("ExportBtn")->click();
    }
};

} // namespace

// The ground axis along the survey's short side ("Y [m]") is drawn short: its labels, as large as
// the long axis's, stand apart only with fewer segments. Every label reads differently.
TEST_F(WideGraphTest, GroundAxisLabelsDoNotPileUp)
{
    for (bool maximised : {false, true}) {
        if (maximised)
            main->showMaximized();
        QApplication::processEvents();
        const QStringList x = view().scatter()->axisX()->labels();
        const QStringList y = view().scatter()->axisZ()->labels();
        EXPECT_EQ(view().scatter()->axisZ()->title(), QStringLiteral("Y [m]"));
        // At most five round segments along the long axis.
        EXPECT_GE(x.size(), 4) << x.join(QLatin1Char(' ')).toStdString();
        EXPECT_LE(x.size(), 6) << x.join(QLatin1Char(' ')).toStdString();
        EXPECT_LE(y.size(), 3) << y.join(QLatin1Char(' ')).toStdString();
        EXPECT_GE(y.size(), 2);
        for (const QStringList& labels : {x, y, view().scatter()->axisY()->labels()})
            EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size())
                << labels.join(QLatin1Char(' ')).toStdString();
    }
}

// A click a few pixels beside a small point still picks it: its label shows under the graph.
TEST_F(WideGraphTest, AClickBesideAPointShowsItsLabel)
{
    // Magenta, a colour the K scale never gives (its middle is yellow).
    ChartModel& chart = page().chartModel();
    chart.setPointColor(ReportPoints, 0, 0xFFFF00FF);
    chart.perform(ChartAction::ReinitAndReset);
    QWindow* window = view().scatter();
    const QImage image = view().renderImage(window->size());
    auto marked = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.red() > 150 && c.green() < 60 && c.blue() > 150;
    };
    qint64 sx = 0, sy = 0, count = 0;
    int right = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (marked(x, y)) {
                sx += x;
                sy += y;
                ++count;
                right = std::max(right, x);
            }
    ASSERT_GT(count, 3);
    const QPoint centre(int(sx / count), int(sy / count));
    // Just past the point's right edge, on the background.
    const QPoint beside(right + 3, centre.y());
    ASSERT_FALSE(marked(beside.x(), beside.y()));

    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, beside);
    const QString label = page().graph().getPoints()[0].point.getLabel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page().dataValueText()->text() == label; }, 30000))
        << page().dataValueText()->text().toStdString();
}

// Maximise shows the graph in a window of its own that fills the screen, drawn; another click
// brings that window forward rather than making one more.
TEST_F(WideGraphTest, MaximiseShowsTheGraphFillingTheScreen)
{
    auto maximised = [] {
        QList<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QStringLiteral("View report point Graph"))
                shown.append(w);
        return shown;
    };
    child<QToolButton>("MaximizeBtn")->click();
    ASSERT_EQ(maximised().size(), 1);
    QWidget* window = maximised().front();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_GE(window->width(), screen.width() * 9 / 10);
    EXPECT_GE(window->height(), screen.height() * 9 / 10);
    auto* graph = window->findChild<GraphView*>();
    ASSERT_NE(graph, nullptr);
    const QImage image = graph->renderImage();
    int navy = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            navy += c.blue() > 70 && c.red() < 40 && c.green() < 40 ? 1 : 0;
        }
    EXPECT_GT(navy, 10) << "the receivers are drawn";

    child<QToolButton>("MaximizeBtn")->click();
    EXPECT_EQ(maximised(), QList<QWidget*>{window});
    // Escape closes it, even with the 3-D view, a window of its own, holding the keys.
    const QPointer<QWidget> closed(window);
    graph->scatter()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(graph->scatter(), 30000));
    QTest::keyClick(graph->scatter(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }, 30000));
}

// Export says where it wrote the picture, and when it could not, which file and why; a failure
// leaves the file that was there.
TEST_F(WideGraphTest, ExportSaysWhatItWrote)
{
    const QString path = folder.filePath(QStringLiteral("graph.png"));
    prompt.paths.push_back(path);
    clickExport(QSize(320, 200));
    ASSERT_EQ(prompt.messages.size(), 1U);
    EXPECT_EQ(prompt.messages.back(),
              QStringLiteral("The graph was exported to %1 (320 x 200 pixels).").arg(QDir::toNativeSeparators(path)));
    EXPECT_EQ(QImageReader(path).size(), QSize(320, 200));

    const QString missing = folder.filePath(QStringLiteral("no folder/graph.png"));
    prompt.paths.push_back(missing);
    clickExport(QSize(320, 200));
    ASSERT_EQ(prompt.messages.size(), 2U);
    EXPECT_TRUE(prompt.messages.back().startsWith(
        QStringLiteral("The graph could not be exported to %1: ").arg(QDir::toNativeSeparators(missing))))
        << prompt.messages.back().toStdString();
    EXPECT_GT(prompt.messages.back().size(), QStringLiteral("The graph could not be exported to %1: ").arg(missing).size());
    EXPECT_FALSE(QFile::exists(missing));
}

// Printing to a file says which file it wrote.
TEST_F(WideGraphTest, PrintSaysWhatWasSent)
{
    const QString pdf = folder.filePath(QStringLiteral("graph.pdf"));
    whenModal([pdf](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        if (!dialog) {
            static_cast<QDialog*>(modal)->reject();
            return;
        }
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(pdf);
        dialog->done(QDialog::Accepted);
    });
    child<QToolButton>("PrintBtn")->click();
    ASSERT_EQ(prompt.messages.size(), 1U);
    EXPECT_EQ(prompt.messages.back(), QStringLiteral("The graph was printed to %1.").arg(QDir::toNativeSeparators(pdf)));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

namespace {

// Forty receivers and thirty dipoles on one survey number, 2400 report points, with the target box
// shown, and a graph bound of 1000: the graph plots an even selection of them.
class SelectedGraphTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        start();
        setDialogGrid(100, 60, 5, 5);
        createGrid();
        EXPECT_TRUE(main->session().edit([](KelverGrid& survey) {
            for (int r = 0; r < 40; ++r)
                survey.addKelver(3 + 2 * r, 8 + 4 * (r % 3), {1});
            for (int d = 0; d < 30; ++d)
                survey.addDipole(4 + 3 * d, 40, 5 + 3 * d, 40, {1}, false);
        }).isEmpty());
        main->session().setTarget(Anomaly(0, 0, 200, 300, 300, 0, 0));
        child<QAction>("ShowTargetAction")->setChecked(true);
        main->graphPage->graph().setPlotBound(1000);
        main->resize(1280, 1000);
        child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("ViewGraphTbs"));
        if (!main->graphPage->view())
            GTEST_SKIP() << "the graph is not drawn on this platform";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), 30000));
        if (!main->graphPage->view()->hasGraphics())
            main->graphPage->view()->renderImage(QSize(64, 64));
        if (!main->graphPage->view()->hasGraphics())
            GTEST_SKIP() << "no OpenGL context";
    }
    GraphPage& page() { return *main->graphPage; }
};

} // namespace

// The header says how many of the survey's points the graph shows; the counts under it are of the
// whole survey; and a click on a drawn point names the measure point it stands for, the point of
// the walk that the selection took.
TEST_F(SelectedGraphTest, TheHeaderNamesWhatIsShownAndAClickNamesTheDrawnPoint)
{
    const auto* header = page().findChild<QLabel*>(QStringLiteral("GraphHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(header->text(), QStringLiteral("The graph shows 1000 of 2400 measure points."));
    const KelverGrid& survey = main->session().grid();
    long long inside = 0;
    forEachMeasurePoint(survey, [&](const MeasurePoint& m, int) {
        inside += main->session().target().contains(m.getX(), m.getY(), m.getZ()) ? 1 : 0;
    });
    ASSERT_GT(inside, 0);
    EXPECT_EQ(page().inTargetText()->text(), QStringLiteral("   %1 / 2400 inside target").arg(inside));

    // Without the target box the selection is even over all points. The last point drawn, in
    // magenta (a colour the K scale never gives), clicked on screen.
    child<QAction>("ShowTargetAction")->setChecked(false);
    EXPECT_EQ(header->text(), QStringLiteral("The graph shows 1000 of 2400 measure points."));
    const int drawn = 999;
    ChartModel& chart = page().chartModel();
    chart.setPointColor(ReportPoints, drawn, 0xFFFF00FF);
    chart.perform(ChartAction::ReinitAndReset);
    QWindow* window = page().view()->scatter();
    const QImage image = page().view()->renderImage(window->size());
    qint64 sx = 0, sy = 0, count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 60 && c.blue() > 150) {
                sx += x;
                sy += y;
                ++count;
            }
        }
    ASSERT_GT(count, 3);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(int(sx / count), int(sy / count)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page().dataValueText()->text().startsWith(QLatin1String("Click")); },
                                5000));

    // Whatever point the click met, it is a drawn report point whose label is the one of the walk's
    // point at its place in the selection: the last drawn point is the walk's last, channel 2 of
    // the last receiver (of forty) with the last dipole (of thirty).
    const QString shown = page().dataValueText()->text();
    const std::vector<GraphPoint>& points = page().graph().getPoints();
    const auto at = std::find_if(points.begin(), points.end(),
                                 [&](const GraphPoint& p) { return p.point.getLabel() == shown; });
    ASSERT_NE(at, points.end()) << shown.toStdString();
    const MeasurePoint expected(2, survey.getKelver(39), survey.getDipole(29), &survey);
    EXPECT_EQ(shown, expected.getLabel()) << shown.toStdString();
    EXPECT_EQ(std::distance(points.begin(), at), drawn) << "the click met the marked point";
}
