// The satellite map view: markers, drag and drop, zoom, cached images, tool buttons.
#include "map/MapSurvey.h"
#include "model/KelverGrid.h"
#include "support/PngFixture.h"
#include "support/ScriptedPrompt.h"
#include "view/SatelliteMapPage.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// In-memory survey behind the page. grid(), gridValues() and target() hand out references to the
// public fields, so a test that places electrodes in model has them on the map once rebuild() has
// run.
class FakeSurvey : public MapSurvey {
public:
    bool hasGrid() const override { return true; }
    const KelverGrid& grid() const override { return model; }
    const SurveyGridValues& gridValues() const override { return values; }
    const Anomaly& target() const override { return box; }
    // Takes over the whole outcome, so an electrode reference obtained before a drop must not be
    // used after it. It shares the recorded counter with recordMove(); recorded == 0 therefore
    // rules out both.
    void applyDrop(const MapDropOutcome& outcome) override
    {
        model.assignKeepingDrawer(outcome.grid);
        values = outcome.values;
        box = outcome.target;
        ++recorded;
    }
    void moveOrigin(const GeoCoords& origin) override
    {
        model.setOrigin(origin);
        ++originMoves;
    }
    void recordMove() override { ++recorded; }

    KelverGrid model;
    SurveyGridValues values;
    Anomaly box;
    int recorded = 0;
    int originMoves = 0;
};

// Answers inside fetch() itself with a failure, so no test waits on a network reply. The counter
// belongs to the fixture, and calls must be set before the first fetch.
class NoFetcher : public MapFetcher {
public:
    int* calls;
    void fetch(const QUrl&, std::function<void(FetchResult)> done) override
    {
        ++*calls;
        done(FetchResult{false, {}, QStringLiteral("offline")});
    }
};

class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same grid is described twice, in model and in values, and the two must agree: 11 by
        // 6 positions, 5 apart, with one origin.
        survey.model.createGrid({makeGeoCoords(45.0, 5.0), 0, 5, 5, 11, 6});
        survey.values.sizeX = 11;
        survey.values.sizeY = 6;
        survey.values.spacingX = survey.values.spacingY = 5;
        survey.values.origin = survey.model.getOrigin();
    }
    // With configured false, host and key stay unset. The cache works in this test's own temporary
    // directory, so it is empty unless the test writes files there first.
    std::unique_ptr<MapImageSource> source(bool configured = true)
    {
        MapServiceSettings service;
        if (configured) {
            service.host = QStringLiteral("127.0.0.1:1");
            service.key = QStringLiteral("K");
        }
        auto fetcher = std::make_unique<NoFetcher>();
        // Set before the move below, which leaves fetcher empty.
        fetcher->calls = &fetches;
        return std::make_unique<MapImageSource>(service, MapImageCache(dir.path()), std::move(fetcher));
    }
    std::unique_ptr<SatelliteMapPage> page(bool configured = true)
    {
        auto p = std::make_unique<SatelliteMapPage>(survey, source(configured));
        p->resize(1535, 23 + 470 + 41);
        // Shown and laid out before it is returned, because tests use map.rect() for marker
        // positions and isVisible() is false for children of a hidden page.
        p->show();
        QApplication::processEvents();
        return p;
    }
    // grab() renders the widget on each call, so a changed colour or selection is seen without
    // waiting for a paint event.
    static QColor pixel(QWidget& w, QPoint at) { return w.grab().toImage().pixelColor(at); }

    FakeSurvey survey;
    QTemporaryDir dir;
    int fetches = 0;
};

} // namespace

