// The selection panel under the survey grid, its two strips and the survey-number edits.
#include "app/MainForm.h"

#include "dialogs/SurveyNumberFrm.h"
#include "logging/NorvaneLogger.h"
#include "map/MapDrop.h"
#include "platform/UserNumberText.h"
#include "view/SatelliteMapPage.h"

#include "ui_MainForm.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

#include <exception>

namespace {

// Entry `index` of a getter's list; "Out of range" when the list is shorter.
const QString& entryAt(const std::vector<QString>& texts, std::size_t index)
{
    // The at() call throws std::out_of_range for a short list; refreshDipoleStrip catches it in
    // both its branches, the combo's change handler passes it on to its caller. The result points
    // into the list given, so use it within the same statement: a list returned by value is gone
    // after that.
    return texts.at(index);
}

// An id typed or shown as text; false for anything but a whole number.
bool idFromText(const QString& text, std::int32_t& id)
{
    // Parsed in 64 bits, so that 2147483648 is refused here instead of wrapping to -2147483648. On
    // failure `id` keeps its old value.
    long long value = 0;
    if (!userTextToInteger(text, value) || value < INT32_MIN || value > INT32_MAX)
        return false;
    id = static_cast<std::int32_t>(value);
    return true;
}

} // namespace

// Fills the six position texts from parallel lists of the grid, all read at the same index. The
// survey number is left to the caller. A list that is too short throws part way, with the texts
// before it already changed.
void TMainForm::showDipoleEntry(std::size_t index)
{
    const KelverGrid& m = survey.grid();
    ui->SelectedDipInfoCAXStaticText->setText(entryAt(m.getSelectedDipInfoCAX(), index));
    ui->SelectedDipInfoCAYStaticText->setText(entryAt(m.getSelectedDipInfoCAY(), index));
    ui->SelectedDipInfoCACoordinatesStaticText->setText(entryAt(m.getSelectedDipInfoCACoordinates(), index));
    ui->SelectedDipInfoCBXStaticText->setText(entryAt(m.getSelectedDipInfoCBX(), index));
    ui->SelectedDipInfoCBYStaticText->setText(entryAt(m.getSelectedDipInfoCBY(), index));
    ui->SelectedDipInfoCBCoordinatesStaticText->setText(entryAt(m.getSelectedDipInfoCBCoordinates(), index));
}

// Copies the grid's state into the panel and changes nothing in the model, so it can be called
// after any edit.
void TMainForm::refreshSelectionPanel()
{
    const KelverGrid& m = survey.grid();
    ui->KelverNumberEdit->setText(QString::number(static_cast<std::uint32_t>(m.getKelverCount())));
    ui->DipoleNumberEdit->setText(QString::number(static_cast<std::uint32_t>(m.getDipoleCount())));

    // One box serves two modes: the id the next holder will get, or the id of the current one. In
    // the Pole and Dipole modes it keeps its last text.
    switch (getPlacementMode()) {
    case PlacementMode::Kelver:
        // Ids are signed: one below 0 read from a file is shown as it is, and reads back.
        ui->NextKelverIdKelverInputEdit->setText(QString::number(m.getNextKelverId()));
        break;
    case PlacementMode::PotentialElectrode:
        ui->NextKelverIdKelverInputEdit->setText(QString::number(m.getCurrentKelverId()));
        break;
    case PlacementMode::Pole:
    case PlacementMode::Dipole:
        break;
    }
    ui->NextElectrodeEdit->setText(m.getNextPotentialElectrodeName());
    ui->NextCurrentElectrodeEdit->setText(m.getNextCurrentElectrodeName());
    ui->NextDipoleIdInputEdit->setText(QString::number(m.getNextDipoleId()));

    ui->SelectedKRInfoKRIdStaticText->setText(m.getSelectedKRInfoKRId());
    ui->SelectedKRInfoP1XStaticText->setText(m.getSelectedKRInfoP1X());
    ui->SelectedKRInfoP1YStaticText->setText(m.getSelectedKRInfoP1Y());
    ui->SelectedKRInfoP1CoordinatesStaticText->setText(m.getSelectedKRInfoP1Coordinates());
    ui->SelectedKRInfoP2XStaticText->setText(m.getSelectedKRInfoP2X());
    ui->SelectedKRInfoP2YStaticText->setText(m.getSelectedKRInfoP2Y());
    ui->SelectedKRInfoP2CoordinatesStaticText->setText(m.getSelectedKRInfoP2Coordinates());
    ui->SelectedKRInfoP3XStaticText->setText(m.getSelectedKRInfoP3X());
    ui->SelectedKRInfoP3YStaticText->setText(m.getSelectedKRInfoP3Y());
    ui->SelectedKRInfoP3CoordinatesStaticText->setText(m.getSelectedKRInfoP3Coordinates());
    ui->InfoNumSurveyKr->setText(m.getSelectedKRInfoSurveyNumber());

    refreshDipoleStrip();
    refreshMapElectrodeText();
}

