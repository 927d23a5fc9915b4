// The Satellite map tab: its page, its commands, and the open survey as the map reads and changes it.
#include "app/MainForm.h"

#include "dialogs/ChooseColorElectrodeFrm.h"
#include "map/MapDrop.h"
#include "map/MapImageSource.h"
#include "map/NetworkMapFetcher.h"
#include "model/History.h"
#include "platform/prompt/Prompt.h"
#include "platform/widgets/SlotGuard.h"
#include "view/GridView.h"
#include "view/SatelliteMapPage.h"

#include "ui_MainForm.h"

#include <QVBoxLayout>

void TMainForm::buildMapPage()
{
    auto source = std::make_unique<MapImageSource>(MapServiceSettings(), MapImageCache(),
                                                   std::make_unique<NetworkMapFetcher>(networkAccess()));
    // The one place the map reads its service settings: at each refresh, so a change shows next time.
    source->readSettingsFrom(&MapServiceSettings::fromSettings);
    mapPage = new SatelliteMapPage(*this, std::move(source), ui->satelliteMap);
    auto* layout = new QVBoxLayout(ui->satelliteMap);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mapPage);
    colourDialogRunner = [](TChooseColorElectrodeFrm& dialog) { return dialog.exec(); };
}

void TMainForm::connectMapCommands()
{
    connect(ui->Colorelectrodeonsatellitemap1, &QAction::triggered, this, [this] {
        runGuarded("Colorelectrodeonsatellitemap1Click", [this] { Colorelectrodeonsatellitemap1Click(); });
    });
    connect(ui->Showmapfolder1, &QAction::triggered, this,
            [this] { runGuarded("Showmapfolder1Click", [this] { Showmapfolder1Click(); }); });
}

void TMainForm::rebuildMap()
{
    mapPage->view().setColours(colourForm->markerColours());
    mapPage->view().rebuild();
}

void TMainForm::zoomMap(bool in)
{
    if (in)
        mapPage->view().zoomIn();
    else
        mapPage->view().zoomOut();
}

void TMainForm::Colorelectrodeonsatellitemap1Click()
{
    if (colourDialogRunner(*colourForm) == QDialog::Accepted)
        mapPage->view().setColours(colourForm->markerColours());
}

void TMainForm::Showmapfolder1Click()
{
    // The folder is made when missing; a shell that cannot open it is not reported.
    const QString folder = mapPage->view().imageSource().cache().folder();
    if (!folder.isEmpty())
        prompt().openWithShell(folder);
}

// --- The survey as the map sees it ---------------------------------------------------------------

bool TMainForm::hasGrid() const
{
    return survey->hasGrid() && survey->grid().getSizeX() >= 2 && survey->grid().getSizeY() >= 2;
}

const KelverGrid& TMainForm::grid() const
{
    return survey->grid();
}

const SurveyGridValues& TMainForm::gridValues() const
{
    return survey->values();
}

const Anomaly& TMainForm::target() const
{
    return survey->target();
}

void TMainForm::applyDrop(const MapDropOutcome& outcome)
{
    const QString refused = survey->replaceState(outcome.values, outcome.grid, outcome.target,
                                                 outcome.holdersRelaid ? SelectionAfter::Ended : SelectionAfter::Kept);
    if (!refused.isEmpty()) {
        prompt().showMessage(refused);
        // The survey stands as before the drop: the markers go back onto it.
        rebuildMap();
    }
    // A drop of the same shape relays nothing: the panel follows the moved electrode here.
    refreshSelectionPanel();
    // The moved box shows as an opened one does; the box keeps its exact place on the ground.
    gridView().showTargetFields(survey->target());
    refreshUndoButtons();
}

void TMainForm::moveOrigin(const GeoCoords& origin)
{
    survey->moveOrigin(origin);
    refreshSelectionPanel();
}

void TMainForm::recordMove()
{
    survey->recordMove();
}

void TMainForm::refreshMapElectrodeText()
{
    const MapViewState& map = satelliteMapPage()->view().viewState();
    const int list = map.selectedList();
    if (list < 0)
        return;
    const auto& owners = map.owners[static_cast<std::size_t>(list)];
    const std::size_t marker = static_cast<std::size_t>(map.selected[static_cast<std::size_t>(list)]);
    if (marker >= owners.size())
        return;
    // The map's markers are rebuilt when its tab is shown; until then a holder may be gone.
    const MarkerOwner owner = owners[marker];
    const KelverGrid& model = survey->grid();
    if ((list == receiverMarkers ? model.getKelverIndex(owner.holderId) : model.getDipoleIndex(owner.holderId)) < 0)
        return;
    const Electrode e = markerElectrode(model, list, owner);
    satelliteMapPage()->setSelectedPositionText(e.getCoordinateText(model.frame(), coordinateForm, false));
}