TEST_F(MapViewTest, MarkersInTheirListColoursAndPaintOrder)
{
    survey.model.placePotentialElectrodeFor(1, ElectrodeType::P2, 3, 2, {});
    survey.model.addDipole(6, 3, 8, 3, {}, false);
    // The true flag puts this one in marker list 2, the poles, while the dipole above goes to list
    // 1. Its second end, at x 40, lies beyond the 11 columns.
    survey.model.addDipole(10, 5, 40, 5, {}, true);
    auto p = page();
    SatelliteMapView& map = p->view();
    map.rebuild();
    const MapViewState& s = map.viewState();
    auto centreOf = [&](int list, int i) {
        const QRect r = *markerPaintRect(s.markers[list][i], s, map.rect());
        return r.center();
    };
    // left() is still inside the rectangle, so this samples the border at mid-height, where
    // centreOf samples the fill.
    auto edgeOf = [&](int list, int i) {
        const QRect r = *markerPaintRect(s.markers[list][i], s, map.rect());
        return QPoint(r.left(), r.center().y());
    };
    EXPECT_EQ(pixel(map, centreOf(0, 0)), QColor(Qt::white));
    EXPECT_EQ(pixel(map, edgeOf(0, 0)), QColor(0, 0, 128)) << "navy border";
    EXPECT_EQ(pixel(map, edgeOf(1, 0)), QColor(255, 0, 0)) << "red dipole border";
    EXPECT_EQ(pixel(map, edgeOf(2, 0)), QColor(255, 165, 0)) << "orange pole border";

    // A press selects: navy fill for the receiver.
    QTest::mouseClick(&map, Qt::LeftButton, {}, centreOf(0, 0));
    EXPECT_EQ(pixel(map, centreOf(0, 0)), QColor(0, 0, 128));
    EXPECT_EQ(survey.recorded, 0) << "a click that changes nothing records nothing";
    EXPECT_TRUE(p->infoStrip()->isVisible());

    MarkerColours colours;
    colours.colorI = 0x00FF00;
    // No rebuild() follows: new colours must show at the next paint.
    map.setColours(colours);
    EXPECT_EQ(pixel(map, centreOf(1, 0)), QColor(0, 255, 0));
}

TEST_F(MapViewTest, DragAndDropMovesTheElectrodeAndRecordsIt)
{
    survey.model.placePotentialElectrodeFor(1, ElectrodeType::P1, 3, 2, {});
    auto p = page();
    SatelliteMapView& map = p->view();
    map.rebuild();
    const MapViewState& s = map.viewState();
    const QPoint from = markerPaintRect(s.markers[0][0], s, map.rect())->center();
    const double ppm = s.pixelsPerMetre;
    // Three grid steps of 5 metres, turned into pixels: 15 * ppm to the right, which should take x
    // from 3 to 6.
    const QPoint to = from + QPoint(qRound(3 * 5 * ppm), 0);
    QTest::mousePress(&map, Qt::LeftButton, {}, from);
    // Built by hand so that it reports the left button as held: a move has no button of its own,
    // hence NoButton first and LeftButton in the held set.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(map.mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&map, &move);
    QTest::mouseRelease(&map, Qt::LeftButton, {}, to);
    EXPECT_EQ(survey.recorded, 1);
    // The tolerance of 0.2 step is 1 metre and absorbs the rounding to whole pixels. The electrode
    // is looked up again because applyDrop() assigns the model.
    EXPECT_NEAR(survey.model.getKelverById(1).getElectrode(0).getX(), 6.0, 0.2);
    EXPECT_EQ(p->findChild<QLabel*>(QStringLiteral("nameElectrode"))->text(), QStringLiteral("P1"));
}

TEST_F(MapViewTest, CtrlWheelZoomsOnceEvery120)
{
    auto p = page();
    SatelliteMapView& map = p->view();
    map.rebuild();
    const double fitted = map.viewState().pixelsPerMetre;
    // Returns whether the event was accepted; Qt offers a wheel event that a widget ignores to its
    // parents.
    auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        QWheelEvent e(QPointF(50, 50), QPointF(map.mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, delta),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&map, &e);
        return e.isAccepted();
    };
    // Without Ctrl the turn must not count towards a later zoom either: if it did, the next 60
    // would make 180 and change the scale.
    EXPECT_FALSE(wheel(120, Qt::NoModifier));
    EXPECT_EQ(map.viewState().pixelsPerMetre, fitted);
    // Half a notch is accepted but only stored; the second 60 completes 120 and gives exactly one
    // mapZoomStep.
    EXPECT_TRUE(wheel(60, Qt::ControlModifier));
    EXPECT_EQ(map.viewState().pixelsPerMetre, fitted);
    wheel(60, Qt::ControlModifier);
    EXPECT_NEAR(map.viewState().pixelsPerMetre, fitted * mapZoomStep, 1e-12);
}