// Brings the combo in line with the selected dipoles. An empty selection clears the strip, an
// unchanged id list keeps the user's pick, and a changed one is refilled with its last dipole
// shown: going from 3, 5 to 3, 5, 8 shows 8.
void TMainForm::refreshDipoleStrip()
{
    const KelverGrid& m = survey.grid();
    QComboBox* combo = ui->SelectedDipInfoDipIdStaticText;
    // The panel writes every text itself; the combo's own signals must not run the change handler.
    const QSignalBlocker blocker(combo);
    const std::vector<QString> ids = m.getSelectedDipInfoDipId();
    if (ids.empty()) {
        combo->clear();
        combo->setEditText(QString());
        clearDipoleTexts();
        ui->InfoNumSurveyIn->setText(QString());
        return;
    }

    // Equal counts are required first, which keeps itemText within the rows. Order matters too: 5,
    // 3 against 3, 5 counts as a changed list and is refilled.
    bool same = static_cast<std::size_t>(combo->count()) == ids.size();
    for (std::size_t i = 0; same && i < ids.size(); ++i)
        same = combo->itemText(static_cast<int>(i)) == ids[i];
    if (!same)
        combo->clear();

    if (same) {
        // The dipole the user picked stays shown; its texts follow the model and the coordinate form.
        try {
            // The pick is found again by its text. When that text is none of the ids, the loop
            // ends without writing anything.
            const QString shown = combo->currentText();
            for (std::size_t i = 0; i < ids.size(); ++i) {
                if (ids[i] != shown)
                    continue;
                ui->InfoNumSurveyIn->setText(entryAt(m.getSelectedDipInfoSurveyNumber(), i));
                showDipoleEntry(i);
                break;
            }
        } catch (...) {
            // The strip keeps what it showed.
        }
        return;
    }

    try {
        for (const QString& id : ids)
            combo->addItem(id);
        // The empty list has returned above, so this cannot wrap below zero.
        const std::size_t last = ids.size() - 1;
        ui->InfoNumSurveyIn->setText(entryAt(m.getSelectedDipInfoSurveyNumber(), last));
        combo->setEditText(ids[last]);
        combo->setCurrentIndex(static_cast<int>(last));
        showDipoleEntry(last);
    } catch (const std::exception& e) {
        // Logged and not passed on, so that refreshSelectionPanel still goes on to the map's
        // electrode text.
        NorvaneLogger::error() << "update" << " : " << e.what() << std::endl;
    }
}

// Rewrites the position text of the marker selected on the map, after the model may have changed
// under it. The marker leads to its owner, the owner's id to the holder in the grid; a break in
// that chain leaves the text as it was.
void TMainForm::refreshMapElectrodeText()
{
    const MapViewState& map = satelliteMapPage()->view().viewState();
    const int list = map.selectedList();
    if (list < 0)
        return;
    const auto& owners = map.owners[static_cast<std::size_t>(list)];
    // A negative index becomes a huge value in this cast, so the one size test below refuses it as
    // well as an index past the end.
    const std::size_t marker = static_cast<std::size_t>(map.selected[static_cast<std::size_t>(list)]);
    if (marker >= owners.size())
        return;
    // The map's markers are rebuilt when its tab is shown; until then a holder may be gone.
    const MarkerOwner owner = owners[marker];
    // The list decides where the id is looked up: receiver markers belong to Kelvers, the others
    // to dipoles. The same number may exist in both.
    if ((list == receiverMarkers ? survey.grid().getKelverIndex(owner.holderId) : survey.grid().getDipoleIndex(owner.holderId)) < 0)
        return;
    const Electrode e = markerElectrode(survey.grid(), list, owner);
    satelliteMapPage()->setSelectedPositionText(e.getCoordinateText(survey.grid().frame(), false));
}

void TMainForm::clearDipoleTexts()
{
    ui->SelectedDipInfoCAXStaticText->setText(QString());
    ui->SelectedDipInfoCAYStaticText->setText(QString());
    ui->SelectedDipInfoCACoordinatesStaticText->setText(QString());
    ui->SelectedDipInfoCBXStaticText->setText(QString());
    ui->SelectedDipInfoCBYStaticText->setText(QString());
    ui->SelectedDipInfoCBCoordinatesStaticText->setText(QString());
}

