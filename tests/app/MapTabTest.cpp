// The Satellite map tab through the main window: rebuilds, drops and their history, the map's
// commands and the selection panel's reading of the map selection.
#include "support/GridViewFixture.h"

#include "map/MapDrop.h"
#include "map/MapImagePlanner.h"
#include "map/MapTestServer.h"
#include "model/Electrode.h"
#include "model/Geodesy.h"
#include "model/GridGeometry.h"
#include "view/SatelliteMapPage.h"

#include "support/ElidedTexts.h"
#include "support/LoopbackHttpServer.h"
#include "support/SurveySetUp.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QUrlQuery>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

bool sameOrigin(const GeoCoords& a, const GeoCoords& b)
{
    return a.Latitude() == b.Latitude() && a.Longitude() == b.Longitude();
}

class MapTabTest : public GridViewTest {
protected:
    SatelliteMapPage& page() { return *main->satelliteMapPage(); }
    SatelliteMapView& map() { return page().view(); }
    const MapViewState& state() { return map().viewState(); }

    void showMap()
    {
        child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("satelliteMap"));
        QApplication::processEvents();
    }
    void showCreation() { child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("CreationTbs")); }

    // A receiver electrode (P1) at node (col, row), placed by a double click.
    void placeElectrode(int col, int row)
    {
        choose(PlacementMode::PotentialElectrode);
        dblClick(col, row);
    }

    std::size_t receiverMarkers() { return state().markers[0].size(); }
    QPoint markerCentre(int list, int i)
    {
        return markerPaintRect(state().markers[list][i], state(), map().rect())->center();
    }
    QColor pixel(QPoint at) { return map().grab().toImage().pixelColor(at); }

    // Press, one move with the button held, release: a drag on the map.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&map(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(map().mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&map(), &move);
        QTest::mouseRelease(&map(), Qt::LeftButton, {}, to);
    }

    Electrode firstReceiverElectrode() { return model().getKelverById(model().getKelvers().front().getId()).getElectrode(0); }

    // The program's settings for a map service at `host`, written before the map next refreshes.
    void useMapService(const QString& host)
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Pelorix"));
        settings.beginGroup(QStringLiteral("Initialisation/KelveRavazeru"));
        settings.setValue(QStringLiteral("mapServiceHost"), host);
        settings.setValue(QStringLiteral("mapServiceKey"), QStringLiteral("K"));
        settings.setValue(QStringLiteral("mapServiceScheme"), QStringLiteral("http"));
    }

    // Every receiver marker stands within `tolerance` image pixels of where the service put its
    // electrode in the image shown, and, when the image was drawn for these places, on its mark.
    void expectMarkersOnTheirMarks(const std::vector<GeoCoords>& electrodes, bool marked, double tolerance);

    // A grid of `nodesX` x `nodesY` nodes, `spacing` metres apart, applied through the survey-grid dialog.
    void applyGrid(const GeoCoords& origin, double azimuth, int nodesX, int nodesY, double spacing = 50)
    {
        setDialogGrid(nodesX, nodesY, spacing, spacing);
        SurveyGridValues edited = dialog->getValues();
        edited.origin = origin;
        edited.azimuth = azimuth;
        dialog->setValues(edited);
        createGrid();
        QApplication::processEvents();
    }
};

constexpr double pi = std::numbers::pi;

// Where the service draws a position in the image it makes for a request: spherical Mercator of
// the position's latitude and longitude, relative to the centre asked for.
QPointF servicePixel(const GeoCoords& at, const QUrl& request)
{
    const QUrlQuery query(request);
    const QStringList centre = query.queryItemValue(QStringLiteral("center")).split(QLatin1Char(','));
    const QString size = query.queryItemValue(QStringLiteral("size"));
    const int side = size.left(size.indexOf(QLatin1Char(','))).toInt();
    const int scale = size.mid(size.indexOf(QLatin1Char('@')) + 1).chopped(1).toInt();
    const double world = 256.0 * std::pow(2.0, query.queryItemValue(QStringLiteral("zoom")).toInt()) * scale;
    auto x = [&](double longitude) { return (longitude + 180.0) / 360.0 * world; };
    auto y = [&](double latitude) {
        const double r = latitude * pi / 180.0;
        return (1.0 - std::log(std::tan(r) + 1.0 / std::cos(r)) / pi) / 2.0 * world;
    };
    const double half = side * scale / 2.0;
    return {half + x(at.Longitude()) - x(centre.value(1).toDouble()),
            half + y(at.Latitude()) - y(centre.value(0).toDouble())};
}

const QColor markColour(255, 0, 0);

// A static-map image of the asked size, grey but for a red disc of radius 3 pixels at each position.
QByteArray markedImage(const QUrl& request, const std::vector<GeoCoords>& marks)
{
    const QString size = QUrlQuery(request).queryItemValue(QStringLiteral("size"));
    const int side = size.left(size.indexOf(QLatin1Char(','))).toInt() * 2;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor(90, 90, 90));
    {
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(markColour);
        for (const GeoCoords& at : marks)
            painter.drawEllipse(servicePixel(at, request), 3.0, 3.0);
    }
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return png.data();
}