TEST_F(MapViewTest, CachedImageIsDrawnWithoutADownloadAndOnlyItsVisiblePart)
{
    // Every planned level cached, in one colour.
    for (const auto& [level, request] : planMapImages(survey.model)) {
        // Files must carry the name the cache looks up and exist before the page is built. Each is
        // closed at the end of its loop pass, so its data is on disk by then.
        QFile file(dir.path() + QLatin1Char('/') + cacheFileName(request));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngfixture::makePng(request.imageSide(), request.imageSide(), 0x20C040));
    }
    auto p = page();
    SatelliteMapView& map = p->view();
    map.rebuild();
    EXPECT_EQ(fetches, 0);
    ASSERT_FALSE(map.backgroundImage().isNull());
    // The image area may reach past the widget, so only the overlap can be sampled.
    const QRect shown = map.backgroundArea().toRect().intersected(map.rect());
    ASSERT_FALSE(shown.isEmpty());
    // A quarter of the height below the centre is still inside the overlap: with 400 rows, 100
    // below the middle.
    EXPECT_EQ(pixel(map, shown.center() + QPoint(0, shown.height() / 4)), QColor(0x20, 0xC0, 0x40));
    const QSize decoded = map.backgroundImage().size();
    // Zoomed in as far as it goes about a point of the image, which stays under it.
    for (int i = 0; i < 400; ++i) {
        QWheelEvent e(QPointF(shown.center()), QPointF(map.mapToGlobal(shown.center())), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&map, &e);
    }
    // Wider than the widget, so only part of the image can be on screen now.
    EXPECT_GT(map.backgroundArea().toRect().width(), map.width());
    EXPECT_EQ(map.backgroundImage().size(), decoded) << "drawn from the decoded image, never scaled up";
    const QRect still = map.backgroundArea().toRect().intersected(map.rect());
    ASSERT_FALSE(still.isEmpty());
    EXPECT_EQ(pixel(map, still.center()), QColor(0x20, 0xC0, 0x40));
}

TEST_F(MapViewTest, StatusLineNamesTheMissingSettings)
{
    auto p = page(false);
    p->view().rebuild();
    QLabel* status = p->findChild<QLabel*>(QStringLiteral("mapStatus"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(status->text().contains(QStringLiteral("mapServiceHost")));
    EXPECT_EQ(fetches, 0);
}

TEST_F(MapViewTest, ToolButtonsRaiseEachOther)
{
    auto p = page();
    QTest::mouseClick(p->moveButton(), Qt::LeftButton);
    EXPECT_TRUE(p->moveButton()->isChecked());
    EXPECT_FALSE(p->selectButton()->isChecked());
    EXPECT_EQ(p->view().tool(), MapTool::Move);
    // A second click on the active tool switches it off, so the next click starts from None.
    QTest::mouseClick(p->moveButton(), Qt::LeftButton);
    EXPECT_EQ(p->view().tool(), MapTool::None);
    QTest::mouseClick(p->moveAllElectrodesButton(), Qt::LeftButton);
    EXPECT_EQ(p->view().tool(), MapTool::MoveAll);
    EXPECT_EQ(p->view().cursor().shape(), Qt::SizeAllCursor);
}

TEST_F(MapViewTest, RefusedDropShowsTheMessage)
{
    survey.model.placePotentialElectrodeFor(1, ElectrodeType::P1, 3, 2, {});
    survey.model.placePotentialElectrodeFor(2, ElectrodeType::P1, 6, 2, {});
    // Must be alive before the drop, since it collects the messages shown during it.
    ScriptedPrompt prompt;
    auto p = page();
    SatelliteMapView& map = p->view();
    map.rebuild();
    const MapViewState& s = map.viewState();
    const QPoint from = markerPaintRect(s.markers[0][0], s, map.rect())->center();
    // The second receiver's marker, so the drop lands on a place already taken, at x 6 in the same
    // row.
    const QPoint to = markerPaintRect(s.markers[0][1], s, map.rect())->center();
    QTest::mousePress(&map, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(map.mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&map, &move);
    QTest::mouseRelease(&map, Qt::LeftButton, {}, to);
    ASSERT_FALSE(prompt.messages.empty());
    EXPECT_EQ(prompt.messages.back(), QStringLiteral("You cannot move this electrode here."));
    EXPECT_EQ(survey.recorded, 0);
    // Compared exactly, as a refused drop must leave the stored position untouched.
    EXPECT_EQ(survey.model.getKelverById(1).getElectrode(0).getX(), 3.0);
}
