#pragma once

#include "model/GeoCoords.h"

#include <QString>
#include <QStringList>

#include <string>

class Anomaly;
class KelverGrid;
class Prompt;

// What a KML survey document shows of the open survey. The document only reads it.
struct KmlSurvey {
    const KelverGrid& grid;
    const Anomaly& target;
    // The Show Target check box: the visibility of the target's placemarks.
    bool showTarget = false;
    // The grid name of the survey-grid dialog: the name of the top-level Document.
    QString gridName;
    // Scheme and host in front of "/image/<icon>.png" in the styles' icons (the "KmlIconBase"
    // setting, see kmlIconBase()). Empty: the icons stand beside the document, base ".".
    QString iconBase;
    // The form of the coordinate texts in the descriptions and grid labels.
    CoordinateFormat coordinateForm = 0;
};

// The setting "KmlIconBase"; empty when it is not set.
QString kmlIconBase();

// The elevation the document applies: minus the smallest report-point z, as a float, when
// withElevation is 1 and some z lies below zero; zero otherwise (a negative zero when elevation
// was asked for and no z is negative). Every elevated form is chosen by offset != 0.0f.
float kmlAltitudeOffset(const KelverGrid& grid, int withElevation);

// The whole KML survey document: header and styles, the camera view (elevated only), "Target",
// "Kelver electrodes", "Current electrodes", "ReportPoint", two "Grid label" documents, "Top Grid
// X/Y" (elevated only), "Surface Grid X/Y" and the closing. Elevation is applied only when
// withElevation is 1. Exceptions of the coordinate conversions pass through.
std::string buildKmlDocument(const KmlSurvey& survey, int withElevation);

// The nested "Target" document for the given altitude offset.
void appendKmlTarget(std::string& out, const KelverGrid& grid, const Anomaly& target, bool showTarget,
                     float altitudeOffset);

// The icon files the styles refer to ("report.png", "target.png", ...): seven names.
const QStringList& kmlIconFiles();

// Writes the program's own icons into the "image" folder of `folder` (made when missing), where a
// document in `folder` written without an icon base finds them. Returns an empty text when they
// are written, else the message naming the file and the reason.
QString writeKmlIcons(const QString& folder);

// Builds the document and writes it atomically to `path`; without an icon base the icons are
// written beside it too. Returns an empty text when all is written, else the message naming the
// file and the reason; nothing is written unless the whole document was built (exceptions of the
// conversions pass through before the file is touched).
QString writeKml(const QString& path, const KmlSurvey& survey, int withElevation);

// The private folder of this run for files handed to other programs; made on first use and removed
// when the program ends. Empty when it cannot be made.
QString runTemporaryFolder();

// View on Google Earth: writes "Position.kml" into `folder` (the run's private temporary folder
// when empty) with elevation when withElevation is 1, then opens it with the shell; when nothing
// opens KML files the user is told so and where the file is. A failure, of the file or of building
// the document, is shown through `prompt` and nothing is opened. True when the file was written.
bool viewOnGoogleEarth(const KmlSurvey& survey, int withElevation, Prompt& prompt, const QString& folder = QString());
