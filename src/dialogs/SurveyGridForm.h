#pragma once

#include "model/GeoCoords.h"
#include "model/SurveyGridValues.h"

#include <QDialog>

#include <cstdint>
#include <functional>

namespace Ui {
class TSurveyGridForm;
}

// The survey-grid dialog: spacings, node counts, origin, orientation (with its compass) and the
// grid name. It edits a copy of the applied values (`values()`), kept apart from its edits:
// FormShow writes the values into the edits, applyDialog reads the edits into the values and
// reports them applied (gridApplied); whoever owns the survey creates or resizes the grid.
class TSurveyGridForm : public QDialog {
    Q_OBJECT
public:
    explicit TSurveyGridForm(QWidget* parent = nullptr);
    ~TSurveyGridForm() override;

    // --- Event handlers -----------------------------------------------------------------------
    void FormCreate();
    // Values into edits; runs on every showing and when other code calls it.
    void FormShow();
    // Leaving the origin edit: checks the text (black, or red with a message naming the field and its forms).
    void CoordinatesEditClick();
    void AzimuthEditChange();
    // Leaving the name edit: stores the grid name at once. A name the save could not use is
    // refused with the reason, and the stored one shown again (false). The survey hears of it
    // (gridNameChanged) when the dialog closes, unless OK applied it with the other values.
    bool GridNameEdtExit();
    // The name box as it reads now, stored or not.
    QString nameBoxText() const;
    void XGridSizeEditChange();
    void YGridSizeEditChange();
    void OkSpeedButtonClick();

    // --- Operations ---------------------------------------------------------------------------
    // The origin the edit names. Unreadable text turns the edit red, names the field and the forms it takes
    // and throws ReportedError.
    GeoCoords parseOrigin();
    // Re-reads the origin from its text, unless it is the text last written for it, and writes it
    // back in the coordinate form in force; also rewrites the grid name. Throws ReportedError when
    // the text cannot be read.
    void refreshOriginText();
    // The form the origin is shown in from now on (refreshOriginText rewrites it).
    void setCoordinateForm(CoordinateFormat form) { coordinateForm = form; }
    // Edits into values, then reports them applied. An unreadable number
    // takes its default (2 nodes, 1 m, 0 degrees); a node count outside 1 to 9999 or a spacing
    // that is not above 0 is refused with a message before anything changes; an unreadable origin
    // stops before anything is stored; so does an apply check that says no. Every failure throws
    // ReportedError.
    void applyDialog();
    // Reloads the compass picture and draws the X (blue) and Y (red) axis needles.
    void drawCompass();

    // --- Accessors: the applied values, not the edits ----------------------------------------
    double getSpacingX() const { return values.spacingX; }
    double getSpacingY() const { return values.spacingY; }
    std::int32_t getSizeX() const { return static_cast<std::int32_t>(values.sizeX); }
    std::int32_t getSizeY() const { return static_cast<std::int32_t>(values.sizeY); }
    GeoCoords getOrigin() const { return values.origin; }
    double getAzimuth() const { return values.azimuth; }
    const SurveyGridValues& getValues() const { return values; }
    // Asked before values are applied; false keeps the dialog open with its edits (the survey's
    // owner asks the user whether a smaller grid may remove what stands on its lost cells).
    void setApplyCheck(std::function<bool(const SurveyGridValues&)> check) { applyCheck = std::move(check); }
    // Takes the survey's values as the ones to edit, and shows them.
    void setValues(const SurveyGridValues& applied);

    // The origin edit shows a failed check.
    bool isOriginTextRed() const { return originRed; }

signals:
    // OK with readable values: the values to create or resize the grid with.
    void gridApplied(const SurveyGridValues& values);
    // A name stored without OK applying it: the name to keep as typed, no step of its own.
    void gridNameChanged(const std::string& utf8);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::TSurveyGridForm* ui;
    CoordinateFormat coordinateForm = CoordinateFormat::LatLongDecimal;
    void setOriginRed(bool red);
    // The name box's text as the grid name of `values`, or refused with the reason (false).
    bool takeNameBox();
    // Tells the survey the name stored, as typed.
    void releaseName();
    void refreshExtent(bool x);
    // True when the spacings and node counts can carry a grid; otherwise shows why.
    bool checkGridValues(double spacingX, double spacingY, long long sizeX, long long sizeY);

    bool originRed = false;
    // A name stored while the dialog is open, not yet told to the survey.
    bool nameHeld = false;
    // The texts FormShow wrote, which read back as the values they show.
    struct ShownTexts {
        QString spacingX;
        QString spacingY;
        QString azimuth;
        QString origin;
    } shown;
    std::function<bool(const SurveyGridValues&)> applyCheck;
    // The copy being edited: the survey's values when last given, with what was applied since.
    SurveyGridValues values;
};
