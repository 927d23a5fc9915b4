// The export commands' dialogs, questions and desktop opening around the core's writes.
#include "app/ExportCommands.h"

#include "app/ShowWriteOutcome.h"
#include "files/KmlWriter.h"
#include "platform/prompt/Prompt.h"

#include <QDir>

// Runs each export in the same order: settle the path, ask what must be asked, write, then show
// the outcome. An empty name from a dialog ends the command before anything is written. The KML
// view takes its path from the run's temporary folder instead, while both sheet exports share
// askFileName. Between calls this object keeps only that folder; the file type and last name live
// in the SheetExporter passed in.
ExportCommands::ExportCommands() = default;
ExportCommands::~ExportCommands() = default;

QString ExportCommands::runTemporaryFolder()
{
    // Made once, even if that fails: an invalid folder stays in place, so later calls return empty
    // without another try.
    if (!runFolder)
        runFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/KelveRavazeru-XXXXXX"));
    return runFolder->isValid() ? runFolder->path() : QString();
}

bool ExportCommands::viewOnGoogleEarth(Prompt& prompt, const KmlSurvey& survey, int withElevation,
                                       ProgressSink* progress)
{
    const QString folder = runTemporaryFolder();
    if (folder.isEmpty()) {
        prompt.showMessage(QStringLiteral("Cannot create a temporary folder for \"Position.kml\"."));
        return false;
    }
    return viewOnGoogleEarth(prompt, KmlViewFile(survey, withElevation, folder), progress);
}

bool ExportCommands::viewOnGoogleEarth(Prompt& prompt, const KmlViewFile& file, ProgressSink* progress)
{
    // Asked before a byte is written, as a save asks: the grid lines alone can take gigabytes.
    if (file.isLarge() && !prompt.askYesNo(largeKmlQuestion(file.size())))
        return false;
    if (!showWriteOutcome(prompt, file.write(progress)))
        return false;
    // The file is already written here, so a failed opening only adds a message and the result
    // stays true.
    if (!prompt.openWithShell(file.path()))
        prompt.showMessage(QStringLiteral("No program on this computer opens KML files. The file was written to \"%1\".")
                               .arg(QDir::toNativeSeparators(file.path())));
    return true;
}

bool ExportCommands::exportPositions(Prompt& prompt, const PositionExport& positions, const QString& offeredName,
                                     ProgressSink* progress)
{
    const QString path =
        prompt.saveFileName(QString(), positions.fileTypes(), positions.defaultSuffix(), offeredName, true);
    if (path.isEmpty())
        return false;
    return showWriteOutcome(prompt, positions.write(path, progress));
}

QString ExportCommands::askFileName(Prompt& prompt, SheetExporter& exporter, SheetExporter::Files files)
{
    // The dialog itself does not ask: the pair writes other files than the one it names.
    int type = exporter.fileType();
    const QString name =
        prompt.saveFileName(QString(), exporter.fileTypes(), QStringLiteral("csv"), exporter.lastFileName(), false, type);
    // `type` went in as the preset and comes back as the dialog left it; it is stored before the
    // cancel check, so a cancelled dialog can still change it.
    exporter.setFileType(type);
    if (name.isEmpty())
        return name;
    // Remembered before the question below: after a No, the next dialog still offers this name.
    exporter.setLastFileName(name);
    const QStringList there = SheetExporter::filesThere(name, files);
    if (!there.isEmpty() && !prompt.askYesNo(replaceFilesQuestion(there)))
        return QString();
    return name;
}

WriteOutcome ExportCommands::exportSheet(Prompt& prompt, SheetExporter& exporter, const SheetTable& sheet)
{
    const QString name = askFileName(prompt, exporter, SheetExporter::Files::sheet);
    if (name.isEmpty())
        return WriteOutcome::cancelled();
    // The outcome is both shown here and returned, so a caller that shows it again would tell the
    // user twice.
    WriteOutcome outcome = exporter.writeSheet(sheet, name);
    showWriteOutcome(prompt, outcome);
    return outcome;
}

WriteOutcome ExportCommands::exportSpreadsheetPair(Prompt& prompt, SheetExporter& exporter, const SheetTable& receivers,
                                                   const SheetTable& dipoles)
{
    const QString name = askFileName(prompt, exporter, SheetExporter::Files::pair);
    if (name.isEmpty())
        return WriteOutcome::cancelled();
    WriteOutcome outcome = exporter.writeSpreadsheetPair(receivers, dipoles, name);
    showWriteOutcome(prompt, outcome);
    return outcome;
}
