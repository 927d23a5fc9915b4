// The export commands' dialogs, questions and desktop opening, answered by a scripted prompt.
#include "app/ExportCommands.h"

#include "files/ExportTestSupport.h"
#include "files/KmlWriter.h"
#include "files/PositionExports.h"
#include "model/Anomaly.h"
#include "model/KelverGrid.h"
#include "sheets/SheetExporter.h"
#include "sheets/SheetTable.h"
#include "support/SampleSheet.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using exporttest::readFile;

// Cancels from the start.
class StoppingProgress : public RecordingProgress {
public:
    // Answers yes at the first query, so an export that asks its progress sink stops before it
    // completes.
    bool cancelled() override { return true; }
};

// ---------------------------------------------------------------- position exports

class PositionCommandTest : public ::testing::Test {
protected:
    // Places one receiver and one dipole, so that the exports have electrodes of both kinds to
    // write. Both ids start at 1.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 5.0, 5.0, 10, 10});
        ASSERT_TRUE(grid.setNextKelverId(1));
        ASSERT_TRUE(grid.addKelver(2, 2, {}));
        ASSERT_TRUE(grid.setNextDipoleId(1));
        ASSERT_TRUE(grid.addDipole(5, 5, 7, 5, {}, false));
    }
    // Without a progress sink the export runs with a null pointer and cannot be cancelled midway.
    bool exportElectrodes(ProgressSink* progress = nullptr)
    {
        return commands.exportPositions(prompt, PositionExport(PositionExport::Kind::ElectrodePositions, grid),
                                        QStringLiteral("Position"), progress);
    }
    bool exportViewer()
    {
        return commands.exportPositions(prompt, PositionExport(PositionExport::Kind::ViewerPositions, grid),
                                        QStringLiteral("Position"));
    }
    // The folder belongs to the caller and is both read and filled in by networkPositionsName, so
    // passing the same variable to several calls carries the remembered folder along.
    bool exportNetwork(const QString& gridName, QString& folder)
    {
        return commands.exportPositions(prompt, PositionExport(PositionExport::Kind::NetworkPositions, grid),
                                        networkPositionsName(gridName, folder));
    }

    KelverGrid grid;
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    ExportCommands commands;
};

