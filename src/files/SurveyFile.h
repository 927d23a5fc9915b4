#pragma once

#include "files/ReadOutcome.h"
#include "files/WriteOutcome.h"
#include "model/Anomaly.h"
#include "model/GeoCoords.h"
#include "model/KelverGrid.h"
#include "model/SurveyGridValues.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class AtomicFile;
class ProgressSink;

// The first word of every survey file.
inline constexpr std::int32_t surveyFileMarker = 1;
// Bytes before the grid model stream.
inline constexpr std::size_t surveyHeaderSize = 788;
// Bytes of one coordinate image in the header.
inline constexpr std::size_t coordinateImageSize = 96;

// What the open shows when a file is refused.
inline constexpr const char* surveyErrorFileText = "error file";
inline constexpr const char* surveyFileErrorText = " File Error ";

// Everything a survey file holds.
struct SurveyDocument {
    // The survey-grid dialog's values and its parameters record with the grid name.
    SurveyGridValues dialog;
    KelverGrid model;
    Anomaly target;
    double zoomFactor = 1.0;
    std::int32_t zoomIndex = 3; // one of the six zoom steps 0.25 to 2
    CoordinateFormat coordinateForm = CoordinateFormat::LatLongDecimal;
};

enum class SurveyFileStatus {
    Ok,
    // Not a survey file: it cannot be opened, its marker is wrong or its format word unknown.
    // The caller shows surveyErrorFileText.
    ErrorFile,
    // A survey file that is damaged: the caller shows surveyFileErrorText.
    FileError,
};

struct SurveyReadResult {
    SurveyFileStatus status = SurveyFileStatus::FileError;
    // Set only with Ok; a refused file gives no part of a survey.
    std::optional<SurveyDocument> document;
    // What went wrong, for the log.
    std::string detail;

    bool ok() const { return status == SurveyFileStatus::Ok; }
    // surveyErrorFileText or surveyFileErrorText; empty when the file was read.
    QString message() const;
    // The read in the shape every reader gives: the document, or message() with the detail.
    ReadOutcome<SurveyDocument> outcome() &&;
};

// Reads a whole survey file in the format its format word names. Nothing outside the result changes.
SurveyReadResult readSurveyFile(const std::string& path);
SurveyReadResult readSurveyBytes(std::string_view bytes);

// The file as the current format lays it out (format word 0x10000011). Throws std::invalid_argument
// when the document holds values a reader would refuse (see surveyDocumentProblem).
std::string writeSurveyBytes(const SurveyDocument& document);
// writeSurveyBytes would give both the same bytes, or refuse both. Without writing the cell tables:
// a kept copy of a large survey is checked in the time of what changed since.
bool sameSurveyImage(const SurveyDocument& a, const SurveyDocument& b);
// The same with b's model standing apart (`bAround.model` is not read), so that the open survey is
// compared without a copy of it.
bool sameSurveyImage(const SurveyDocument& a, const SurveyDocument& bAround, const KelverGrid& bModel);

// Writes the file atomically: an existing file is replaced only once the new one is complete.
// Failed, the message naming the file and the reason, when it cannot be written.
WriteOutcome writeSurveyFile(const SurveyDocument& document, const std::string& path);
// Writes the document into `file`, opened by the caller, who commits it (a save checks all its files
// before any replaces its old one): written, nothing is in place yet. `progress`, when given, is
// told the share written and may stop it. On failure or cancel the file is cancelled and the
// message says why (writingCancelledMessage() when cancelled).
WriteOutcome writeSurveyFile(AtomicFile& file, const SurveyDocument& document, ProgressSink* progress = nullptr);
// About how many bytes the file of the document takes, for the progress and the free-space check.
std::uint64_t surveyFileSizeEstimate(const SurveyDocument& document);

// Why the reader would refuse the document's values (sizes, spacings, origins, zoom state,
// target box, coordinate form); empty when there is nothing to refuse.
QString surveyDocumentProblem(const SurveyDocument& document);

// The grid name names the four files of a saved survey folder: it must be one plain file name
// component. Empty text when it is one, otherwise why not.
QString fileComponentProblem(const std::string& name);

// The four files of a saved survey folder: folder + "/" (none when it already ends with one) +
// grid name + the extension. An empty folder is the current directory.
struct SurveyFolderPaths {
    std::string survey;  // ".tom"
    std::string summary; // ".txt"
    std::string kml;     // ".kml"
    std::string gpx;     // ".gpx"
};
SurveyFolderPaths surveyFolderPaths(const std::string& folder, const std::string& gridName);

// The folder of a file path: the text before its last "/", "/" itself for a file in the root,
// empty for a bare file name.
std::string folderOfPath(const std::string& path);
