// The Satellite map tab through the main window: rebuilds, drops and their history, the map's
// commands and the selection panel's reading of the map selection.
#include "GridViewFixture.h"

#include "map/MapDrop.h"
#include "model/Electrode.h"
#include "view/SatelliteMapPage.h"

#include "support/ElidedTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>

#include <functional>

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
};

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
        {"show target", [this] { model().clearAllKelvers(); }, [this] { child<QAction>("ShowTargetAction")->trigger(); }, 0},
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

TEST_F(MapTabTest, ZoomCommandsStepTheMapOnItsPage)
{
    placeElectrode(2, 2);
    showMap();
    const double fitted = state().pixelsPerMetre;
    const int cell = grid()->columnWidthAt(1);
    child<QAction>("ZoomInAction")->trigger();
    EXPECT_NEAR(state().pixelsPerMetre, fitted + 0.1, 1e-12);
    child<QAction>("ZoomOutAction")->trigger();
    child<QAction>("ZoomOutAction")->trigger();
    EXPECT_NEAR(state().pixelsPerMetre, fitted - 0.1, 1e-12);
    EXPECT_EQ(grid()->columnWidthAt(1), cell) << "the survey grid keeps its zoom";
}

// A drop moves the electrode (with the grid for a drop before the origin), writes the moved
// target in the user's separator, records one state and is undone by Undo.
TEST_F(MapTabTest, DropIsRecordedAndUndone)
{
    struct Case {
        const char* name;
        double columns; // drag distance in spacings along X
        bool originMoves;
        double expectedX; // the electrode's grid X after the drop
    };
    const Case cases[] = {
        {"within the grid", 2.0, false, 4.0},
        {"before the origin", -2.6, true, 1.0},
    };
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // The target box at 30 m, 20 m.
        child<QLineEdit>("XAnomalyEdit")->setText(QStringLiteral("30"));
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
        if (c.originMoves) {
            EXPECT_EQ(grid()->colCount(), model().getSizeX());
            // The box keeps its place on the ground: about 30 m + the shift.
            EXPECT_TRUE(child<QLineEdit>("XAnomalyEdit")->text().contains(QLatin1Char(','))) << child<QLineEdit>("XAnomalyEdit")->text().toStdString();
            EXPECT_NEAR(main->session().target().getX(), 30 + (1.6 * 50), 1.0);
            EXPECT_EQ(main->session().target().getX(), QLocale().toDouble(child<QLineEdit>("XAnomalyEdit")->text()));
        } else {
            EXPECT_EQ(child<QLineEdit>("XAnomalyEdit")->text(), QStringLiteral("30,00"));
            EXPECT_EQ(main->session().target().getX(), 30.0);
        }

        child<QAction>("Undo")->trigger();
        EXPECT_NEAR(firstReceiverElectrode().getX(), 2.0, 1e-9);
        EXPECT_TRUE(sameOrigin(model().getOrigin(), origin));
        EXPECT_EQ(grid()->colCount(), 7);
        ASSERT_EQ(receiverMarkers(), 1u);
        EXPECT_EQ(state().markers[0][0], placed) << "the map follows the undo";
        // The box comes back where it was, shown in whole metres.
        EXPECT_EQ(main->session().target().getX(), 30.0);
        EXPECT_EQ(child<QLineEdit>("XAnomalyEdit")->text(), QStringLiteral("30"));
    }
    QLocale::setDefault(saved);
}

TEST_F(MapTabTest, FirstDropAfterOpeningCanBeUndone)
{
    // The electrode placed without a history entry, as a survey file leaves it.
    model().placePotentialElectrodeFor(1, ElectrodeType::P1, 2, 2, {});
    main->session().history().clear();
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