TEST_F(PositionCommandTest, CancelWritesNothing)
{
    QString folder;
    // No path is scripted, so every file dialog is answered with a cancel.
    EXPECT_FALSE(exportElectrodes());
    EXPECT_FALSE(exportViewer());
    EXPECT_FALSE(exportNetwork(QStringLiteral("Position"), folder));
    // Each record joins the parts of one dialog: an empty first part, the file filter, the default
    // extension, the preset name and, for these exports, the request to confirm replacing a file.
    EXPECT_EQ(prompt.dialogs, (std::vector<QString>{
                                  QStringLiteral(" | File text (*.txt) | txt | Position | confirm"),
                                  QStringLiteral(" | File text (*.txt) | txt | Position | confirm"),
                                  QStringLiteral(" | Comma separated value (*.csv) | csv | Position | confirm"),
                              }));
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(PositionCommandTest, EachCommandWritesItsFile)
{
    const QString csv = dir.filePath(QStringLiteral("positions.txt"));
    const QString viewer = dir.filePath(QStringLiteral("viewer.txt"));
    const QString network = dir.filePath(QStringLiteral("network.csv"));
    // The old file is filled with 10000 bytes so that any tail left behind by a shorter new text
    // would show up in the comparison.
    exporttest::writeFile(network, std::string(10000, 'x'));
    // The paths are used up in order, one for each dialog, so this order must match that of the
    // three calls below.
    prompt.paths = {csv, viewer, network};
    QString folder;
    EXPECT_TRUE(exportElectrodes());
    EXPECT_TRUE(exportViewer());
    EXPECT_TRUE(exportNetwork(QStringLiteral("Position"), folder));
    // The expected text comes from the same builders the export uses, so these lines check that it
    // reaches the file whole, not how it is laid out.
    EXPECT_EQ(readFile(csv), electrodePositionsCsv(grid));
    EXPECT_EQ(readFile(viewer), viewerPositions(grid));
    EXPECT_EQ(readFile(network), networkPositionsCsv(grid));
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(PositionCommandTest, AFileThatCannotBeWrittenIsShown)
{
    const QString missing = dir.filePath(QStringLiteral("missing/positions.txt"));
    // The folder "missing" does not exist and the export must not create it, so all three writes
    // fail and each shows one message.
    prompt.paths = {missing, missing, missing};
    QString folder;
    EXPECT_FALSE(exportElectrodes());
    EXPECT_FALSE(exportViewer());
    EXPECT_FALSE(exportNetwork(QStringLiteral("Position"), folder));
    ASSERT_EQ(prompt.messages.size(), 3u);
    for (const QString& message : prompt.messages)
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(missing))) << message.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(PositionCommandTest, NetworkDialogKeepsTheFolderOfTheGridName)
{
    QString folder;
    // These exports are all cancelled; only the preset name and the remembered folder matter. A
    // bare name leaves the folder empty, since there is nothing to remember yet.
    exportNetwork(QStringLiteral("Lake"), folder);
    EXPECT_EQ(folder, QString());
    // The first name with a folder sets it: "/data/Surveys/Lake" leaves "/data/Surveys".
    exportNetwork(QStringLiteral("/data/Surveys/Lake"), folder);
    EXPECT_EQ(folder, QStringLiteral("/data/Surveys"));
    // A bare name now takes the remembered folder, giving "/data/Surveys/Pond". A name with its
    // own folder, such as "/elsewhere/River", is offered unchanged and does not replace the
    // remembered one.
    exportNetwork(QStringLiteral("Pond"), folder);
    exportNetwork(QStringLiteral("/elsewhere/River"), folder);
    EXPECT_EQ(folder, QStringLiteral("/data/Surveys"));
    const QString csv = QStringLiteral(" | Comma separated value (*.csv) | csv | ");
    EXPECT_EQ(prompt.dialogs, (std::vector<QString>{
                                  csv + QStringLiteral("Lake | confirm"),
                                  csv + QStringLiteral("/data/Surveys/Lake | confirm"),
                                  csv + QStringLiteral("/data/Surveys/Pond | confirm"),
                                  csv + QStringLiteral("/elsewhere/River | confirm"),
                              }));
}

TEST_F(PositionCommandTest, ACancelThroughTheProgressShowsNothing)
{
    const QString path = dir.filePath(QStringLiteral("positions.txt"));
    // The old content must survive, so a cancelled export may not empty or replace the file before
    // it has finished.
    exporttest::writeFile(path, "old");
    prompt.paths.push_back(path);
    StoppingProgress progress;
    EXPECT_FALSE(exportElectrodes(&progress));
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_EQ(readFile(path), "old");
}

// ---------------------------------------------------------------- View on Google Earth

class ViewCommandTest : public ::testing::Test {
protected:
    void SetUp() override { grid.createGrid({makeGeoCoords(45.5, -73.25), 0.0, 10.0, 10.0, 3, 3}); }
    // Built anew at each call from the fixture's grid and target, so the expected document and the
    // written one describe the same survey.
    KmlSurvey survey() const
    {
        return KmlSurvey{grid, target, true, QStringLiteral("Position"), QStringLiteral("https://icons.example"),
                         CoordinateFormat::LatLongDecimal};
    }

    KelverGrid grid;
    Anomaly target;
    ScriptedPrompt prompt;
    ExportCommands commands;
};

TEST_F(ViewCommandTest, WritesPositionKmlAndOpensIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(grid.addKelver(2, 2, {}));
    ASSERT_TRUE(grid.addDipole(1, 1, 3, 3, {}, false));
    // The second argument selects the view: 1 is the elevated document and 0 the flat one.
    ASSERT_TRUE(commands.viewOnGoogleEarth(prompt, KmlViewFile(survey(), 1, dir.path())));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Position.kml"));
    ASSERT_EQ(prompt.opened, std::vector<QString>{path});
    EXPECT_EQ(readFile(path), buildKmlDocument(survey(), 1));
    // The flat view replaces the elevated one.
    ASSERT_TRUE(commands.viewOnGoogleEarth(prompt, KmlViewFile(survey(), 0, dir.path())));
    EXPECT_EQ(readFile(path), buildKmlDocument(survey(), 0));
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(ViewCommandTest, SaysWhenNoProgramOpensKml)
{
    // Makes the prompt report that the desktop could not open the file.
    prompt.shellResult = false;
    QTemporaryDir dir;
    // Still true, because the file itself was written; the failure to open it is only told to the
    // user, with the path so that they can open it by hand.
    EXPECT_TRUE(commands.viewOnGoogleEarth(prompt, KmlViewFile(survey(), 0, dir.path())));
    const QString path = QDir::toNativeSeparators(QDir(dir.path()).filePath(QStringLiteral("Position.kml")));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("No program"))) << prompt.messages[0].toStdString();
    EXPECT_TRUE(prompt.messages[0].contains(path)) << prompt.messages[0].toStdString();
}

