#pragma once

#include "files/WriteOutcome.h"
#include "model/GeoCoords.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

class Anomaly;
class AtomicFile;
class KelverGrid;
class ProgressSink;
class TextSink;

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
    CoordinateFormat coordinateForm = CoordinateFormat::LatLongDecimal;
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
// withElevation is 1. The bytes go to `out` as they are made; `progress`, when given, is told the
// share written and may stop the writing. True when all of it reached the sink; false when the
// sink failed or the user cancelled (the sink then holds a part). Exceptions of the coordinate
// conversions pass through.
bool writeKmlDocument(TextSink& out, const KmlSurvey& survey, int withElevation, ProgressSink* progress = nullptr);

// The same document in one string, for tests and small surveys.
std::string buildKmlDocument(const KmlSurvey& survey, int withElevation);

// The most bytes a KML document takes, with the two parts that grow past any other: the grid-line
// documents and the report points.
struct KmlSizeBound {
    std::uint64_t bytes = 0;
    std::uint64_t gridLineBytes = 0;
    std::uint64_t reportPointBytes = 0;
};

// How many bytes writeKmlDocument() will write at most, for asking before a large write: the
// header, target, electrodes and grid labels exactly (written to a counter), the report points and
// grid-line tuples from their counts at the widest their numbers can be here. Walks the measure
// points once without converting them: some 5 % of the time of the write.
KmlSizeBound kmlDocumentSize(const KmlSurvey& survey, int withElevation);
std::uint64_t kmlDocumentSizeBound(const KmlSurvey& survey, int withElevation);

// Beyond this the program asks before it writes a KML document.
inline constexpr std::uint64_t largeKmlDocumentBytes = std::uint64_t{1} << 30;
// The question before a document of that size, naming what makes it large: "The KML document of
// this survey will take about 1.6 GB, as its grid lines list every node. Write it?"
QString largeKmlQuestion(const KmlSizeBound& size);

// The nested "Target" document for the given altitude offset.
void appendKmlTarget(std::string& out, const KelverGrid& grid, const Anomaly& target, bool showTarget,
                     float altitudeOffset);
void appendKmlTarget(TextSink& out, const KelverGrid& grid, const Anomaly& target, bool showTarget,
                     float altitudeOffset);

// The icon files the styles refer to ("report.png", "target.png", ...): seven names.
const QStringList& kmlIconFiles();

// The bytes of each icon file, for the free-space check of a document written with them.
std::vector<std::uint64_t> kmlIconSizes();

// Writes the program's own icons into the "image" folder of `folder` (made when missing), where a
// document in `folder` written without an icon base finds them. Returns an empty text when they
// are written, else the message naming the file and the reason.
QString writeKmlIcons(const QString& folder);

// Writes the document into `file`, opened by the caller, who commits it (so that several files
// can be checked before any is put in place). True when all of it was written; otherwise the file
// is cancelled: its errorMessage() names the reason, or is empty when the user cancelled. The
// icons are not written here (writeKmlIcons). Exceptions of the conversions pass through, the file
// cancelled.
bool writeKml(AtomicFile& file, const KmlSurvey& survey, int withElevation, ProgressSink* progress = nullptr);

// Writes the document atomically to `path` as it is made; without an icon base the icons are
// written beside it too (an icon that cannot be written fails the write, the document in place).
// Failed, the message naming the file and the reason, or Cancelled with writingCancelledMessage()
// when the user cancelled; the old file stays unless the whole document was written (exceptions of
// the conversions pass through, the old file kept).
WriteOutcome writeKml(const QString& path, const KmlSurvey& survey, int withElevation, ProgressSink* progress = nullptr);

// View on Google Earth's file: "Position.kml" in `folder`, with elevation when withElevation is 1,
// and the icons beside it without an icon base. It shows nothing: the caller asks before a large
// document, writes it and hands it to the desktop.
class KmlViewFile {
public:
    // Works out the document's size; the survey's grid and target outlive this.
    KmlViewFile(const KmlSurvey& survey, int withElevation, const QString& folder);

    const QString& path() const { return file; }
    // The most bytes the document takes, with its large parts; zero when it cannot be worked out
    // (the write fails then, with the reason).
    const KmlSizeBound& size() const { return bound; }
    // Over largeKmlDocumentBytes: the caller asks the user before the write.
    bool isLarge() const { return bound.bytes > largeKmlDocumentBytes; }

    // Writes the document atomically; none is begun on a disk without room for it (NoRoom).
    // `progress`, when given, is told the share written and may stop it: Cancelled then, with
    // writingCancelledMessage(), and the old file stays, as on a failure.
    WriteOutcome write(ProgressSink* progress = nullptr) const;

private:
    KmlSurvey survey;
    int withElevation;
    QString folder;
    QString file;
    KmlSizeBound bound;
    // Why the size could not be worked out.
    QString sizeError;
};