void MapTabTest::expectMarkersOnTheirMarks(const std::vector<GeoCoords>& electrodes, bool marked, double tolerance)
{
    const QUrl shown(QStringLiteral("http://h/?") + map().shownImage().chopped(4));
    const QImage& image = map().backgroundImage();
    const QRectF area = map().backgroundArea();
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(receiverMarkers(), electrodes.size());
    for (std::size_t i = 0; i < electrodes.size(); ++i) {
        const MarkerRect& m = state().markers[0][i];
        const QPointF onMap = state().origin - state().scroll + QPointF((m.left + m.right) / 2, (m.top + m.bottom) / 2);
        const QPointF inImage((onMap.x() - area.x()) * image.width() / area.width(),
                              (onMap.y() - area.y()) * image.height() / area.height());
        const QPointF mark = servicePixel(electrodes[i], shown);
        EXPECT_LT(QLineF(inImage, mark).length(), tolerance)
            << "marker " << i << " shows image pixel (" << inImage.x() << ", " << inImage.y() << "), its place is ("
            << mark.x() << ", " << mark.y() << ")";
        const QPoint pixel(static_cast<int>(std::floor(inImage.x())), static_cast<int>(std::floor(inImage.y())));
        if (marked) {
            EXPECT_EQ(image.pixelColor(pixel), markColour) << "marker " << i;
        }
    }
}

// An origin near `origin` that puts the centre of a grid of that frame 0.45 of the request's
// 0.0001 degree step off it along both axes: the rounding moves the image by about 5 m.
GeoCoords originRoundingBadly(GeoCoords origin, double azimuth, int nodesX, int nodesY, double spacing)
{
    for (int pass = 0; pass < 2; ++pass) {
        const GeoCoords centre =
            gridPointToGeoCoords((nodesX - 1) / 2.0, (nodesY - 1) / 2.0, {origin, azimuth, spacing, spacing, 0, 0});
        auto wanted = [](double v) { return (std::floor(v * 1e4) + 0.45) / 1e4; };
        origin = makeGeoCoords(origin.Latitude() + wanted(centre.Latitude()) - centre.Latitude(),
                               origin.Longitude() + wanted(centre.Longitude()) - centre.Longitude());
    }
    return origin;
}