TEST_F(ViewCommandTest, ShowsAFailureAndOpensNothing)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    // The target folder does not exist, so writing fails. The result is false and nothing is
    // handed to the desktop.
    EXPECT_FALSE(commands.viewOnGoogleEarth(prompt, KmlViewFile(survey(), 0, missing)));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("Position.kml")));
    EXPECT_TRUE(prompt.opened.empty());
}

TEST_F(ViewCommandTest, UsesThePrivateFolderOfTheRun)
{
    QString folder;
    {
        // Kept in an inner scope so that its destructor runs before the last check.
        ExportCommands run;
        folder = run.runTemporaryFolder();
        ASSERT_FALSE(folder.isEmpty());
        // Asking again gives the same folder, so every view of one run lands in one place.
        EXPECT_EQ(run.runTemporaryFolder(), folder);
        EXPECT_NE(QDir(folder), QDir(QDir::tempPath()));
        // This overload takes no folder and uses the one that the object keeps for the run.
        ASSERT_TRUE(run.viewOnGoogleEarth(prompt, survey(), 0));
        ASSERT_EQ(prompt.opened.size(), 1u);
        EXPECT_EQ(QFileInfo(prompt.opened[0]).absolutePath(), QFileInfo(folder).absoluteFilePath());
        EXPECT_EQ(QFileInfo(prompt.opened[0]).fileName(), QStringLiteral("Position.kml"));
    }
    // The folder goes with the object that keeps it for the run.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ViewCommandTest, ALargeDocumentIsAskedAboutAndNothingWrittenOnNo)
{
    QTemporaryDir dir;
    // The grid lines of 3400 x 3400 nodes, raised below a report point: over a gigabyte.
    KelverGrid large;
    // 3400 x 3400 is 11,560,000 nodes, enough to pass the size limit without placing more than one
    // receiver and one dipole.
    large.createGrid({makeGeoCoords(45.5, 6.25), 30.0, 5.0, 5.0, 3400, 3400});
    ASSERT_TRUE(large.addKelver(2, 2, {1}));
    ASSERT_TRUE(large.addDipole(1, 40, 3, 41, {1}, false));
    const KmlSurvey big{large, target, true, QStringLiteral("Stream"), QStringLiteral("https://icons.example"),
                        CoordinateFormat::LatLongDecimal};
    // The size is known from the survey alone, which lets the question be asked before any byte is
    // written.
    const KmlViewFile file(big, 1, dir.path());
    ASSERT_TRUE(file.isLarge());
    // Should the document be begun all the same, it stops at once.
    StoppingProgress stop;
    // No answer is scripted, so the question gets a no. That counts as the user's choice: the
    // result is false, but no failure message follows.
    EXPECT_FALSE(commands.viewOnGoogleEarth(prompt, file, &stop));
    EXPECT_EQ(prompt.questions, std::vector<QString>{largeKmlQuestion(file.size())});
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_TRUE(prompt.opened.empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "answered no: nothing written";
}

// ---------------------------------------------------------------- sheet exports

class SheetCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Returns the status for comparison and, when the caller passes a string, hands out the
    // message of the outcome too.
    WriteStatus exportSheet(const SheetTable& sheet, QString* error = nullptr)
    {
        const WriteOutcome outcome = commands.exportSheet(prompt, exporter, sheet);
        if (error)
            *error = outcome.message;
        return outcome.status;
    }
    WriteStatus exportPair() { return commands.exportSpreadsheetPair(prompt, exporter, sheetA, sheetB).status; }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    ExportCommands commands;
    SheetExporter exporter;
    // The pair export takes this sheet as the receivers and sheetB as the dipoles; sheetB starts
    // out empty and is filled only where its content matters.
    SheetTable sheetA = sampleSheet();
    SheetTable sheetB;
};

TEST_F(SheetCommandTest, CancelWritesAndShowsNothing)
{
    EXPECT_EQ(exportSheet(sheetA), WriteStatus::Cancelled);
    EXPECT_EQ(exportPair(), WriteStatus::Cancelled);
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // A cancelled dialog must not be remembered as the last file name.
    EXPECT_TRUE(exporter.lastFileName().isEmpty());
}

TEST_F(SheetCommandTest, SheetGoesToTheChosenFileWithTheSeparatorInForce)
{
    // The separator is given as a character code: 9 is a tab, which adds the TSV filter to the
    // dialog, and 32 is a space, which leaves just the text filter.
    exporter.setSeparator(9);
    prompt.paths.push_back(file("grid.tsv"));
    EXPECT_EQ(exportSheet(sheetA), WriteStatus::Written);
    EXPECT_EQ(readFile(file("grid.tsv")), delimitedText(sheetA, '\t'));
    ASSERT_EQ(prompt.dialogs.size(), 1u);
    // The part after the last bar is the preset name, empty here because no name has been
    // confirmed yet.
    EXPECT_EQ(prompt.dialogs[0].toStdString(), " | Text file  (*.txt);;TSV  (*.tsv) | csv | ");

    // The next showing offers the name confirmed last.
    exporter.setSeparator(32);
    // The single scripted path is used up, so this dialog is cancelled. The name confirmed earlier
    // stays in place as the preset.
    EXPECT_EQ(exportSheet(sheetA), WriteStatus::Cancelled);
    EXPECT_EQ(prompt.dialogs[1], QStringLiteral(" | Text file  (*.txt) | csv | ") + file("grid.tsv"));
    EXPECT_EQ(exporter.lastFileName(), file("grid.tsv"));
}

TEST_F(SheetCommandTest, PairWritesReceiversThenDipolesAndNotTheChosenName)
{
    // Two rows of two cells with only the first one filled give "In," and "," with a CRLF after
    // each, so empty cells and rows are still written.
    sheetB.reset(2, 2);
    sheetB.setCell(0, 0, QStringLiteral("In"));
    // The chosen name serves only as a stem: "_RX" and "_TX" go in before the extension, giving
    // line4_RX.csv and line4_TX.csv.
    prompt.paths.push_back(file("line4.csv"));
    EXPECT_EQ(exportPair(), WriteStatus::Written);
    EXPECT_EQ(readFile(file("line4_RX.csv")), delimitedText(sheetA, ','));
    EXPECT_EQ(readFile(file("line4_TX.csv")), "In,\r\n,\r\n");
    EXPECT_FALSE(QFile::exists(file("line4.csv")));
}

TEST_F(SheetCommandTest, FailuresAreShownWithTheFileName)
{
    prompt.paths.push_back(file("missing/grid.csv"));
    QString error;
    EXPECT_EQ(exportSheet(sheetA, &error), WriteStatus::Failed);
    ASSERT_EQ(prompt.messages.size(), 1u);
    // The outcome carries the same message that was shown, so a caller need not show it again.
    EXPECT_EQ(prompt.messages[0], error);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot create file \"") +
                                 QDir::toNativeSeparators(file("missing/grid.csv")) + QStringLiteral("\".")))
        << error.toStdString();

    // The receiver file fails: the dipole file is not attempted.
    ASSERT_TRUE(QDir().mkpath(file("line4_RX.csv")));
    prompt.paths.push_back(file("line4.csv"));
    EXPECT_EQ(exportPair(), WriteStatus::Failed);
    EXPECT_FALSE(QFile::exists(file("line4_TX.csv")));
    EXPECT_TRUE(prompt.messages.back().contains(QStringLiteral("line4_RX.csv")));

    // The dipole file fails: the receiver file written first stays.
    ASSERT_TRUE(QDir().mkpath(file("line5_TX.csv")));
    prompt.paths.push_back(file("line5.csv"));
    EXPECT_EQ(exportPair(), WriteStatus::Failed);
    EXPECT_EQ(readFile(file("line5_RX.csv")), delimitedText(sheetA, ','));
    EXPECT_TRUE(prompt.messages.back().contains(QStringLiteral("line5_TX.csv")));
}

} // namespace
