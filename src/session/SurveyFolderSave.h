#pragma once

#include "files/KmlWriter.h"
#include "files/SurveyFile.h"
#include "files/WriteOutcome.h"
#include "model/GeoCoords.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileSetCommit.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

class ProgressSink;
class SummarySheet;
class SurveySession;
struct KmlSurvey;

// What the documents of a saved folder show besides the survey itself.
struct SurveyFolderOptions {
    // The name inside the KML and GPX documents: the name box as it reads, stored or not.
    QString documentName;
    // Show Target: whether the target's placemarks are visible.
    bool showTarget = false;
    // The KML styles' icon base; without one the icons are written into the folder.
    QString iconBase;
    // The form of the coordinate texts in the documents.
    CoordinateFormat coordinateForm = CoordinateFormat::LatLongDecimal;
};

// The save of the open survey as its folder: the survey file, the text summary, the KML document
// (elevation applied) and the GPX document, named after the grid name, all or none of them; then
// the KML icons. It shows nothing: the caller asks the user what it needs and shows the result.
class SurveyFolderSave {
public:
    // `summary` is refreshed and written by the save. The folder may be empty: the current one.
    SurveyFolderSave(const SurveySession& survey, SummarySheet& summary, std::string folder,
                     SurveyFolderOptions options);

    // The most bytes the KML document can take; beyond largeKmlDocumentBytes the caller asks the
    // user whether to write it. Zero when it cannot be worked out (writing it fails then).
    std::uint64_t kmlBytes() const;
    // The same bound with the parts that make it large.
    const KmlSizeBound& kmlSize() const;
    bool kmlIsLarge() const;

    // Writes the folder, the KML document only when `withKml`, holding the folder's lock (refused
    // while another program saves there): a save cut short is mended and its leftovers cleared,
    // the sheets refreshed, the room for every file checked, each file written and checked beside
    // its old one, then all put in place in one step (an older KML document that is not written
    // again goes in that step). `progress` is told each file's share and may stop the save. Where
    // no lock can be taken nothing is mended or removed: the save is refused while a cut save's
    // journal stands, and otherwise says that it was made without the lock. Written, the outcome
    // lists the files in place and, without the KML document, that it was left out (and removed,
    // when an older one stood); NoRoom before any file is touched; Cancelled with nothing to tell
    // and Failed with the file it concerns, the folder as it was but for the files in notRestored.
    WriteOutcome write(bool withKml, ProgressSink* progress = nullptr);

    // Before the survey file at `surveyPath` is opened: a save of its folder cut short is finished
    // or undone from what it left, and its leftovers removed, unless a save in another program is
    // at work there; where the folder cannot be locked, what stands is only told. What was done,
    // for the user; empty when no save was cut.
    static QString repairCutSave(const std::string& surveyPath);

private:
    struct Documents;

    // What the KML document is written from.
    KmlSurvey kmlSurvey() const;
    // Without an icon base the KML document's icons are written beside it.
    bool writesIcons(bool withKml) const;
    // The save's phases: the folder's lock taken and what a cut save left mended; the room
    // checked; the documents written and checked beside their old ones. Each false, `result`
    // told why, when the save goes no further.
    bool takeFolder(const FolderLock& lock, const FileSet& set, WriteOutcome& result) const;
    bool roomFor(bool withKml, const QString& where, const SurveyDocument& document,
                 WriteOutcome& result) const;
    bool writeDocuments(Documents& files, bool withKml, const QString& where, ProgressSink* progress,
                        WriteOutcome& result);

    const SurveySession& survey;
    SummarySheet& summary;
    std::string folder;
    SurveyFolderOptions options;
    SurveyFolderPaths files;
    mutable std::optional<KmlSizeBound> kmlBound;
};