// Each of these brings the map's markers up to date with the survey.
TEST_F(MapTabTest, TabShowUndoRedoAndShowTargetRebuildTheMarkers)
{
    struct Case {
        const char* name;
        // Leaves the survey with a different number of electrodes than the map shows.
        std::function<void()> change;
        std::function<void()> trigger;
        std::size_t markers;
    };
    const Case cases[] = {
        {"tab show", [this] { showCreation(); placeElectrode(4, 3); }, [this] { showMap(); }, 2},
        {"undo", [] {}, [this] { child<QAction>("Undo")->trigger(); }, 0},
        {"redo",
         [this] {
             child<QAction>("Undo")->trigger();
             ASSERT_EQ(receiverMarkers(), 0u);
         },
         [this] { child<QAction>("Redo")->trigger(); }, 1},
        {"show target",
         [this] {
             ASSERT_TRUE(editSurvey(main->session(), [](KelverGrid& g) { g.clearAllKelvers(); return true; }));
         },
         [this] { child<QAction>("ShowTargetAction")->trigger(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        placeElectrode(2, 2);
        showMap();
        ASSERT_EQ(receiverMarkers(), 1u);
        c.change();
        c.trigger();
        EXPECT_EQ(receiverMarkers(), c.markers);
    }
}

// After the grid grew and the image of its new centre came, every electrode stands on its own
// mark in the image the service drew for the centre the request named. Far from the equator the
// zoom level of some extents gives an image too large for the service, and one level down is shown.
TEST_F(MapTabTest, MarkersStandOnTheirPlacesInTheImage)
{
    struct Case {
        const char* name;
        double latitude;
        double longitude;
        double azimuth;
        double spacing;
        bool levelBelowTheExtents;
    };
    const Case cases[] = {
        {"equator", 0.2, 10.3, 0.0, 50, false},
        {"mid latitude, turned", 45.5, -73.25, 30.0, 50, false},
        {"far north, turned past 90", 64.1, -21.9, 120.0, 50, false},
        {"south, turned back", -38.2, 145.1, 300.0, 50, false},
        {"55 N, 338 m", 55.0, 12.5, 0.0, 37.5, true},
        {"64 N, 254 m", 64.1, -21.9, 0.0, 28.25, true},
        {"70 N, turned", 70.0, 25.0, 60.0, 40, true},
        {"64 S, turned back", -64.0, -60.0, 330.0, 25, true},
    };
    std::vector<GeoCoords> marks;
    TestServer server([&](QTcpSocket* s, const QUrl& url) { TestServer::reply(s, "200 OK", markedImage(url, marks)); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stop(false);
        useMapService(server.host());
        start();
        main->resize(1000, 700);
        const GeoCoords origin =
            originRoundingBadly(makeGeoCoords(c.latitude, c.longitude), c.azimuth, 8, 6, c.spacing);
        applyGrid(origin, c.azimuth, 6, 5, c.spacing);
        showMap();
        showCreation();
        applyGrid(origin, c.azimuth, 8, 6, c.spacing);
        const std::pair<int, int> nodes[] = {{1, 1}, {8, 1}, {8, 6}, {1, 6}, {4, 3}};
        marks.clear();
        for (std::size_t i = 0; i < std::size(nodes); ++i) {
            ASSERT_TRUE(editSurvey(main->session(), [&](KelverGrid& g) {
                return g.placePotentialElectrodeFor(static_cast<std::int32_t>(i + 1), ElectrodeType::P1,
                                                    nodes[i].first, nodes[i].second, {});
            }));
            marks.push_back(gridPointToGeoCoords(nodes[i].first - 1, nodes[i].second - 1, model().frame()));
        }
        showMap();
        ASSERT_TRUE(waitUntil([&] { return !map().backgroundImage().isNull(); })) << map().statusText().toStdString();
        ASSERT_EQ(receiverMarkers(), std::size(nodes));
        const QUrlQuery shown(map().shownImage().chopped(4));
        const int level = shown.queryItemValue(QStringLiteral("zoom")).toInt();
        EXPECT_EQ(level < zoomLevelForExtent(gridGeoExtents(model()).extent()), c.levelBelowTheExtents) << level;
        expectMarkersOnTheirMarks(marks, true, 0.5);
    }
}

// After a move-all drag the image stays on the screen, the grid having moved over the ground it
// shows; the image fetched for the moved grid at the next zoom is placed under the markers too.
TEST_F(MapTabTest, AfterMoveAllTheMarkersStandOnTheGroundTheyWereMovedTo)
{
    std::vector<GeoCoords> marks;
    TestServer server([&](QTcpSocket* s, const QUrl& url) { TestServer::reply(s, "200 OK", markedImage(url, marks)); });
    stop(false);
    useMapService(server.host());
    start();
    main->resize(1000, 700);
    applyGrid(makeGeoCoords(45.5, -73.25), 30.0, 6, 5);
    const std::pair<int, int> nodes[] = {{1, 1}, {6, 5}, {3, 2}};
    auto positions = [&] {
        std::vector<GeoCoords> at;
        for (const auto& [col, row] : nodes)
            at.push_back(gridPointToGeoCoords(col - 1, row - 1, model().frame()));
        return at;
    };
    for (std::size_t i = 0; i < std::size(nodes); ++i)
        ASSERT_TRUE(editSurvey(main->session(), [&](KelverGrid& g) {
            return g.placePotentialElectrodeFor(static_cast<std::int32_t>(i + 1), ElectrodeType::P1, nodes[i].first,
                                                nodes[i].second, {});
        }));
    marks = positions();
    showMap();
    ASSERT_TRUE(waitUntil([&] { return !map().backgroundImage().isNull(); }));
    expectMarkersOnTheirMarks(marks, true, 0.5);

    const QRectF before = map().backgroundArea();
    QTest::mouseClick(page().moveAllElectrodesButton(), Qt::LeftButton);
    drag(QPoint(300, 300), QPoint(360, 340));
    EXPECT_EQ(map().backgroundArea(), before) << "the ground stays where it was";
    marks = positions();
    // The spherical step of the move and the ellipsoid differ by a few centimetres.
    expectMarkersOnTheirMarks(marks, false, 1.5);

    const QString shownBefore = map().shownImage();
    child<QAction>("ZoomInAction")->trigger();
    ASSERT_TRUE(waitUntil([&] { return map().shownImage() != shownBefore && !map().backgroundImage().isNull(); }));
    expectMarkersOnTheirMarks(marks, true, 1.5);
}

// A map that gets no image says why in its status line, and asks the service for nothing.
TEST_F(MapTabTest, WithoutAnImageTheStatusSaysWhy)
{
    struct Case {
        const char* name;
        double latitude;
        int nodes;
        double spacing;
        bool serverHere;
        QString status;
    };
    const Case cases[] = {
        {"a 50 km grid", 45.0, 51, 1000, true,
         QStringLiteral("No satellite image: the image of this grid (with one spacing around it) would be 52.0 km "
                        "wide; the widest image the map service makes at this latitude covers 26.0 km (1920 pixels "
                        "at its lowest zoom level, 13).")},
        {"by the pole", 89.9, 6, 50, true,
         QStringLiteral("No satellite image: the image of this grid (with one spacing around it) would be 348 m wide; "
                        "the widest image the map service makes at this latitude covers 65 m (1920 pixels at its "
                        "lowest zoom level, 13).")},
        {"plain http to another machine", 45.0, 6, 50, false,
         QStringLiteral("The map service must be reached over https: the access key travels in every request, and "
                        "plain http would show it to anyone on the way. Plain http (mapServiceScheme) is taken only "
                        "for a server on this machine.")},
    };
    TestServer server([](QTcpSocket* s, const QUrl& url) { TestServer::reply(s, "200 OK", markedImage(url, {})); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stop(false);
        useMapService(c.serverHere ? server.host() : QStringLiteral("maps.example.test"));
        start();
        main->resize(1000, 700);
        applyGrid(makeGeoCoords(c.latitude, 5.0), 0.0, c.nodes, c.nodes, c.spacing);
        showMap();
        QLabel* status = page().findChild<QLabel*>(QStringLiteral("mapStatus"));
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->isVisible());
        EXPECT_EQ(status->text().toStdString(), c.status.toStdString());
        EXPECT_EQ(server.gets, 0);
        EXPECT_TRUE(map().backgroundImage().isNull());
    }
}

// The map's images come through the program's one network access manager, the update check's.
TEST_F(MapTabTest, MapDownloadsUseTheProgramsNetworkManager)
{
    TestServer server([](QTcpSocket* s, const QUrl& url) { TestServer::reply(s, "200 OK", markedImage(url, {})); });
    stop(false);
    useMapService(server.host());
    start();
    const QList<QNetworkAccessManager*> managers = main->findChildren<QNetworkAccessManager*>();
    ASSERT_EQ(managers.size(), 1);
    int replies = 0;
    QObject::connect(managers.front(), &QNetworkAccessManager::finished, [&](QNetworkReply* r) {
        replies += r->url().host() == QStringLiteral("127.0.0.1") ? 1 : 0;
    });
    main->resize(1000, 700);
    applyGrid(makeGeoCoords(45.0, 5.0), 0.0, 6, 5);
    showMap();
    ASSERT_TRUE(waitUntil([&] { return !map().backgroundImage().isNull(); })) << map().statusText().toStdString();
    EXPECT_EQ(replies, server.gets);
    EXPECT_GE(replies, 1);
}

// Opening a survey, from its own file or from a KML file, forgets the map's zoom, pan and image:
// the map fits the opened grid when it is shown again, as it did at the first showing.
TEST_F(MapTabTest, OpeningASurveyResetsTheMapView)
{
    TestServer server([](QTcpSocket* s, const QUrl& url) { TestServer::reply(s, "200 OK", markedImage(url, {})); });
    for (const char* extension : {".tom", ".kml"}) {
        SCOPED_TRACE(extension);
        stop(false);
        useMapService(server.host());
        start();
        main->resize(1000, 700);
        applyGrid(makeGeoCoords(45.0, 5.0), 0.0, 6, 5);
        placeElectrode(2, 2);
        const QString where = folder.path() + QStringLiteral("/saved") + QString::fromLatin1(extension).mid(1);
        ASSERT_TRUE(QDir().mkpath(where));
        prompt.paths.push_back(where);
        child<QAction>("Saveas1")->trigger();
        const QString saved = where + QLatin1Char('/') +
                              QString::fromStdString(main->session().values().parameters.nameText()) +
                              QString::fromLatin1(extension);
        ASSERT_TRUE(QFileInfo::exists(saved)) << saved.toStdString();

        showMap();
        ASSERT_TRUE(waitUntil([&] { return !map().backgroundImage().isNull(); })) << map().statusText().toStdString();
        const double fitted = state().pixelsPerMetre;
        const MarkerRect placed = state().markers[0][0];
        const QRectF image = map().backgroundArea();
        child<QAction>("ZoomInAction")->trigger();
        child<QAction>("ZoomInAction")->trigger();
        QTest::mouseClick(page().moveButton(), Qt::LeftButton);
        drag(QPoint(300, 300), QPoint(380, 340));
        ASSERT_NE(state().origin, QPointF(20, 20));
        QTest::mouseClick(page().selectButton(), Qt::LeftButton);

        prompt.paths.push_back(saved);
        child<QAction>("LoadgridAction")->trigger();
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        EXPECT_EQ(child<QTabWidget>("PageControl1")->currentWidget(), child<QWidget>("CreationTbs"));
        EXPECT_TRUE(map().backgroundImage().isNull()) << "the old survey's image is gone";
        EXPECT_EQ(state().pixelsPerMetre, 0.0);
        EXPECT_EQ(state().origin, QPointF(20, 20));
        EXPECT_EQ(state().scroll, QPointF(0, 0));
        EXPECT_EQ(state().panStart, QPointF(0, 0));

        showMap();
        EXPECT_NEAR(state().pixelsPerMetre, fitted, 1e-9) << "fitted again";
        ASSERT_EQ(receiverMarkers(), 1u);
        // The KML holds the positions to a few centimetres.
        const MarkerRect again = state().markers[0][0];
        EXPECT_NEAR(again.left, placed.left, 0.1);
        EXPECT_NEAR(again.top, placed.top, 0.1);
        ASSERT_TRUE(waitUntil([&] { return !map().backgroundImage().isNull(); })) << map().statusText().toStdString();
        EXPECT_LT(QLineF(map().backgroundArea().center(), image.center()).length(), 0.5);
    }
}

// One notch of the wheel over the map is one zoom step, with Ctrl held; without it the wheel does
// nothing (the map has no scroll bars).
TEST_F(MapTabTest, CtrlAndTheWheelOverTheMapZoomByNotches)
{
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> turns; // angle deltas, 120 a notch
        int steps;
    };
    const Case cases[] = {
        {"no Ctrl", Qt::NoModifier, {120, 120}, 0},
        {"Ctrl, one notch in", Qt::ControlModifier, {120}, 1},
        {"Ctrl, two notches out", Qt::ControlModifier, {-240}, -2},
        {"Ctrl, a fine wheel's halves", Qt::ControlModifier, {60, 30, 30}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        placeElectrode(2, 2);
        showMap();
        const double fitted = state().pixelsPerMetre;
        const QPoint at = map().rect().center();
        for (int delta : c.turns) {
            QWheelEvent turn(QPointF(at), QPointF(map().mapToGlobal(at)), {}, QPoint(0, delta), Qt::NoButton,
                             c.modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&map(), &turn);
        }
        EXPECT_NEAR(state().pixelsPerMetre, fitted * std::pow(mapZoomStep, c.steps), 1e-9);
    }
}

// Ctrl and the wheel zoom about the mouse: a receiver under the pointer stays under it, on a
// turned grid and a panned one too. The zoom commands keep the ground at the view's centre.
TEST_F(MapTabTest, TheWheelZoomsAboutTheMouseAndTheCommandsAboutTheCentre)
{
    for (const double azimuth : {0.0, 30.0}) {
        SCOPED_TRACE(azimuth);
        applyGrid(makeGeoCoords(45.0, 5.0), azimuth, 12, 9);
        ASSERT_TRUE(editSurvey(main->session(), [](KelverGrid& g) {
            g.clearAllKelvers();
            return g.placePotentialElectrodeFor(1, ElectrodeType::P1, 9, 7, {});
        }));
        showMap();
        QTest::mouseClick(page().moveButton(), Qt::LeftButton);
        drag(QPoint(300, 300), QPoint(260, 330));
        QTest::mouseClick(page().selectButton(), Qt::LeftButton);
        ASSERT_TRUE(markerPaintRect(state().markers[0][0], state(), map().rect()));
        // Where the receiver's marker is drawn, to the sub-pixel.
        auto drawnAt = [&] {
            const MarkerRect& m = state().markers[0][0];
            return state().origin - state().scroll + QPointF((m.left + m.right) / 2, (m.top + m.bottom) / 2);
        };
        const QPointF pointer = drawnAt();
        for (int notch = 0; notch < 11; ++notch) {
            QWheelEvent turn(pointer, map().mapToGlobal(pointer), {}, QPoint(0, 120), Qt::NoButton,
                             Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&map(), &turn);
        }
        ASSERT_EQ(state().zoomNotches, 11);
        ASSERT_TRUE(markerPaintRect(state().markers[0][0], state(), map().rect())) << "the receiver left the view";
        EXPECT_LT(QLineF(drawnAt(), pointer).length(), 0.01) << "the receiver stays under the mouse";

        // The ground at the centre, in metres from grid point (1, 1) as the markers turn it.
        const QPointF centre = QRectF(map().rect()).center();
        auto groundAtCentre = [&] { return mapPointAt(state(), centre) / state().pixelsPerMetre; };
        const QPointF before = groundAtCentre();
        child<QAction>("ZoomInAction")->trigger();
        child<QAction>("ZoomOutAction")->trigger();
        child<QAction>("ZoomOutAction")->trigger();
        ASSERT_EQ(state().zoomNotches, 10);
        EXPECT_LT(QLineF(groundAtCentre(), before).length(), 1e-6);
        showCreation();
    }
}

// At a high zoom far from the grid's corner, Center map shows the corner with the image of the
// view's level under it, as a zoom or a pan there would: no part of the view is left without it.
TEST_F(MapTabTest, CenterMapAtAHighZoomShowsTheImageOfTheView)
{
    TestServer server([](QTcpSocket* s, const QUrl& url) { TestServer::reply(s, "200 OK", markedImage(url, {})); });
    stop(false);
    useMapService(server.host());
    start();
    main->resize(1000, 700);
    applyGrid(makeGeoCoords(46.2, 7.3), 30.0, 40, 20, 5);
    placeElectrode(30, 15);
    showMap();
    ASSERT_TRUE(waitUntil([&] { return !map().backgroundImage().isNull(); })) << map().statusText().toStdString();
    for (int notch = 0; notch < 20; ++notch) {
        const QPointF pointer = markerCentre(0, 0);
        QWheelEvent turn(pointer, map().mapToGlobal(pointer), {}, QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(&map(), &turn);
    }
    ASSERT_GT(state().zoomNotches, 15);
    QTest::mouseClick(page().centerButton(), Qt::LeftButton);
    EXPECT_EQ(state().origin, QPointF(20, 20));
    ASSERT_TRUE(waitUntil([&] { return !map().backgroundImage().isNull(); })) << map().statusText().toStdString();
    const MapPlan plan = planMapImages(model());
    const std::optional<int> level =
        shownLevel(plan, viewZoomLevel(model(), map().width(), map().height(), state().pixelsPerMetre));
    ASSERT_TRUE(level);
    EXPECT_EQ(map().shownImage(), cacheFileName(plan.at(*level)));
    // The grid's corner lies at (20, 20): right of and below it the image's grey shows.
    const QImage shown = map().grab().toImage();
    for (const QPoint at : {QPoint(40, 40), QPoint(map().width() - 5, 40), QPoint(40, map().height() - 5),
                            QPoint(map().width() - 5, map().height() - 5), map().rect().center()})
        EXPECT_EQ(shown.pixelColor(at), QColor(90, 90, 90)) << at.x() << ", " << at.y();
}

// Center map takes a zoomed or panned grid back to its start, at the zoom in force; it changes
// nothing for a grid already there. Growing the window keeps the scale and the grid's corner.
TEST_F(MapTabTest, CenterMapBringsAPannedGridBackAtTheCurrentZoom)
{
    placeElectrode(2, 2);
    showMap();
    child<QAction>("ZoomInAction")->trigger();
    const double zoomed = state().pixelsPerMetre;
    ASSERT_NE(state().origin, QPointF(20, 20)) << "zoomed about the view's centre";
    QTest::mouseClick(page().centerButton(), Qt::LeftButton);
    EXPECT_EQ(state().origin, QPointF(20, 20));
    const MarkerRect before = state().markers[0][0];
    const QPoint drawn = markerCentre(0, 0);

    QTest::mouseClick(page().centerButton(), Qt::LeftButton);
    EXPECT_EQ(markerCentre(0, 0), drawn) << "not moved: nothing to bring back";

    QTest::mouseClick(page().moveButton(), Qt::LeftButton);
    drag(QPoint(300, 300), QPoint(420, 360));
    EXPECT_EQ(markerCentre(0, 0), drawn + QPoint(120, 60));
    QTest::mouseClick(page().centerButton(), Qt::LeftButton);
    EXPECT_EQ(state().origin, QPointF(20, 20));
    EXPECT_EQ(state().pixelsPerMetre, zoomed);
    // Made anew at that scale: the same place but for the last bits of the zoom's arithmetic.
    const MarkerRect back = state().markers[0][0];
    EXPECT_NEAR(back.left, before.left, 1e-3);
    EXPECT_NEAR(back.top, before.top, 1e-3);

    main->resize(1400, 950);
    QApplication::processEvents();
    EXPECT_EQ(state().pixelsPerMetre, zoomed);
    EXPECT_EQ(state().origin, QPointF(20, 20));
    EXPECT_EQ(state().markers[0][0], back);
}

// A survey opened while another tab shows is fitted to the map's size at the time it is shown,
// also when the window grew meanwhile.
TEST_F(MapTabTest, AnOpenedSurveyFitsTheMapAsLargeAsTheWindowNowIs)
{
    placeElectrode(2, 2);
    showMap();
    const double small = state().pixelsPerMetre;
    showCreation();
    const QString where = folder.path() + QStringLiteral("/grown");
    ASSERT_TRUE(QDir().mkpath(where));
    prompt.paths.push_back(where);
    child<QAction>("Saveas1")->trigger();
    main->resize(1500, 1000);
    QApplication::processEvents();
    prompt.paths.push_back(where + QLatin1Char('/') +
                           QString::fromStdString(main->session().values().parameters.nameText()) + QStringLiteral(".tom"));
    child<QAction>("LoadgridAction")->trigger();
    ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    showMap();
    const double spanX = 5 * 50.0 + 40.0;
    const double spanY = 4 * 50.0 + 40.0;
    EXPECT_DOUBLE_EQ(state().pixelsPerMetre, std::min(map().width() / spanX, map().height() / spanY));
    EXPECT_GT(state().pixelsPerMetre, small);
}

TEST_F(MapTabTest, ZoomCommandsStepTheMapOnItsPage)
{
    placeElectrode(2, 2);
    showMap();
    const double fitted = state().pixelsPerMetre;
    const int cell = grid()->columnWidthAt(1);
    child<QAction>("ZoomInAction")->trigger();
    EXPECT_NEAR(state().pixelsPerMetre, fitted * mapZoomStep, 1e-12);
    child<QAction>("ZoomOutAction")->trigger();
    child<QAction>("ZoomOutAction")->trigger();
    EXPECT_NEAR(state().pixelsPerMetre, fitted / mapZoomStep, 1e-12);
    EXPECT_EQ(grid()->columnWidthAt(1), cell) << "the survey grid keeps its zoom";
}

// A grid made anew or resized in the survey-grid dialog is shown fitted, as large as the map,
// whatever the zoom and pan of the grid before: a 255 m grid after a 50 km one is no dot. Undo of
// the resize shows the grid before fitted too; a grid only moved elsewhere keeps the view.
TEST_F(MapTabTest, ANewOrResizedGridIsShownFitted)
{
    auto fitOf = [&](int nodesX, int nodesY, double spacing) {
        return std::min(map().width() / ((nodesX - 1) * spacing + 40.0), map().height() / ((nodesY - 1) * spacing + 40.0));
    };
    // The map's height may change with the status line after the fit.
    auto expectFitted = [&](int nodesX, int nodesY, double spacing) {
        EXPECT_NEAR(state().pixelsPerMetre / fitOf(nodesX, nodesY, spacing), 1.0, 0.05);
        EXPECT_EQ(state().zoomNotches, 0);
        EXPECT_EQ(state().origin, QPointF(20, 20));
    };
    applyGrid(makeGeoCoords(45.0, 5.0), 0.0, 101, 61, 500);
    placeElectrode(2, 2);
    showMap();
    expectFitted(101, 61, 500);
    for (int notch = 0; notch < 6; ++notch)
        child<QAction>("ZoomInAction")->trigger();
    QTest::mouseClick(page().moveButton(), Qt::LeftButton);
    drag(QPoint(300, 300), QPoint(380, 340));
    QTest::mouseClick(page().selectButton(), Qt::LeftButton);

    showCreation();
    applyGrid(makeGeoCoords(45.0, 5.0), 0.0, 18, 11, 15);
    ASSERT_EQ(model().getSizeX(), 19);
    showMap();
    expectFitted(18, 11, 15);
    ASSERT_EQ(receiverMarkers(), 1u);

    child<QAction>("ZoomInAction")->trigger();
    const double zoomed = state().pixelsPerMetre;
    showCreation();
    applyGrid(makeGeoCoords(45.01, 5.01), 0.0, 18, 11, 15);
    showMap();
    EXPECT_EQ(state().pixelsPerMetre, zoomed) << "moved only: the view stays";

    child<QAction>("Undo")->trigger();
    child<QAction>("Undo")->trigger();
    ASSERT_EQ(model().getSizeX(), 102);
    showMap();
    expectFitted(101, 61, 500);
}

// A drop moves the electrode (with the grid for a drop beyond it), records one state and is undone
// by Undo. The target fields show the box as an opened survey shows it, whatever the drop did to
// the grid; the box itself keeps its place on the ground.
TEST_F(MapTabTest, DropIsRecordedAndUndone)
{
    struct Case {
        const char* name;
        double columns; // drag distance in spacings along X
        bool originMoves;
        double expectedX; // the electrode's grid X after the drop
        int columnsAfter; // the grid's columns after the drop, header included
        double targetX; // where the box's corner lies after the drop, about
    };
    const Case cases[] = {
        {"within the grid", 2.0, false, 4.0, 7, 30},
        {"beyond the far side", 6.0, false, 8.0, 10, 30},
        {"before the origin", -2.6, true, 1.0, 7, 30 + 1.6 * 50},
    };
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // The target box at 30 m, 20 m.
        child<QLineEdit>("XAnomalyEdit")->setText(QStringLiteral("30,25"));
        child<QLineEdit>("YAnomalyEdit")->setText(QStringLiteral("20"));
        placeElectrode(2, 2);
        showMap();
        const GeoCoords origin = model().getOrigin();
        const std::size_t before = main->session().history().undoCount();
        const QPoint from = markerCentre(0, 0);
        const MarkerRect placed = state().markers[0][0];
        drag(from, from + QPoint(qRound(c.columns * 50 * state().pixelsPerMetre), 0));

        EXPECT_TRUE(prompt.messages.empty());
        EXPECT_NEAR(firstReceiverElectrode().getX(), c.expectedX, 0.1);
        EXPECT_EQ(main->session().history().undoCount(), before + 1);
        EXPECT_EQ(!sameOrigin(model().getOrigin(), origin), c.originMoves);
        EXPECT_TRUE(sameOrigin(main->session().values().origin, model().getOrigin())) << "the dialog takes the moved grid";
        EXPECT_EQ(model().getSizeX(), c.columnsAfter);
        EXPECT_EQ(grid()->colCount(), model().getSizeX());
        const Anomaly& box = main->session().target();
        EXPECT_NEAR(box.getX(), c.targetX, 1.0);
        EXPECT_NEAR(box.getY(), 20.0, 1e-6);
        // Two decimals at most, no trailing zero, in the user's separator.
        const QString x = child<QLineEdit>("XAnomalyEdit")->text();
        EXPECT_NEAR(QLocale().toDouble(x), box.getX(), 0.005) << x.toStdString();
        const qsizetype comma = x.indexOf(QLatin1Char(','));
        EXPECT_LE(comma < 0 ? 0 : x.size() - comma - 1, 2) << x.toStdString();
        EXPECT_FALSE(comma >= 0 && x.endsWith(QLatin1Char('0'))) << x.toStdString();
        EXPECT_EQ(child<QLineEdit>("YAnomalyEdit")->text(), QStringLiteral("20"));

        child<QAction>("Undo")->trigger();
        EXPECT_NEAR(firstReceiverElectrode().getX(), 2.0, 1e-9);
        EXPECT_TRUE(sameOrigin(model().getOrigin(), origin));
        EXPECT_EQ(grid()->colCount(), 7);
        ASSERT_EQ(receiverMarkers(), 1u);
        EXPECT_EQ(state().markers[0][0], placed) << "the map follows the undo";
        // The box comes back where it was.
        EXPECT_EQ(main->session().target().getX(), 30.25);
        EXPECT_EQ(child<QLineEdit>("XAnomalyEdit")->text(), QStringLiteral("30,25"));
        EXPECT_EQ(child<QLineEdit>("YAnomalyEdit")->text(), QStringLiteral("20"));
    }
    QLocale::setDefault(saved);
}

TEST_F(MapTabTest, FirstDropAfterOpeningCanBeUndone)
{
    // The electrode placed without a history entry, as a survey file leaves it.
    reopenBuilt(main->session(),
                [](KelverGrid& g) { ASSERT_TRUE(g.placePotentialElectrodeFor(1, ElectrodeType::P1, 2, 2, {})); });
    showMap();
    const QPoint from = markerCentre(0, 0);
    drag(from, from + QPoint(qRound(2 * 50 * state().pixelsPerMetre), 0));
    EXPECT_EQ(main->session().history().undoCount(), 2u);
    child<QAction>("Undo")->trigger();
    EXPECT_NEAR(model().getKelverById(1).getElectrode(0).getX(), 2.0, 1e-9);
}

TEST_F(MapTabTest, MoveAllRecordsOnceAndTheSelectionPanelWritesTheMarkersPosition)
{
    placeElectrode(2, 2);
    showMap();
    QTest::mouseClick(&map(), Qt::LeftButton, {}, markerCentre(0, 0));
    const QString before = page().electrodeLatLong()->text();
    ASSERT_FALSE(before.isEmpty());
    const std::size_t entries = main->session().history().undoCount();
    QTest::mouseClick(page().moveAllElectrodesButton(), Qt::LeftButton);
    drag(QPoint(200, 200), QPoint(260, 230));

    EXPECT_EQ(main->session().history().undoCount(), entries + 1);
    EXPECT_TRUE(sameOrigin(main->session().values().origin, model().getOrigin()));
    const Electrode e = firstReceiverElectrode();
    const QString now = e.getCoordinateText(GridFrame{model().getOrigin(), model().getAzimuth(), 50, 50, 0, 0}, main->coordinateForm, false);
    EXPECT_NE(now, before);
    EXPECT_EQ(page().electrodeLatLong()->text(), now);
}

// A move-all drag is one step from its first move: Undo while the button is still held takes the
// whole drag back, also in a survey just opened with nothing else to undo, and the release after
// it records nothing.
TEST_F(MapTabTest, UndoDuringAMoveAllDragTakesTheWholeDragBack)
{
    reopenBuilt(main->session(),
                [](KelverGrid& g) { ASSERT_TRUE(g.placePotentialElectrodeFor(1, ElectrodeType::P1, 2, 2, {})); });
    showMap();
    QAction* undo = child<QAction>("Undo");
    QAction* redo = child<QAction>("Redo");
    ASSERT_FALSE(undo->isEnabled());
    const GeoCoords start = model().getOrigin();
    QTest::mouseClick(page().moveAllElectrodesButton(), Qt::LeftButton);
    QTest::mousePress(&map(), Qt::LeftButton, {}, QPoint(200, 200));
    for (const QPoint to : {QPoint(230, 215), QPoint(260, 230)}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(map().mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&map(), &move);
    }
    const GeoCoords moved = model().getOrigin();
    ASSERT_FALSE(sameOrigin(moved, start));
    EXPECT_TRUE(undo->isEnabled()) << "the drag under way is a step to undo";

    undo->trigger();
    EXPECT_TRUE(sameOrigin(model().getOrigin(), start));
    EXPECT_TRUE(sameOrigin(main->session().values().origin, start));
    QTest::mouseRelease(&map(), Qt::LeftButton, {}, QPoint(260, 230));
    EXPECT_TRUE(sameOrigin(model().getOrigin(), start));
    EXPECT_FALSE(undo->isEnabled()) << "the release recorded no second step";
    ASSERT_TRUE(redo->isEnabled());
    redo->trigger();
    EXPECT_TRUE(sameOrigin(model().getOrigin(), moved)) << "Redo brings the whole drag again";
}

TEST_F(MapTabTest, ShowMapFolderOpensTheCacheFolderMadeWhenMissing)
{
    for (int round = 0; round < 2; ++round) {
        child<QAction>("Showmapfolder1")->trigger();
        ASSERT_EQ(prompt.opened.size(), static_cast<std::size_t>(round + 1));
        const QString opened = prompt.opened.back();
        EXPECT_TRUE(opened.startsWith(cacheFolder())) << opened.toStdString();
        EXPECT_TRUE(opened.endsWith(QStringLiteral("/maps")));
        EXPECT_TRUE(QFileInfo(opened).isDir());
        // Removed between the two: made again.
        QDir(opened).removeRecursively();
    }
    EXPECT_TRUE(prompt.messages.empty());
}

// OK gives the map the chosen colours at once; any other end leaves the map as it is drawn.
TEST_F(MapTabTest, ColourDialogOkRecoloursTheMarkers)
{
    struct Case {
        const char* name;
        bool ok;
        QColor fill;
    };
    const Case cases[] = {{"ok", true, QColor(0, 255, 0)}, {"closed", false, QColor(Qt::white)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        placeElectrode(2, 2);
        showMap();
        ASSERT_EQ(pixel(markerCentre(0, 0)), QColor(Qt::white));
        bool ran = false;
        main->colourDialogRunner = [&](TChooseColorElectrodeFrm& d) {
            ran = true;
            d.show();
            d.chooseColour = [](ColourValue) { return std::optional<ColourValue>(0x00FF00); };
            QTest::mouseClick(d.editButton(0), Qt::LeftButton);
            if (c.ok)
                QTest::mouseClick(d.okButton(), Qt::LeftButton);
            else
                d.reject();
            return d.result();
        };
        child<QAction>("Colorelectrodeonsatellitemap1")->trigger();
        EXPECT_TRUE(ran);
        EXPECT_EQ(pixel(markerCentre(0, 0)), c.fill);
    }
}

TEST_F(MapTabTest, SettingsFileIsTheOwnersAlone)
{
    stop();
    ASSERT_TRUE(QFile::exists(settingsFile()));
    QFile::setPermissions(settingsFile(), QFile::permissions(settingsFile()) | QFileDevice::ReadOther);
    start();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFile::permissions(settingsFile()) & others) << "at start";
    stop();
    EXPECT_FALSE(QFile::permissions(settingsFile()) & others) << "after writing";
}

} // namespace

// At the screen's size, with a marker selected, the tool bar and the strip of the selected
// electrode show every text whole (UTM positions are the longest).
TEST_F(MapTabTest, NoTextIsCutOnThePageAtTheScreensSize)
{
    main->resize(1280, 1000);
    placeElectrode(2, 2);
    child<QAction>("UTMAction")->trigger();
    showMap();
    QTest::mouseClick(&map(), Qt::LeftButton, {}, markerCentre(0, 0));
    QApplication::processEvents();
    ASSERT_FALSE(page().electrodeLatLong()->text().isEmpty());
    EXPECT_EQ(elided::labelsAndEdits(page()), QStringList());
}
