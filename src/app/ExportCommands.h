#pragma once

#include "files/PositionExports.h"
#include "files/WriteOutcome.h"
#include "sheets/SheetExporter.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class KelverGrid;
class KmlViewFile;
class ProgressSink;
class Prompt;
class SheetTable;
struct KmlSurvey;

// The export commands' talk with the user: the save dialogs, the questions before a large document
// or before replacing files, the failures shown and the desktop's opening, around the writes of
// files/ and sheets/, which ask nothing. It keeps the run's private temporary folder.
class ExportCommands {
public:
    ExportCommands();
    ~ExportCommands();

    // View on Google Earth: "Position.kml" in the run's temporary folder, with elevation when
    // withElevation is 1, opened by the desktop; when nothing opens KML files the user is told so
    // and where the file is. True when the file was written.
    bool viewOnGoogleEarth(Prompt& prompt, const KmlSurvey& survey, int withElevation, ProgressSink* progress = nullptr);
    // The same with the file of the caller's folder. A document over largeKmlDocumentBytes is
    // written only when the user says yes; a failure is shown and nothing is opened.
    bool viewOnGoogleEarth(Prompt& prompt, const KmlViewFile& file, ProgressSink* progress = nullptr);

    // A position export: asks for the file, offering `offeredName` and asking before replacing a
    // file, then writes it and shows a failure or the note after it. A cancel through `progress`
    // keeps the old file and shows nothing. True when the file was written.
    bool exportPositions(Prompt& prompt, const PositionExport& positions, const QString& offeredName,
                         ProgressSink* progress = nullptr);

    // A sheet export: asks for the file through the save dialog `exporter` presets, and whether to
    // replace the files there already, then writes the sheet and shows a failure. Cancelled, with
    // nothing to tell, when the user would not name a file or replace one.
    WriteOutcome exportSheet(Prompt& prompt, SheetExporter& exporter, const SheetTable& sheet);
    // The same for the receiver and current-dipole pair ("_RX", "_TX").
    WriteOutcome exportSpreadsheetPair(Prompt& prompt, SheetExporter& exporter, const SheetTable& receivers,
                                       const SheetTable& dipoles);

    // The private folder of this run for files handed to other programs; made on first use and
    // removed with this object. Empty when it cannot be made.
    QString runTemporaryFolder();

private:
    // The name chosen, or empty when the user cancelled the dialog or would not replace a file.
    QString askFileName(Prompt& prompt, SheetExporter& exporter, SheetExporter::Files files);

    std::unique_ptr<QTemporaryDir> runFolder;
};