// Shows the dipole of the combo's current row. With no current row it falls back to the first
// selected dipole, whereas a refill in refreshDipoleStrip shows the last.
void TMainForm::SelectedDipInfoDipIdStaticTextChange()
{
    QComboBox* combo = ui->SelectedDipInfoDipIdStaticText;
    // setEditText below can emit the combo's text signals, which would enter this handler again.
    const QSignalBlocker blocker(combo);
    const std::vector<QString> ids = survey.grid().getSelectedDipInfoDipId();
    const int k = combo->currentIndex();
    if (k == -1) {
        if (ids.empty()) {
            combo->setEditText(QString());
            clearDipoleTexts();
            ui->InfoNumSurveyIn->setText(QString());
            return;
        }
        combo->setEditText(ids[0]);
        showDipoleEntry(0);
        ui->InfoNumSurveyIn->setText(entryAt(survey.grid().getSelectedDipInfoSurveyNumber(), 0));
        return;
    }
    // The combo may still list dipoles that left the selection since its last refill.
    if (k < combo->count() && static_cast<std::size_t>(k) < ids.size()) {
        // The row is used as the position in the selection. With four rows listed but two dipoles
        // selected, picking row 3 changes nothing.
        showDipoleEntry(static_cast<std::size_t>(k));
        ui->InfoNumSurveyIn->setText(entryAt(survey.grid().getSelectedDipInfoSurveyNumber(), static_cast<std::size_t>(k)));
    }
}

// Empties the labels only; the grid's selection stays, and the next refreshSelectionPanel fills
// them from it again.
void TMainForm::clearKelverInfoStrip()
{
    for (QLabel* label :
         {ui->SelectedKRInfoKRIdStaticText, ui->SelectedKRInfoP1XStaticText, ui->SelectedKRInfoP1YStaticText,
          ui->SelectedKRInfoP1CoordinatesStaticText, ui->SelectedKRInfoP2XStaticText, ui->SelectedKRInfoP2YStaticText,
          ui->SelectedKRInfoP2CoordinatesStaticText, ui->SelectedKRInfoP3XStaticText, ui->SelectedKRInfoP3YStaticText,
          ui->SelectedKRInfoP3CoordinatesStaticText})
        label->setText(QString());
}

void TMainForm::clearDipoleInfoStrip()
{
    QComboBox* combo = ui->SelectedDipInfoDipIdStaticText;
    // Unblocked, the clearing could run the change handler, which writes the first dipole back
    // while the grid still has one selected.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->setEditText(QString());
    clearDipoleTexts();
}

// --- Survey numbers ------------------------------------------------------------------------------

void TMainForm::runSurveyNumberDialog(TSurveyNumberFrm& dialog)
{
    // A runner that has been set takes the place of exec(). Neither reports a result, since both
    // callers store the numbers however the dialog ends.
    if (surveyNumberDialogRunner)
        surveyNumberDialogRunner(dialog);
    else
        dialog.exec();
}

// Edits the holder whose id the strip shows. An unreadable id, or one the grid does not hold, ends
// the command before a dialog opens.
void TMainForm::EditKrSurveyNumberClick()
{
    std::int32_t id = 0;
    if (!idFromText(ui->SelectedKRInfoKRIdStaticText->text(), id) || survey.grid().getKelverIndex(id) < 0)
        return;
    // A copy, declared before the dialog that gets its address so that it outlives it. The grid
    // changes only in the write-back by id below.
    const Kelver holder = survey.grid().getKelverById(id);
    TSurveyNumberFrm dialog(this, &holder);
    // Ok and the close box alike: every Add and Remove made in the dialog counts.
    runSurveyNumberDialog(dialog);
    survey.grid().setKelverSurveyNumbers(id, dialog.getSurveyNumbers());
    refreshSelectionPanel();
}

void TMainForm::EditInSurveyNumberClick()
{
    std::int32_t id = 0;
    // Takes the id from the text the combo shows, not from its row, which may be -1 while a dipole
    // is displayed.
    if (!idFromText(ui->SelectedDipInfoDipIdStaticText->currentText(), id) || survey.grid().getDipoleIndex(id) < 0)
        return;
    const CurrentDipole holder = survey.grid().getDipoleById(id);
    TSurveyNumberFrm dialog(this, &holder);
    runSurveyNumberDialog(dialog);
    survey.grid().setDipoleSurveyNumbers(id, dialog.getSurveyNumbers());
    // With the selection unchanged, the strip keeps this dipole shown and rewrites its texts, the
    // new numbers included.
    refreshSelectionPanel();
}
