// Opening and saving surveys through the main window, good and bad files.
#include "support/GridViewFixture.h"
#include "support/FileDialogDriver.h"
#include "support/WriteFaults.h"

#include "files/KmlWriter.h"
#include "files/SurveyFile.h"
#include "model/Electrode.h"
#include "model/Geodesy.h"
#include "model/GridCell.h"
#include "model/GridGeometry.h"
#include "platform/widgets/ProgressWindow.h"
#include "support/ManyPairs.h"
#include "support/SurveySetUp.h"

#include <QDir>
#include <QProgressBar>
#include <QTimer>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSpinBox>
#include <QUrl>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Not a number: a line offset written as "inf,inf", an expected electrode that is not placed.
const double atInfinity = std::numeric_limits<double>::quiet_NaN();

std::string readRaw(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

bool writeRaw(const QString& path, const std::string& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(content.data(), static_cast<qint64>(content.size())) == static_cast<qint64>(content.size());
}

std::string number(double v)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

QString fileError()
{
    return QString::fromLatin1(surveyFileErrorText);
}

QString errorFile()
{
    return QString::fromLatin1(surveyErrorFileText);
}

// The grid of the positions files below: 20 x 12 nodes, 5 m by 10 m, turned by 30 degrees.
constexpr double csvLatitude = 45.5;
constexpr double csvLongitude = 6.25;
constexpr double csvSpacingX = 5;
constexpr double csvSpacingY = 10;
constexpr double csvOrientation = 30;
const char* const csvGridLine = "45.5,6.25,5,10,30,20,12";

// One electrode line at the zero-based grid offset (gx, gy); gx NaN writes "inf,inf".
struct CsvLine {
    int device;
    const char* name;
    double gx;
    double gy;
    const char* numbers = "1";
};

std::string csvElectrodeLine(const CsvLine& l)
{
    std::string line = std::to_string(l.device) + "," + l.name + ",";
    if (std::isnan(l.gx)) {
        line += "inf,inf";
    } else {
        const GridFrame frame{makeGeoCoords(csvLatitude, csvLongitude), csvOrientation, csvSpacingX, csvSpacingY, 0, 0};
        const GeoCoords p = gridPointToGeoCoords(l.gx, l.gy, frame);
        line += number(p.Latitude()) + "," + number(p.Longitude());
    }
    return line + "," + l.numbers;
}

std::string csvText(const std::vector<CsvLine>& lines, bool electrodeSection = true)
{
    std::string text = std::string("Grid\nlatitude,longitude,xSpacing,ySpacing,orientation,xSize,ySize\n") +
                       csvGridLine + "\n";
    if (electrodeSection) {
        text += "Electrode\nidDevice,electrode,latitude,longitude,surveyNumbers\n";
        for (const CsvLine& l : lines)
            text += csvElectrodeLine(l) + "\n";
    }
    return text;
}

// What the program holds of the open survey, and how it shows it.
struct Snapshot {
    std::string document; // the survey file the survey would make
    Anomaly target;
    std::size_t undo = 0;
    std::size_t redo = 0;
    QString filePath;
    std::vector<bool> commands;
    int tab = 0;
    int cellWidth = 0;
};

class SurveyFilesTest : public GridViewTest {
protected:
    QString makeFolder(const QString& name)
    {
        const QString path = folder.path() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }

    void setGridName(const QString& name)
    {
        dialogChild<QLineEdit>("GridNameEdt")->setText(name);
        dialog->GridNameEdtExit();
    }

    // One receiver with survey number 2, one dipole, a target with fractions shown, zoomed in once,
    // on an origin given to more digits than the dialog shows.
    void buildSurvey(const QString& name = QStringLiteral("Site A"))
    {
        // An origin with more digits than its text shows, as a drop on the map leaves it.
        {
            SurveyGridValues edited = dialog->getValues();
            edited.origin = makeGeoCoords(45.123456789, 3.987654321);
            main->applySurveyGridValues(edited);
        }
        child<QSpinBox>("SpinEdit1")->setValue(2);
        choose(PlacementMode::Kelver);
        dblClick(2, 3);
        choose(PlacementMode::Dipole);
        dblClick(4, 2);
        dblClick(5, 4);
        child<QAction>("ShowTargetAction")->setChecked(true);
        // A box read from a file may hold fractions that the edits cannot take as typed.
        main->session().setTarget(Anomaly(12.6, 3.25, 20.0, 15.5, 7.0, 1.0, 1));
        child<QAction>("ZoomInAction")->trigger();
        setGridName(name);
        ASSERT_FALSE(main->session().history().isEmpty());
    }

    // Saves into `where` with Save as; the survey file's path.
    QString saveAs(const QString& where)
    {
        prompt.paths.push_back(where);
        child<QAction>("Saveas1")->trigger();
        return where + QLatin1Char('/') + QString::fromStdString(main->session().values().parameters.nameText()) +
               QStringLiteral(".tom");
    }

    // A program started afresh, without a grid.
    void freshProgram()
    {
        stop(false);
        start();
        main->resize(1000, 700);
    }

    std::string documentBytes()
    {
        SurveyDocument d;
        d.dialog = main->session().values();
        d.model = main->session().grid();
        d.target = main->session().target();
        d.zoomFactor = main->session().zoomFactor();
        d.zoomIndex = main->session().zoomIndex();
        d.coordinateForm = main->coordinateForm;
        return writeSurveyBytes(d);
    }

    std::vector<bool> commandStates()
    {
        std::vector<bool> states;
        for (QAction* top : child<QMenuBar>("MainMenu1")->actions()) {
            if (QMenu* menu = top->menu()) {
                for (QAction* item : menu->actions()) {
                    states.push_back(item->isEnabled());
                    if (QMenu* sub = item->menu())
                        for (QAction* subItem : sub->actions())
                            states.push_back(subItem->isEnabled());
                }
            }
        }
        for (QAction* button : child<QToolBar>("ToolBar")->actions())
            states.push_back(button->isEnabled());
        states.push_back(!child<QTabWidget>("PageControl1")->isHidden());
        return states;
    }

    Snapshot snapshot()
    {
        Snapshot s;
        s.document = documentBytes();
        s.target = main->session().target();
        s.undo = main->session().history().undoCount();
        s.redo = main->session().history().redoCount();
        s.filePath = child<QLabel>("filePath")->text();
        s.commands = commandStates();
        s.tab = child<QTabWidget>("PageControl1")->currentIndex();
        s.cellWidth = grid()->columnWidthAt(1);
        return s;
    }

    void expectUnchanged(const Snapshot& before)
    {
        const Snapshot now = snapshot();
        EXPECT_TRUE(now.document == before.document) << "the survey changed";
        EXPECT_EQ(now.target, before.target);
        EXPECT_EQ(now.undo, before.undo);
        EXPECT_EQ(now.redo, before.redo);
        EXPECT_EQ(now.filePath, before.filePath);
        EXPECT_EQ(now.commands, before.commands);
        EXPECT_EQ(now.tab, before.tab);
        EXPECT_EQ(now.cellWidth, before.cellWidth);
    }

    // The survey just opened, with an empty history and the grid commands available.
    void expectOpened(const QString& path)
    {
        EXPECT_EQ(child<QLabel>("filePath")->text(), path);
        EXPECT_TRUE(main->session().history().isEmpty());
        EXPECT_FALSE(child<QAction>("UndoButton")->isEnabled());
        EXPECT_FALSE(child<QAction>("RedoButton")->isEnabled());
        EXPECT_TRUE(child<QAction>("SaveGridAction")->isEnabled());
        EXPECT_TRUE(child<QAction>("ZoomInAction")->isEnabled());
        EXPECT_FALSE(child<QTabWidget>("PageControl1")->isHidden());
        EXPECT_EQ(child<QTabWidget>("PageControl1")->currentWidget(), child<QWidget>("CreationTbs"));
        EXPECT_TRUE(main->session().hasGrid());
    }

    void drop(const std::vector<QString>& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls.push_back(QUrl::fromLocalFile(p));
        data.setUrls(urls);
        // Qt hands a drop only to the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main.get(), &event);
    }

    // What a command showed when Cancel was pressed as soon as its progress window showed, with its
    // bar at `pressFrom` at least: the window's step, and how far its bar went after the press. Work
    // that answers Cancel at its next checkpoint moves the bar once at most, and never to its end.
    struct CancelledRun {
        bool pressed = false;
        QString step;
        int movesAfterPress = 0;
        int lastShown = -1;
    };
    CancelledRun cancelOnceShown(const std::function<void()>& command,
                                 int pressFrom = std::numeric_limits<int>::min())
    {
        CancelledRun run;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (run.pressed)
                return;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<QDialog*>(top);
                auto* buttons = window && window->isVisible() ? window->findChild<QDialogButtonBox*>() : nullptr;
                auto* bar = buttons ? window->findChild<QProgressBar*>() : nullptr;
                if (!bar || bar->value() < pressFrom)
                    continue;
                run.step = window->findChild<QLabel*>()->text();
                run.pressed = true;
                run.lastShown = bar->value();
                QObject::connect(bar, &QProgressBar::valueChanged, bar, [&run](int value) {
                    ++run.movesAfterPress;
                    run.lastShown = value;
                });
                buttons->button(QDialogButtonBox::Cancel)->click();
            }
        });
        watch.start(20);
        command();
        watch.stop();
        return run;
    }
    static bool progressWindowShows()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(top) && top->isVisible() && top->findChild<QDialogButtonBox*>())
                return true;
        }
        return false;
    }

    // A survey "Large" saved into `out` and edited since; the survey file's path. Large enough that
    // a save outlasts the progress window's half second: the KML document's grid lines list every
    // node.
    QString savedLargeSurvey(const QString& out)
    {
        open(1200, 1200, 2, 2);
        choose(PlacementMode::Kelver);
        dblClick(2, 3);
        setGridName(QStringLiteral("Large"));
        const QString tom = saveAs(out);
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        dblClick(6, 3);
        return tom;
    }

    void openFromCommandLine(const QString& path)
    {
        // The platform splits an unquoted path at its blanks.
        QStringList arguments{QStringLiteral("kelve-ravazeru")};
        arguments += path.split(QLatin1Char(' '));
        main->openCommandLine(arguments);
    }
};

} // namespace

// --- Saving and opening again ---------------------------------------------------------------------

TEST_F(SurveyFilesTest, SaveWritesTheFolderByteForByteAndReopensTheSameSurvey)
{
    buildSurvey();
    const std::string before = documentBytes();
    const Anomaly target = main->session().target();
    child<QTabWidget>("PageControl1")->setCurrentIndex(2);

    const QString out = makeFolder(QStringLiteral("out"));
    const QString tom = saveAs(out);
    EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    for (const char* extension : {".tom", ".txt", ".kml", ".gpx"})
        EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/Site A") + QLatin1String(extension))) << extension;
    EXPECT_TRUE(readRaw(tom) == before) << "the survey file holds the survey as it was";
    EXPECT_NE(readRaw(out + QStringLiteral("/Site A.gpx")).find("Site A"), std::string::npos);
    EXPECT_EQ(readRaw(out + QStringLiteral("/Site A.kml")).rfind("<?xml", 0), 0u);

    // The program goes on from the saved file.
    expectOpened(tom);
    EXPECT_TRUE(documentBytes() == before) << "model, dialog, target, zoom or coordinate form differ";
    EXPECT_EQ(main->session().target(), target) << "the target box keeps its fractions";
    EXPECT_EQ(child<QLineEdit>("XAnomalyEdit")->text(), "12.6") << "shown as it is held";
    EXPECT_TRUE(child<QCheckBox>("ShowAnomalyCheckBox")->isChecked());
    EXPECT_EQ(main->session().zoomIndex(), 4);
    EXPECT_EQ(grid()->columnWidthAt(1), 48);

    // Save writes into the same folder without asking, the same bytes again.
    child<QAction>("SaveGridAction")->trigger();
    EXPECT_EQ(prompt.dialogs.size(), 1u);
    EXPECT_TRUE(readRaw(tom) == before);
    EXPECT_TRUE(documentBytes() == before);
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(SurveyFilesTest, SaveAsksBeforeReplacingAnotherSurveysFilesOfTheSameGridName)
{
    // Two surveys of one grid name in one folder: "Site A.tom", saved there, and "copy.tom", another
    // survey of the same grid name.
    buildSurvey();
    const QString two = makeFolder(QStringLiteral("two"));
    const QString first = saveAs(two);
    // An edit of the electrodes makes a survey of its own.
    const auto change = [this](const std::function<void(KelverGrid&)>& edit) {
        EXPECT_EQ(main->session().edit(edit), QString());
        ASSERT_TRUE(main->hasUnsavedChanges());
    };
    change([](KelverGrid& grid) { grid.addKelver(5, 3, {2}); });
    const QString elsewhere = saveAs(makeFolder(QStringLiteral("elsewhere")));
    const QString copy = two + QStringLiteral("/copy.tom");
    ASSERT_TRUE(QFile::copy(elsewhere, copy));
    const QString question = QStringLiteral("The folder already holds \"%1\", which is not the file this survey was "
                                            "opened from or saved to. Replace it and the files of the same name beside "
                                            "it?")
                                 .arg(first);

    // Save of the second asks, naming the first one's file: No leaves everything as it was, Yes
    // writes the folder and goes on from it.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "Yes" : "No");
        openFromCommandLine(copy);
        expectOpened(copy);
        change([](KelverGrid& grid) { grid.removeKelver(1); });
        const auto folderBefore = faults::folderImage(two);
        const Snapshot before = snapshot();
        const std::string edited = documentBytes();
        prompt.questions.clear();
        prompt.yesNoAnswers = {replace};
        child<QAction>("SaveGridAction")->trigger();
        ASSERT_EQ(prompt.questions.size(), 1u);
        EXPECT_EQ(prompt.questions.front().toStdString(), question.toStdString());
        if (!replace) {
            expectUnchanged(before);
            EXPECT_TRUE(main->hasUnsavedChanges());
            EXPECT_EQ(faults::changes(folderBefore, faults::folderImage(two)), "");
            continue;
        }
        expectOpened(first);
        EXPECT_TRUE(readRaw(first) == edited);
        EXPECT_TRUE(faults::folderImage(two).at(QStringLiteral("copy.tom")) ==
                    folderBefore.at(QStringLiteral("copy.tom")));
    }

    // Its own files it replaces without a question, as every Save after the first.
    prompt.questions.clear();
    change([](KelverGrid& grid) { grid.addKelver(2, 3, {2}); });
    child<QAction>("SaveGridAction")->trigger();
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_TRUE(readRaw(first) == documentBytes());

    // Save as into a folder holding another survey's file of the name asks too; No writes nothing.
    change([](KelverGrid& grid) { grid.removeKelver(2); });
    const auto elsewhereBefore = faults::folderImage(QFileInfo(elsewhere).path());
    saveAs(QFileInfo(elsewhere).path());
    ASSERT_EQ(prompt.questions.size(), 1u);
    EXPECT_TRUE(prompt.questions.front().contains(QStringLiteral("\"%1\"").arg(elsewhere)));
    EXPECT_EQ(faults::changes(elsewhereBefore, faults::folderImage(QFileInfo(elsewhere).path())), "");
    EXPECT_EQ(child<QLabel>("filePath")->text(), first);
}

// A folder holding another survey's summary, KML or GPX of the grid name, without its survey file:
// Save asks before replacing any of them, naming each, and No leaves the folder as it was.
TEST_F(SurveyFilesTest, SaveAsksBeforeReplacingAnyDocumentOfAnotherSurvey)
{
    buildSurvey();
    struct Case {
        std::vector<const char*> there; // another survey's documents in the folder
        const char* question;            // nullptr: none asked
    };
    const Case cases[] = {
        {{".txt", ".kml", ".gpx"},
         "The folder already holds \"%1/Site A.txt\", \"%1/Site A.kml\" and \"%1/Site A.gpx\", which are not files "
         "of this survey. Replace them?"},
        {{".gpx"}, "The folder already holds \"%1/Site A.gpx\", which is not a file of this survey. Replace it?"},
        {{".txt", ".kml"},
         "The folder already holds \"%1/Site A.txt\" and \"%1/Site A.kml\", which are not files of this survey. "
         "Replace them?"},
        {{}, nullptr},
    };
    int made = 0;
    for (const Case& c : cases) {
        for (const bool replace : {false, true}) {
            const QString sent = makeFolder(QStringLiteral("sent%1").arg(made++));
            SCOPED_TRACE(sent.toStdString() + (replace ? " Yes" : " No"));
            for (const char* extension : c.there)
                ASSERT_TRUE(writeRaw(sent + QStringLiteral("/Site A") + QLatin1String(extension), "theirs"));
            const auto folderBefore = faults::folderImage(sent);
            const QString pathBefore = child<QLabel>("filePath")->text();
            prompt.questions.clear();
            prompt.yesNoAnswers = {replace};
            const QString tom = saveAs(sent);
            if (!c.question) {
                EXPECT_TRUE(prompt.questions.empty());
                expectOpened(tom);
                break;
            }
            ASSERT_EQ(prompt.questions.size(), 1u);
            EXPECT_EQ(prompt.questions.front().toStdString(), QString::fromLatin1(c.question).arg(sent).toStdString());
            if (!replace) {
                EXPECT_EQ(faults::changes(folderBefore, faults::folderImage(sent)), "");
                EXPECT_EQ(child<QLabel>("filePath")->text(), pathBefore);
                continue;
            }
            expectOpened(tom);
            for (const char* extension : {".txt", ".kml", ".gpx"})
                EXPECT_NE(readRaw(sent + QStringLiteral("/Site A") + QLatin1String(extension)), "theirs") << extension;
            // Now the survey's own: the next Save replaces them without a question.
            prompt.questions.clear();
            child<QAction>("SaveGridAction")->trigger();
            EXPECT_TRUE(prompt.questions.empty());
        }
    }
    EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
}

TEST_F(SurveyFilesTest, ASavedSurveyComesBackAfterARestartByEveryWayIn)
{
    enum class Way { CommandLine, Drop, OpenDialog };
    const std::pair<Way, const char*> ways[] = {
        {Way::CommandLine, "command line"}, {Way::Drop, "dropped file"}, {Way::OpenDialog, "open dialog"}};
    for (const auto& [way, name] : ways) {
        SCOPED_TRACE(name);
        open();
        prompt.messages.clear();
        prompt.dialogs.clear();
        child<QAction>("LatLongDMSAction")->trigger();
        buildSurvey(QStringLiteral("Site B"));
        // A blank in the folder's name: the command line gets the path in pieces.
        const QString tom = saveAs(makeFolder(QStringLiteral("saved survey/") + QLatin1String(name)));
        std::string saved = documentBytes();
        ASSERT_EQ(saved.back(), 1);
        // The coordinate form in force stays whatever the file holds.
        saved.back() = 0;
        const Anomaly target = main->session().target();

        freshProgram();
        ASSERT_FALSE(main->session().hasGrid());
        switch (way) {
        case Way::CommandLine:
            openFromCommandLine(tom);
            break;
        case Way::Drop: {
            // Only the first file of a drop counts.
            const QString other = folder.path() + QStringLiteral("/other.csv");
            ASSERT_TRUE(writeRaw(other, csvText({})));
            drop({tom, other});
            break;
        }
        case Way::OpenDialog:
            prompt.paths.push_back(tom);
            child<QAction>("LoadgridAction")->trigger();
            ASSERT_FALSE(prompt.dialogs.empty());
            EXPECT_EQ(prompt.dialogs.back(),
                      "Open Grid | All accepted files (*.tom *.kml *.csv);;Kelve Ravazeru file (*.tom);;Google Earth "
                      "file (*.kml);;Comma Separated Values (*.csv)");
            break;
        }
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        expectOpened(tom);
        EXPECT_EQ(main->coordinateForm, CoordinateFormat::LatLongDecimal);
        EXPECT_TRUE(documentBytes() == saved);
        EXPECT_EQ(main->session().values().origin.Latitude(), 45.123456789);
        EXPECT_EQ(main->session().target(), target);
        EXPECT_EQ(grid()->columnWidthAt(1), 48) << "the cells take the stored zoom step";
        EXPECT_EQ(grid()->colCount(), 7);
        EXPECT_EQ(dialogChild<QLineEdit>("GridNameEdt")->text(), "Site B");
    }
}

// File dialogs open beside the open survey, or where a dialog was last confirmed, not in the
// program's working folder.
TEST_F(SurveyFilesTest, FileDialogsOpenInTheSurveysFolderOrTheLastOneUsed)
{
    buildSurvey();
    const QString site = makeFolder(QStringLiteral("site"));
    const QString tom = saveAs(site);
    expectOpened(tom);

    // A survey opened without a dialog moves the dialogs too.
    freshProgram();
    openFromCommandLine(tom);
    expectOpened(tom);
    child<QAction>("Saveas1")->trigger();
    ASSERT_FALSE(prompt.dialogFolders.empty());
    EXPECT_EQ(prompt.dialogFolders.back(), site);

    // The program's own dialogs.
    RealDialogs dialogs(prompt, main.get());
    openFromCommandLine(tom);
    const QString other = makeFolder(QStringLiteral("other"));
    auto directoryOf = [&](QAction* command, std::function<void(QFileDialog&)> then) {
        QString shown;
        bool answered = false;
        answerNextFileDialog(
            [&](QFileDialog& d) {
                shown = d.directory().absolutePath();
                then(d);
            },
            &answered);
        command->trigger();
        EXPECT_TRUE(answered);
        return shown;
    };
    auto cancel = [](QFileDialog& d) { d.reject(); };
    EXPECT_EQ(directoryOf(child<QAction>("LoadgridAction"), cancel), site);
    EXPECT_EQ(directoryOf(child<QAction>("Exportpositions1"),
                          [&](QFileDialog& d) {
                              d.setDirectory(other);
                              typeFileName(d, QStringLiteral("positions"));
                              confirmFileDialog(d);
                          }),
              site);
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/positions.txt")));
    EXPECT_EQ(directoryOf(child<QAction>("LoadgridAction"), cancel), other);
    EXPECT_EQ(directoryOf(child<QAction>("Importpositionsfromkml1"), cancel), other);
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(SurveyFilesTest, ADroppedFileKeepsItsWholeLongPath)
{
    buildSurvey();
    QString deep = QStringLiteral("d");
    for (int i = 0; i < 6; ++i)
        deep += QLatin1Char('/') + QString(50, QLatin1Char('a' + i));
    const QString tom = saveAs(makeFolder(deep));
    ASSERT_GT(tom.size(), 300);
    ASSERT_TRUE(QFileInfo::exists(tom));
    const std::string saved = documentBytes();

    freshProgram();
    drop({tom});
    EXPECT_TRUE(prompt.messages.empty());
    expectOpened(tom);
    EXPECT_TRUE(documentBytes() == saved);
}

TEST_F(SurveyFilesTest, WithoutArgumentsNothingOpens)
{
    freshProgram();
    main->openCommandLine({QStringLiteral("kelve-ravazeru")});
    EXPECT_FALSE(main->session().hasGrid());
    EXPECT_FALSE(child<QAction>("SaveGridAction")->isEnabled());
    EXPECT_TRUE(child<QTabWidget>("PageControl1")->isHidden());
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_TRUE(prompt.dialogs.empty());
}

TEST_F(SurveyFilesTest, LoadCancelledChangesNothing)
{
    buildSurvey();
    const Snapshot before = snapshot();
    child<QAction>("LoadgridAction")->trigger();
    EXPECT_EQ(prompt.dialogs.size(), 1u);
    EXPECT_TRUE(prompt.messages.empty());
    expectUnchanged(before);
}

// --- Files that cannot be opened --------------------------------------------------------------------

TEST_F(SurveyFilesTest, AFileThatCannotBeOpenedLeavesTheSurveyAsItWas)
{
    buildSurvey();
    const QString saved = saveAs(makeFolder(QStringLiteral("good")));
    const std::string good = readRaw(saved);
    ASSERT_GT(good.size(), surveyHeaderSize + 100);
    // One more edit, so that the history has something to lose.
    choose(PlacementMode::Kelver);
    dblClick(5, 3);
    ASSERT_FALSE(main->session().history().isEmpty());
    const Snapshot before = snapshot();

    auto withWord = [&](std::size_t offset, std::int32_t word) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((word >> (8 * i)) & 0xFF);
        return bytes;
    };
    struct Case {
        const char* what;
        const char* name;
        std::optional<std::string> content; // none: no such file
        QString message;
        bool chosenInDialog = false;
    };
    const std::string latitude95 = "Electrode\nh\n" + std::string("1,p1,95,6.25,1\n");
    // A small file with more measure points than the program goes through.
    const std::string tooManyPoints = [] {
        SurveyDocument d;
        d.model = surveyOfManyPairs(5001, 5000);
        d.dialog.setFrame(d.model.frame());
        d.dialog.parameters.recordFrame(d.model.frame());
        return writeSurveyBytes(d);
    }();
    const Case cases[] = {
        {"wrong marker", "marker.tom", withWord(0, 2), errorFile()},
        {"unknown format word", "format.tom", withWord(4, 0), errorFile()},
        {"only the marker", "short.tom", good.substr(0, 4), errorFile()},
        {"truncated in the model", "truncated.tom", good.substr(0, good.size() / 2), fileError()},
        {"truncated before the last byte", "last.tom", good.substr(0, good.size() - 1), fileError()},
        {"node count damaged", "size.tom", withWord(36, 0), fileError()},
        {"a receiver count no file can hold", "count.tom", withWord(surveyHeaderSize + 98, 0x7FFFFFFF), fileError()},
        {"missing, on the command line", "missing.tom", std::nullopt, errorFile()},
        {"missing, chosen in the dialog", "missing.tom", std::nullopt, errorFile(), true},
        {"a survey file named in capitals as CSV", "positions.CSV", csvText({}), errorFile()},
        {"CSV without a grid section", "nogrid.csv", std::string("Electrode\nh\n1,p1,45.5,6.25\n"), errorFile()},
        {"CSV with a zero spacing", "zero.csv", std::string("Grid\nh\n45.5,6.25,0,10,30,20,12\n"), errorFile()},
        {"CSV electrode beyond the pole", "lat95.csv", csvText({}) + latitude95, fileError()},
        {"CSV electrode at infinite latitude alone", "latinf.csv",
         csvText({}) + "Electrode\nh\n1,p1,inf,6.25,1\n", fileError()},
        {"missing CSV", "missing.csv", std::nullopt, errorFile()},
        {"more measure points than the program shows", "many.tom", tooManyPoints, fileError()},
    };
    const QString bad = makeFolder(QStringLiteral("bad"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompt.messages.clear();
        prompt.details.clear();
        const QString path = bad + QLatin1Char('/') + QLatin1String(c.name);
        if (c.content) {
            ASSERT_TRUE(writeRaw(path, *c.content));
        }
        if (c.chosenInDialog) {
            prompt.paths.push_back(path);
            child<QAction>("LoadgridAction")->trigger();
        } else {
            openFromCommandLine(path);
        }
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages.front(), c.message);
        // The box gives the reason the log has.
        ASSERT_EQ(prompt.details.size(), 1u);
        EXPECT_FALSE(prompt.details.front().isEmpty());
        expectUnchanged(before);
    }
}

TEST_F(SurveyFilesTest, ABadFileLeavesAProgramWithoutAGridWithoutOne)
{
    freshProgram();
    const QString path = folder.path() + QStringLiteral("/broken.tom");
    ASSERT_TRUE(writeRaw(path, std::string("\x01\x00\x00\x00\x11\x00\x00\x10", 8) + "short"));
    openFromCommandLine(path);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages.front(), fileError());
    EXPECT_FALSE(main->session().hasGrid());
    EXPECT_FALSE(child<QAction>("SaveGridAction")->isEnabled());
    EXPECT_TRUE(child<QTabWidget>("PageControl1")->isHidden());
    EXPECT_TRUE(child<QLabel>("filePath")->text().isEmpty());
}

TEST_F(SurveyFilesTest, TheExtensionAloneChoosesTheReader)
{
    buildSurvey();
    const std::string survey = readRaw(saveAs(makeFolder(QStringLiteral("src"))));
    const std::string positions = csvText({{1, "p1", 0, 0}, {1, "p2", 1, 0}, {1, "p3", 2, 0}});
    struct Case {
        const char* name;
        const std::string& content;
        bool asSurvey; // otherwise the positions import
    };
    const Case cases[] = {
        {"plain", survey, true},
        {"folder.d/plain", survey, true},
        {"capitals.KML", survey, true},
        {"capitals.TOM", survey, true},
        {"two.tom.csv", positions, false},
        {"lower.csv", positions, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.messages.clear();
        const QString path = folder.path() + QStringLiteral("/ext/") + QLatin1String(c.name);
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(writeRaw(path, c.content));
        openFromCommandLine(path);
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        expectOpened(path);
        EXPECT_EQ(main->session().grid().getSizeX(), c.asSurvey ? 7 : 21);
    }
}

// --- Saving that cannot complete ------------------------------------------------------------------

TEST_F(SurveyFilesTest, SaveRefusesAGridNameThatIsNoFileName)
{
    buildSurvey();
    const QString out = makeFolder(QStringLiteral("out"));
    for (const char* name : {"", "a/b", "..", "../up", "tab\there"}) {
        SCOPED_TRACE(name);
        // The dialog refuses such a name; a survey file or KML document may still carry one.
        main->session().setGridName(name);
        const Snapshot before = snapshot();
        prompt.messages.clear();
        prompt.dialogs.clear();
        prompt.paths.push_back(out);
        child<QAction>("Saveas1")->trigger();
        prompt.paths.clear();
        ASSERT_EQ(prompt.messages.size(), 1u);
        const QString why = fileComponentProblem(name);
        ASSERT_FALSE(why.isEmpty());
        EXPECT_TRUE(prompt.messages.front().contains(why)) << prompt.messages.front().toStdString();
        EXPECT_TRUE(prompt.dialogs.empty()) << "no folder is asked for";
        EXPECT_TRUE(QDir(out).isEmpty());
        expectUnchanged(before);
    }
}

TEST_F(SurveyFilesTest, ASaveThatCannotWriteNamesTheFileAndDoesNotReopen)
{
    buildSurvey();
    // A folder nobody may write into; root writes anywhere but into /proc.
    QString readOnly = makeFolder(QStringLiteral("locked"));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        QFile probe(readOnly + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            readOnly = QStringLiteral("/proc");
        }
    }
    const Snapshot before = snapshot();
    saveAs(readOnly);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages.front().contains(readOnly + QStringLiteral("/Site A.tom")))
        << prompt.messages.front().toStdString();
    expectUnchanged(before);
    EXPECT_FALSE(QFileInfo::exists(readOnly + QStringLiteral("/Site A.tom")));
    QFile::setPermissions(folder.path() + QStringLiteral("/locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A companion that cannot be replaced: the save stops before any file of the folder is.
    prompt.messages.clear();
    const QString out = makeFolder(QStringLiteral("out"));
    QDir().mkpath(out + QStringLiteral("/Site A.kml"));
    const std::size_t undo = main->session().history().undoCount();
    const QString tom = saveAs(out);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages.front().contains(QStringLiteral("Site A.kml")))
        << prompt.messages.front().toStdString();
    EXPECT_FALSE(QFileInfo::exists(tom));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/Site A.txt")));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/Site A.gpx")));
    EXPECT_EQ(QDir(out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("Site A.kml")})
        << "no temporary file is left";
    EXPECT_EQ(child<QLabel>("filePath")->text(), before.filePath);
    EXPECT_EQ(main->session().history().undoCount(), undo) << "not reopened";
    EXPECT_TRUE(documentBytes() == before.document);
}

TEST_F(SurveyFilesTest, AFullDiskKeepsEveryFileOfTheFolderAndNamesTheReason)
{
    buildSurvey();
    const QString out = makeFolder(QStringLiteral("limited"));
    const QString tom = saveAs(out);
    ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    // One receiver more: every one of the four files would change.
    choose(PlacementMode::Kelver);
    dblClick(5, 3);
    ASSERT_EQ(main->session().grid().getKelverCount(), 2);
    const std::size_t undo = main->session().history().undoCount();
    const auto saved = faults::folderImage(out);
    const QStringList order{QStringLiteral("Site A.tom"), QStringLiteral("Site A.txt"), QStringLiteral("Site A.kml"),
                            QStringLiteral("Site A.gpx")};

    // No file fits: the survey file fails first and nothing of the folder changes.
    {
        const faults::FileSizeLimit limit(64);
        child<QAction>("SaveGridAction")->trigger();
        // The log's own writes fail meanwhile.
        main->flushLogQueue();
    }
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages.front().contains(tom)) << prompt.messages.front().toStdString();
    EXPECT_TRUE(prompt.messages.front().contains(faults::tooLarge)) << prompt.messages.front().toStdString();
    EXPECT_EQ(faults::changes(saved, faults::folderImage(out)), "");
    EXPECT_EQ(main->session().history().undoCount(), undo) << "not reopened";

    // Room for the survey file only: the first companion that does not fit ends the save, and no
    // file of the folder is replaced, the survey file included.
    prompt.messages.clear();
    {
        const faults::FileSizeLimit limit(static_cast<rlim_t>(documentBytes().size()));
        child<QAction>("SaveGridAction")->trigger();
    }
    ASSERT_EQ(prompt.messages.size(), 1u);
    const QString message = prompt.messages.front();
    qsizetype failed = -1;
    for (qsizetype i = 0; i < order.size(); ++i)
        if (message.contains(out + QLatin1Char('/') + order[i]))
            failed = i;
    ASSERT_GT(failed, 0) << message.toStdString();
    EXPECT_TRUE(message.contains(faults::tooLarge)) << message.toStdString();
    // Nothing changed and no temporary file is left.
    EXPECT_EQ(faults::changes(saved, faults::folderImage(out)), "");

    // A disk that is full: refused with the sizes before any file is touched.
    prompt.messages.clear();
    const QString disk = folder.path() + QStringLiteral("/disk");
    const faults::SmallDisk small(disk);
    if (!small.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here: " << small.whyNot().toStdString();
    saveAs(disk);
    ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    dblClick(1, 4);
    ASSERT_EQ(main->session().grid().getKelverCount(), 3);
    const auto full = faults::folderImage(disk);
    ASSERT_TRUE(small.fill());
    child<QAction>("SaveGridAction")->trigger();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages.front().startsWith(QStringLiteral("The survey cannot be saved: its files need about ")))
        << prompt.messages.front().toStdString();
    EXPECT_TRUE(prompt.messages.front().contains(QStringLiteral("and the disk of \"%1\" has ").arg(disk)))
        << prompt.messages.front().toStdString();
    EXPECT_EQ(faults::changes(full, faults::folderImage(disk, faults::SmallDisk::fillerName())), "");
}

// A survey of more measure points than the views once showed is saved whole and opens again.
TEST_F(SurveyFilesTest, ASurveyPastTheOldLimitIsSavedWithItsSummaryAndOpensAgain)
{
    open(1000, 400, 2, 2);
    setGridName(QStringLiteral("Many"));
    EXPECT_TRUE(
        main->session().edit([](KelverGrid& grid) { grid.assignKeepingDrawer(surveyOfManyPairs(501, 500)); }).isEmpty());
    const QString out = makeFolder(QStringLiteral("many"));
    const QString tom = saveAs(out);
    EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    for (const char* extension : {".tom", ".txt", ".kml", ".gpx"})
        EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/Many") + QLatin1String(extension))) << extension;
    // The summary lists every measure point: a header row, two per pair, a blank row and an empty line,
    // then the two holder sheets.
    QFile summary(out + QStringLiteral("/Many.txt"));
    ASSERT_TRUE(summary.open(QIODevice::ReadOnly));
    const qsizetype lines = summary.readAll().count("\r\n");
    EXPECT_EQ(lines, (2 * 501 * 500 + 2 + 1) + (3 * 501 + 2 + 1) + (2 * 500 + 2 + 1));
    // The save went on from the file it wrote, opened again.
    EXPECT_EQ(child<QLabel>("filePath")->text(), tom);
    EXPECT_TRUE(main->session().history().isEmpty());
    EXPECT_EQ(main->session().grid().getKelverCount(), 501);
    EXPECT_EQ(main->session().grid().getDipoleCount(), 500);
    EXPECT_FALSE(main->hasUnsavedChanges());
}

TEST_F(SurveyFilesTest, ALongSaveShowsItsStepAndCancelLeavesTheFolderAsItWas)
{
    const QString out = makeFolder(QStringLiteral("large"));
    const QString tom = savedLargeSurvey(out);
    const auto saved = faults::folderImage(out);
    const std::size_t undo = main->session().history().undoCount();

    // Cancel is pressed as soon as the window shows.
    const CancelledRun run = cancelOnceShown([this] { child<QAction>("SaveGridAction")->trigger(); });

    ASSERT_TRUE(run.pressed) << "the progress window showed";
    EXPECT_TRUE(run.step.startsWith(QStringLiteral("Writing the "))) << run.step.toStdString();
    EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    EXPECT_EQ(faults::changes(saved, faults::folderImage(out)), "");
    EXPECT_EQ(child<QLabel>("filePath")->text(), tom);
    EXPECT_EQ(main->session().history().undoCount(), undo) << "the survey stays as it was, unsaved";
    EXPECT_TRUE(main->hasUnsavedChanges());
    EXPECT_FALSE(progressWindowShows()) << "the progress window went";
}

TEST_F(SurveyFilesTest, AFileTakenDuringTheSaveLeavesEveryOldFileAndIsNamed)
{
    const QString out = makeFolder(QStringLiteral("taken"));
    const QString tom = savedLargeSurvey(out);
    const QString kml = out + QStringLiteral("/Large.kml");
    auto saved = faults::folderImage(out);
    saved.erase(QStringLiteral("Large.kml"));
    const std::size_t undo = main->session().history().undoCount();

    // Another process puts a directory at the KML document's place while the save writes.
    bool taken = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!taken && progressWindowShows())
            taken = QFile::remove(kml) && QDir().mkpath(kml);
    });
    watch.start(20);
    child<QAction>("SaveGridAction")->trigger();
    watch.stop();

    ASSERT_TRUE(taken) << "the progress window showed";
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages.front().contains(kml)) << prompt.messages.front().toStdString();
    EXPECT_TRUE(prompt.messages.front().contains(QStringLiteral("Is a directory")))
        << prompt.messages.front().toStdString();
    // The survey file and the summary, renamed before the KML document failed, are back as they were.
    EXPECT_EQ(faults::changes(saved, faults::folderImage(out)), "");
    EXPECT_EQ(child<QLabel>("filePath")->text(), tom);
    EXPECT_EQ(main->session().history().undoCount(), undo) << "not reopened";
    EXPECT_TRUE(main->hasUnsavedChanges());
}

// --- Positions CSV import -------------------------------------------------------------------------

TEST_F(SurveyFilesTest, PositionsCsvPlacesEveryLineOnTheFilesGrid)
{
    // One electrode expected afterwards; x NaN: the holder exists, the electrode is not placed.
    struct Placed {
        bool dipole;
        int id;
        int electrode; // 0..2 P1..P3, 0..1 CA, CB
        double x;
        double y;
        bool exact = false;
    };
    struct Case {
        const char* what;
        std::vector<CsvLine> lines;
        std::vector<int> kelverIds; // in the model's order
        std::vector<int> dipoleIds;
        std::vector<Placed> placed;
        std::set<int> firstKelverNumbers = {};
        // The note on the lines that placed nothing; nullptr: none.
        const char* leftOut = nullptr;
    };
    const double inf = atInfinity;
    const double remoteX = electrodeInfinity / csvSpacingX + 1;
    const double remoteY = electrodeInfinity / csvSpacingY + 1;
    const Case cases[] = {
        {"the origin is node (1, 1), whole spacings are whole nodes",
         {{1, "p1", 0, 0}, {1, "p2", 2, 3}, {1, "p3", 1, 0}},
         {1},
         {},
         {{false, 1, 0, 1, 1}, {false, 1, 1, 3, 4}, {false, 1, 2, 2, 1}}},
        {"fractions are kept and round to their cell",
         {{1, "p1", 0.6, 0}, {1, "p2", 0.6, 1.2}, {1, "p3", 3, 0}},
         {1},
         {},
         {{false, 1, 0, 1.6, 1}, {false, 1, 1, 1.6, 2.2}, {false, 1, 2, 4, 1}}},
        {"a cb at infinity is a remote position without a cell",
         {{2, "ca", 1, 1}, {2, "cb", inf, inf}},
         {},
         {2},
         {{true, 2, 0, 2, 2}, {true, 2, 1, remoteX, remoteY, true}}},
        {"one device makes a receiver and a dipole, whatever the line order",
         {{3, "cb", 5, 5}, {3, "p3", 2, 0}, {3, "ca", 4, 4}, {3, "p1", 0, 0}, {3, "p2", 1, 0}},
         {3},
         {3},
         {{false, 3, 0, 1, 1}, {false, 3, 1, 2, 1}, {false, 3, 2, 3, 1}, {true, 3, 0, 5, 5}, {true, 3, 1, 6, 6}}},
        {"devices in ascending order; a receiver keeps its p1's survey numbers",
         {{9, "p1", 5, 5, "4"}, {4, "p1", 0, 0, "2,5"}, {4, "p2", 1, 0, "7"}, {4, "p3", 2, 0, "8"}},
         {4, 9},
         {},
         {{false, 4, 0, 1, 1}, {false, 4, 1, 2, 1}, {false, 4, 2, 3, 1}, {false, 9, 0, 6, 6}},
         {2, 5}},
        {"a line at infinity other than cb leaves its receiver or dipole out whole",
         {{5, "p1", inf, inf}, {5, "p2", 1, 1}, {5, "p3", 2, 1}, {6, "ca", inf, inf}, {6, "cb", inf, inf}},
         {},
         {},
         {},
         {},
         "5 electrodes of the file could not be placed on the grid: lines 6, 7, 8, 9 and 10. A receiver or current "
         "dipole is placed whole or not at all."},
        {"electrodes beyond the grid are left out; a cb there has no cell",
         {{7, "p1", 25, 0}, {8, "ca", 1, 1}, {8, "cb", 30, 1}},
         {},
         {8},
         {{true, 8, 0, 2, 2}, {true, 8, 1, 31, 2}},
         {},
         "1 electrode of the file could not be placed on the grid: line 6. A receiver or current dipole is placed "
         "whole or not at all."},
        {"a ca beyond the grid takes its cb with it",
         {{8, "ca", 30, 1}, {8, "cb", 1, 1}},
         {},
         {},
         {},
         {},
         "2 electrodes of the file could not be placed on the grid: lines 6 and 7. A receiver or current dipole is "
         "placed whole or not at all."},
        {"a grid without electrodes", {}, {}, {}, {}},
    };
    const QString csvFolder = makeFolder(QStringLiteral("csv"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each import replaces a survey that has a receiver and a history.
        open();
        choose(PlacementMode::Kelver);
        dblClick(2, 3);
        prompt.messages.clear();
        const Anomaly target = main->session().target();
        const QString path = csvFolder + QStringLiteral("/positions %1.csv").arg(++n);
        ASSERT_TRUE(writeRaw(path, csvText(c.lines, !c.lines.empty())));

        openFromCommandLine(path);
        if (c.leftOut) {
            ASSERT_EQ(prompt.messages.size(), 1u);
            EXPECT_EQ(prompt.messages.front().toStdString(), c.leftOut);
        } else {
            EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        }
        expectOpened(path);
        const KelverGrid& m = main->session().grid();
        EXPECT_EQ(m.getSizeX(), 21);
        EXPECT_EQ(m.getSizeY(), 13);
        EXPECT_EQ(m.getSpacingX(), csvSpacingX);
        EXPECT_EQ(m.getSpacingY(), csvSpacingY);
        EXPECT_EQ(m.getAzimuth(), csvOrientation);
        EXPECT_NEAR(m.getOrigin().Latitude(), csvLatitude, 1e-6);
        EXPECT_EQ(main->session().values().sizeX, 20u);
        EXPECT_EQ(main->session().values().sizeY, 12u);
        EXPECT_EQ(dialogChild<QLineEdit>("GridNameEdt")->text(), "Position");
        EXPECT_EQ(main->session().target(), target);

        std::vector<int> kelverIds;
        std::vector<int> dipoleIds;
        for (const Kelver& k : m.getKelvers())
            kelverIds.push_back(k.getId());
        for (const CurrentDipole& d : m.getDipoles())
            dipoleIds.push_back(d.getId());
        EXPECT_EQ(kelverIds, c.kelverIds);
        EXPECT_EQ(dipoleIds, c.dipoleIds);
        if (!c.firstKelverNumbers.empty()) {
            EXPECT_EQ(m.getKelvers().front().getSurveyNumbers(), c.firstKelverNumbers);
        }

        int cells = 0;
        for (const Placed& p : c.placed) {
            SCOPED_TRACE(testing::Message() << (p.dipole ? "dipole " : "receiver ") << p.id << " electrode "
                                            << p.electrode);
            const Electrode e = p.dipole ? m.getDipoleById(p.id).getElectrode(p.electrode)
                                         : m.getKelverById(p.id).getElectrode(p.electrode);
            if (std::isnan(p.x)) {
                EXPECT_FALSE(e.isPlaced());
                continue;
            }
            ASSERT_TRUE(e.isPlaced());
            if (p.exact) {
                EXPECT_EQ(e.getX(), p.x);
                EXPECT_EQ(e.getY(), p.y);
            } else {
                EXPECT_NEAR(e.getX(), p.x, 0.05);
                EXPECT_NEAR(e.getY(), p.y, 0.05);
            }
            const int col = static_cast<int>(roundToNearest(p.x));
            const int row = static_cast<int>(roundToNearest(p.y));
            if (col >= m.getSizeX() || row >= m.getSizeY())
                continue;
            ++cells;
            const ElectrodeType type = p.dipole ? static_cast<ElectrodeType>(4 + p.electrode)
                                                : static_cast<ElectrodeType>(1 + p.electrode);
            const std::vector<CellEntry> entries = m.getCellEntries(col, row);
            EXPECT_NE(std::find(entries.begin(), entries.end(), CellEntry{p.id, type}), entries.end())
                << "cell " << col << ", " << row;
        }
        EXPECT_EQ(nonEmptyCells(), cells) << "no cell holds anything else";
    }
}

// Nothing a positions file holds is lost without a word: the lines that could not be read, and the
// electrodes that found no place on the file's grid, are named by their lines.
TEST_F(SurveyFilesTest, PositionsCsvNamesTheLinesThatGaveNothing)
{
    // Lines 1 to 5 are the two sections' heads; the electrodes begin at line 6.
    const std::string receiver1 = csvElectrodeLine({1, "p1", 0, 0}) + "\n" + csvElectrodeLine({1, "p2", 1, 0}) +
                                  "\n" + csvElectrodeLine({1, "p3", 2, 0}) + "\n";
    const std::string farP1 = csvElectrodeLine({7, "p1", 25, 0}) + "\n";
    const std::string nearP2 = csvElectrodeLine({7, "p2", 3, 3}) + "\n";
    // Its cell holds receiver 1's P2 already.
    const std::string onReceiver1 = csvElectrodeLine({9, "p1", 1, 0}) + "\n";
    std::string manyBad;
    for (int i = 0; i < 12; ++i)
        manyBad += "5,p1,45.5\n";
    struct Case {
        const char* what;
        std::string electrodes;
        QString message;
    };
    const Case cases[] = {
        {"a bad number and too few fields", receiver1 + "2,p1,abc,6.25\n3,p1,45.5\n",
         QStringLiteral("2 lines of the file could not be read: lines 9 and 10.")},
        {"a P1 off the grid takes its receiver's P2 with it", receiver1 + farP1 + nearP2,
         QStringLiteral("2 electrodes of the file could not be placed on the grid: lines 9 and 10. A receiver or "
                        "current dipole is placed whole or not at all.")},
        {"a cell taken, a line unread and a blank line", receiver1 + "\n" + onReceiver1 + "x\n",
         QStringLiteral("1 line of the file could not be read: line 11. 1 electrode of the file could not be placed on "
                        "the grid: line 10. A receiver or current dipole is placed whole or not at all.")},
        {"more than ten", manyBad,
         QStringLiteral("12 lines of the file could not be read: lines 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 and 2 more.")},
    };
    const QString csvFolder = makeFolder(QStringLiteral("csv notes"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompt.messages.clear();
        const QString path = csvFolder + QStringLiteral("/positions %1.csv").arg(++n);
        ASSERT_TRUE(writeRaw(path, csvText({}) + c.electrodes));
        openFromCommandLine(path);
        expectOpened(path);
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages.front().toStdString(), c.message.toStdString());
        EXPECT_FALSE(model().getKelverById(7).electrode(1).isPlaced()) << "no receiver stands without its P1";
    }

    // A section line as a spreadsheet pads it opens its section; with none, the lines after the grid
    // are said not to have been read (the grid takes lines 1 to 3).
    struct Marker {
        const char* line;
        bool placed;
        QString message;
    };
    const Marker markers[] = {
        {"Electrode,,,,,,", true, QString()},
        {" Electrode ", true, QString()},
        {"Electrodes", false,
         QStringLiteral("5 lines of the file after the grid were not read, as no \"Electrode\" line comes before them: "
                        "lines 4, 5, 6, 7 and 8.")},
    };
    for (const Marker& m : markers) {
        SCOPED_TRACE(m.line);
        prompt.messages.clear();
        const QString path = csvFolder + QStringLiteral("/positions %1.csv").arg(++n);
        ASSERT_TRUE(writeRaw(path, csvText({}, false) + m.line + "\nheader\n" + receiver1));
        openFromCommandLine(path);
        expectOpened(path);
        EXPECT_EQ(model().getKelverCount(), m.placed ? 1 : 0);
        if (m.message.isEmpty())
            EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        else
            EXPECT_EQ(prompt.messages, std::vector<QString>{m.message});
    }
}

// A survey opened shows its own target and next ids, whatever placement mode is chosen: a positions
// CSV has no target, so the new survey has none.
TEST_F(SurveyFilesTest, AnOpenedSurveyShowsItsOwnTargetAndNextIds)
{
    const QString out = makeFolder(QStringLiteral("opened"));
    const QString csv = out + QStringLiteral("/positions.csv");
    ASSERT_TRUE(writeRaw(csv, csvText({{4, "p1", 0, 0}, {4, "p2", 1, 0}, {4, "p3", 2, 0}, {9, "p1", 5, 5}})));
    // A survey file of five receivers with a target of its own.
    const QString tom = out + QStringLiteral("/five.tom");
    {
        SurveyDocument d;
        d.model.createGrid({makeGeoCoords(45.1, 3.9), 0, 50, 50, 8, 6});
        for (const auto& [x, y] : {std::pair{1, 3}, {3, 3}, {5, 3}, {1, 5}, {3, 5}})
            ASSERT_TRUE(d.model.addKelver(x, y, {1}));
        d.dialog.setFrame(d.model.frame());
        d.dialog.parameters.sizeX = 8;
        d.dialog.parameters.sizeY = 6;
        d.dialog.parameters.spacingX = 50;
        d.dialog.parameters.spacingY = 50;
        d.dialog.parameters.origin = d.model.frame().origin;
        d.target = Anomaly(5, 6, 10, 11, 3, 1, 1);
        ASSERT_TRUE(writeRaw(tom, writeSurveyBytes(d)));
    }
    struct Case {
        const char* what;
        QString path;
        Anomaly target;
        std::vector<QString> fields; // X, Y, Top, Width, Height, Depth
        QString nextKelver;
    };
    const Case cases[] = {
        {"positions CSV", csv, Anomaly(), {"0", "0", "0", "0", "0", "0"}, QStringLiteral("10")},
        {"survey file", tom, Anomaly(5, 6, 10, 11, 3, 1, 1), {"5", "6", "1", "10", "11", "3"}, QStringLiteral("6")},
    };
    const char* const targetEdits[] = {"XAnomalyEdit",     "YAnomalyEdit",      "TopAnomalyEdit",
                                       "WidthAnomalyEdit", "HeightAnomalyEdit", "DepthAnomalyEdit"};
    for (const PlacementMode mode : {PlacementMode::Kelver, PlacementMode::Pole, PlacementMode::Dipole}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", mode " << static_cast<int>(mode));
            open();
            choose(PlacementMode::Kelver);
            dblClick(2, 3);
            dblClick(4, 3);
            ASSERT_EQ(child<QLineEdit>("NextKelverIdKelverInputEdit")->text(), QStringLiteral("3"));
            const char* typed[] = {"20", "10", "2", "40", "30", "10"};
            for (int i = 0; i < 6; ++i)
                child<QLineEdit>(targetEdits[i])->setText(QString::fromLatin1(typed[i]));
            child<QAction>("ShowTargetAction")->setChecked(true);
            choose(mode);
            prompt.messages.clear();

            openFromCommandLine(c.path);
            expectOpened(c.path);
            EXPECT_EQ(main->session().target(), c.target);
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(child<QLineEdit>(targetEdits[i])->text(), c.fields[static_cast<std::size_t>(i)]) << targetEdits[i];
            EXPECT_EQ(child<QCheckBox>("ShowAnomalyCheckBox")->isChecked(), c.target.getShow() != 0);
            EXPECT_EQ(child<QLineEdit>("NextKelverIdKelverInputEdit")->text(), c.nextKelver);
        }
    }
}

// A positions file refused for a line of too many survey numbers names the file and the line.
TEST_F(SurveyFilesTest, TooManySurveyNumbersNameTheFileAndTheLine)
{
    std::string numbers = "1";
    for (int i = 2; i <= static_cast<int>(maxSurveyNumbers) + 1; ++i) {
        numbers.push_back(',');
        numbers += std::to_string(i);
    }
    const QString path = makeFolder(QStringLiteral("numbers")) + QStringLiteral("/many numbers.csv");
    ASSERT_TRUE(writeRaw(path, csvText({{3, "p1", 0, 0, numbers.c_str()}})));
    open();
    const Snapshot before = snapshot();
    openFromCommandLine(path);
    ASSERT_EQ(prompt.details.size(), 1u);
    EXPECT_EQ(prompt.details.front(), path + QStringLiteral(": line 6, of device 3, holds more than 1000 survey numbers"));
    expectUnchanged(before);
}

TEST_F(SurveyFilesTest, ALongCsvOpenShowsItsStepAndCancelLeavesTheSurveyAsItWas)
{
    const QString csvFolder = makeFolder(QStringLiteral("long csv"));
    // Tens of megabytes of lines: the reading alone outlasts the progress window's half second.
    const QString longReading = csvFolder + QStringLiteral("/long reading.csv");
    {
        std::string text = csvText({});
        constexpr std::size_t size = std::size_t(60) << 20;
        text.reserve(size + 64);
        for (int device = 1; text.size() < size; ++device)
            text += std::to_string(device) + ",p1,45.5,6.25,1\n";
        ASSERT_TRUE(writeRaw(longReading, text));
    }
    buildSurvey();
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    const Snapshot before = snapshot();
    struct LongCase {
        QString path;
        QString step;
        int pressFrom; // the bar's value: past the reading of the bytes, among the lines
    };
    // Placing the electrodes takes about as long as reading them, so a Cancel while placing is
    // shown where the planning runs (tests/session).
    const LongCase cases[] = {
        {longReading, QStringLiteral("Reading the CSV file..."), ProgressWindow::steps / 10},
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        prompt.messages.clear();
        const CancelledRun run = cancelOnceShown([&] { openFromCommandLine(c.path); }, c.pressFrom);

        ASSERT_TRUE(run.pressed) << "the progress window showed";
        EXPECT_EQ(run.step, c.step);
        // A Cancel is answered at the next of many checkpoints, long before the reading's end.
        EXPECT_LE(run.movesAfterPress, 1);
        EXPECT_LT(run.lastShown, ProgressWindow::steps);
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        expectUnchanged(before);
        EXPECT_FALSE(progressWindowShows()) << "the progress window went";
    }
}

// --- Google Earth documents ---------------------------------------------------------------------

namespace {

// Where every electrode of a survey stands: (receiver 0 / dipole 1, id, electrode, col, row).
using ElectrodeCells = std::vector<std::tuple<int, std::int32_t, int, double, double>>;

ElectrodeCells cellsOf(const KelverGrid& grid)
{
    ElectrodeCells cells;
    for (const Kelver& k : grid.getKelvers())
        for (int e = 0; e < 3; ++e)
            if (k.electrode(e).isPlaced())
                cells.emplace_back(0, k.getId(), e, roundToNearest(k.electrode(e).getX()),
                                   roundToNearest(k.electrode(e).getY()));
    for (const CurrentDipole& d : grid.getDipoles())
        for (int e = 0; e < 2; ++e)
            if (d.electrode(e).isPlaced())
                cells.emplace_back(1, d.getId(), e, roundToNearest(d.electrode(e).getX()),
                                   roundToNearest(d.electrode(e).getY()));
    return cells;
}

double metresBetween(const GeoCoords& a, const GeoCoords& b)
{
    double s = 0;
    wgs84Geodesic().Inverse(a.Latitude(), a.Longitude(), b.Latitude(), b.Longitude(), s);
    return s;
}

} // namespace

class KmlFilesTest : public SurveyFilesTest {
protected:
    // The survey of buildSurvey, saved; the path of the KML the save wrote beside the survey file.
    QString exportedKml(const QString& where = QStringLiteral("export"))
    {
        buildSurvey();
        // The survey of an earlier round in the folder is another survey's: its replacement is confirmed.
        if (QFileInfo::exists(makeFolder(where) + QStringLiteral("/Site A.tom")))
            prompt.yesNoAnswers.push_back(true);
        const QString tom = saveAs(makeFolder(where));
        const QString kml = QFileInfo(tom).path() + QStringLiteral("/Site A.kml");
        EXPECT_TRUE(QFileInfo::exists(kml));
        EXPECT_TRUE(prompt.messages.empty());
        return kml;
    }

    void importKml(const QString& path)
    {
        prompt.paths.push_back(path);
        child<QAction>("Importpositionsfromkml1")->trigger();
    }

    // Grid, dialog values and target box, as the KML carries them.
    struct Shown {
        ElectrodeCells cells;
        std::int32_t columns = 0;
        std::int32_t rows = 0;
        SurveyGridValues values;
        std::string name;
        // The target box as its edits show it, in the whole metres the KML document holds it in.
        std::vector<QString> targetFields;
        bool showTarget = false;
    };
    std::vector<QString> wholeMetres(std::initializer_list<const char*> edits)
    {
        std::vector<QString> texts;
        for (const char* edit : edits)
            texts.push_back(QString::number(std::lround(QLocale().toDouble(child<QLineEdit>(edit)->text()))));
        return texts;
    }
    Shown shownSurvey()
    {
        return {cellsOf(model()),          model().getSizeX(),
                model().getSizeY(),        main->session().values(),
                main->session().values().parameters.nameText(),
                wholeMetres({"XAnomalyEdit", "YAnomalyEdit", "WidthAnomalyEdit", "HeightAnomalyEdit", "DepthAnomalyEdit",
                             "TopAnomalyEdit"}),
                child<QCheckBox>("ShowAnomalyCheckBox")->isChecked()};
    }
    // The first receiver's P1 of `saved` moved to node (5, 5).
    static void moveFirstP1(KelverGrid& grid, const Shown& saved)
    {
        const auto& [kind, id, electrode, col, row] = saved.cells.front();
        ASSERT_EQ(kind, 0);
        ASSERT_EQ(electrode, 0);
        ASSERT_TRUE(grid.moveElectrode(col, row, 5, 5, id, ElectrodeType::P1));
    }
    void expectSameSurvey(const Shown& expected)
    {
        const Shown now = shownSurvey();
        EXPECT_EQ(now.cells, expected.cells);
        EXPECT_EQ(now.columns, expected.columns);
        EXPECT_EQ(now.rows, expected.rows);
        EXPECT_EQ(grid()->colCount(), expected.columns);
        EXPECT_EQ(grid()->rowCount(), expected.rows);
        EXPECT_EQ(now.values.sizeX, expected.values.sizeX);
        EXPECT_EQ(now.values.sizeY, expected.values.sizeY);
        EXPECT_EQ(now.values.spacingX, expected.values.spacingX);
        EXPECT_EQ(now.values.spacingY, expected.values.spacingY);
        EXPECT_EQ(now.values.azimuth, expected.values.azimuth);
        // Six decimals of a degree: about 0.1 m.
        EXPECT_LT(metresBetween(now.values.origin, expected.values.origin), 0.2);
        EXPECT_LT(metresBetween(model().getOrigin(), expected.values.origin), 0.2);
        EXPECT_EQ(now.name, expected.name);
        EXPECT_EQ(now.targetFields, expected.targetFields);
        EXPECT_EQ(now.showTarget, expected.showTarget);
    }
};

TEST_F(KmlFilesTest, AnExportedKmlOpensAsTheSurveyByEveryWayIn)
{
    enum class Way { CommandLine, Drop, OpenDialog };
    for (const Way way : {Way::CommandLine, Way::Drop, Way::OpenDialog}) {
        SCOPED_TRACE(static_cast<int>(way));
        open();
        prompt.messages.clear();
        const QString kml = exportedKml();
        const Shown saved = shownSurvey();
        ASSERT_EQ(saved.cells.size(), 5u);

        freshProgram();
        switch (way) {
        case Way::CommandLine:
            openFromCommandLine(kml);
            break;
        case Way::Drop:
            drop({kml});
            break;
        case Way::OpenDialog:
            prompt.paths.push_back(kml);
            child<QAction>("LoadgridAction")->trigger();
            break;
        }
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        // A program that had no survey has nothing to undo.
        expectOpened(kml);
        expectSameSurvey(saved);
        EXPECT_EQ(dialogChild<QLineEdit>("GridNameEdt")->text(), "Site A");
        // The box comes back in whole metres of the grid.
        EXPECT_EQ(main->session().target().getX(), 13);
        EXPECT_EQ(main->session().target().getY(), 3);
        EXPECT_EQ(main->session().target().getShow(), 1);
    }
}

// Opening a KML document is an open like the others: the survey whose changes were discarded
// does not come back with Undo, and the document without a target leaves none of the old one.
TEST_F(KmlFilesTest, OpeningAKmlOverASurveyStartsANewHistory)
{
    std::string text = readRaw(exportedKml());
    const Shown saved = shownSurvey();
    // The same document without its target.
    const std::size_t start = text.find("<Document>\r\n\t<name>Target</name>");
    ASSERT_NE(start, std::string::npos);
    text.erase(start, text.find("</Document>", start) + std::strlen("</Document>") - start);
    const QString kml = makeFolder(QStringLiteral("no target")) + QStringLiteral("/Site A.kml");
    ASSERT_TRUE(writeRaw(kml, text));
    // Another survey open, with changes not saved: a bigger grid, one more receiver, a target.
    {
        SurveyGridValues edited = dialog->getValues();
        edited.sizeX = 9;
        main->applySurveyGridValues(edited);
    }
    choose(PlacementMode::Kelver);
    dblClick(7, 3);
    main->session().setTarget(Anomaly(20, 10, 40, 30, 10, 2, 1));
    ASSERT_TRUE(main->session().hasUnsavedChanges());

    prompt.saveAnswers = {Prompt::SaveChoice::Discard};
    prompt.paths.push_back(kml);
    child<QAction>("LoadgridAction")->trigger();
    EXPECT_EQ(prompt.saveQuestions.size(), 1u);
    EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    expectOpened(kml);
    EXPECT_EQ(cellsOf(model()), saved.cells);
    EXPECT_EQ(main->session().target(), Anomaly());
    EXPECT_EQ(child<QLineEdit>("XAnomalyEdit")->text(), QStringLiteral("0"));
    EXPECT_FALSE(child<QCheckBox>("ShowAnomalyCheckBox")->isChecked());

    // Ctrl+Z has nothing to bring back.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : main.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(cellsOf(model()), saved.cells);
    EXPECT_EQ(model().getSizeX(), saved.columns);
    EXPECT_EQ(child<QLabel>("filePath")->text(), kml);
}

TEST_F(KmlFilesTest, ImportPutsMovedElectrodesBackAndIsOneUndoStep)
{
    const QString kml = exportedKml();
    const Shown saved = shownSurvey();
    // The receiver's P1 and the dipole's CA moved, the target box moved, a grid spacing changed.
    EXPECT_TRUE(main->session().edit([&](KelverGrid& grid) {
        moveFirstP1(grid, saved);
        ASSERT_TRUE(grid.moveElectrode(4, 2, 1, 5, 1, ElectrodeType::CA));
    }).isEmpty());
    child<QLineEdit>("XAnomalyEdit")->setText(QStringLiteral("40"));
    child<QAction>("ShowTargetAction")->setChecked(false);
    const ElectrodeCells moved = cellsOf(model());
    ASSERT_NE(moved, saved.cells);
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    const std::size_t undoBefore = main->session().history().undoCount();
    const QString path = child<QLabel>("filePath")->text();

    importKml(kml);
    ASSERT_FALSE(prompt.dialogs.empty());
    EXPECT_EQ(prompt.dialogs.back(), " | Google earth file (*.kml)");
    EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    EXPECT_EQ(child<QTabWidget>("PageControl1")->currentWidget(), child<QWidget>("CreationTbs"));
    expectSameSurvey(saved);
    EXPECT_EQ(model().getKelverById(1).getSurveyNumbers(), std::set<int>{2}) << "survey numbers stay";
    EXPECT_EQ(child<QLabel>("filePath")->text(), path) << "the survey stays the one loaded";
    EXPECT_EQ(main->session().history().undoCount(), undoBefore + 1) << "one step, no state twice";

    child<QAction>("UndoButton")->trigger();
    EXPECT_EQ(cellsOf(model()), moved);
    // The box typed before the import comes back with the cells.
    EXPECT_EQ(main->session().target().getX(), 40.0);
    EXPECT_EQ(child<QLineEdit>("XAnomalyEdit")->text(), QStringLiteral("40"));
    child<QAction>("RedoButton")->trigger();
    EXPECT_EQ(cellsOf(model()), saved.cells);
    EXPECT_EQ(child<QLineEdit>("XAnomalyEdit")->text(), saved.targetFields[0]);
    EXPECT_FALSE(child<QAction>("RedoButton")->isEnabled());
}

// An import made as the first change after an open is one step too: one Undo takes it back and
// greys Undo, one Redo brings it again and greys Redo, each press changing the survey.
TEST_F(KmlFilesTest, AnImportRightAfterAnOpenIsOneUndoStep)
{
    const QString kml = exportedKml();
    const Shown saved = shownSurvey();
    // The receiver's P1 moved, as a survey file may hold it: no step to undo.
    reopenBuilt(main->session(), [&](KelverGrid& grid) { moveFirstP1(grid, saved); });
    const ElectrodeCells moved = cellsOf(model());
    ASSERT_NE(moved, saved.cells);
    ASSERT_FALSE(child<QAction>("UndoButton")->isEnabled());

    importKml(kml);
    ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    EXPECT_EQ(cellsOf(model()), saved.cells);
    for (const char* action : {"Undo", "UndoButton"})
        EXPECT_TRUE(child<QAction>(action)->isEnabled()) << action;
    EXPECT_FALSE(child<QAction>("RedoButton")->isEnabled());

    child<QAction>("Undo")->trigger();
    EXPECT_EQ(cellsOf(model()), moved);
    for (const char* action : {"Undo", "UndoButton"})
        EXPECT_FALSE(child<QAction>(action)->isEnabled()) << action << ": nothing is left to take back";
    EXPECT_TRUE(child<QAction>("RedoButton")->isEnabled());
    // Ctrl+Z past the last step changes nothing and leaves one Redo to make.
    EXPECT_FALSE(main->session().undo());
    EXPECT_EQ(cellsOf(model()), moved);

    child<QAction>("Redo")->trigger();
    EXPECT_EQ(cellsOf(model()), saved.cells);
    EXPECT_FALSE(child<QAction>("RedoButton")->isEnabled());
    EXPECT_TRUE(child<QAction>("UndoButton")->isEnabled());
}

TEST_F(KmlFilesTest, ImportCancelledChangesNothing)
{
    buildSurvey();
    child<QTabWidget>("PageControl1")->setCurrentIndex(1);
    const Snapshot before = snapshot();
    child<QAction>("Importpositionsfromkml1")->trigger();
    EXPECT_EQ(prompt.dialogs.size(), 1u);
    EXPECT_TRUE(prompt.messages.empty());
    expectUnchanged(before);
}

TEST_F(KmlFilesTest, AKmlThatIsRefusedLeavesTheSurveyAsItWas)
{
    const std::string good = readRaw(exportedKml(QStringLiteral("good")));
    ASSERT_NE(good.find("<coordinates>"), std::string::npos);
    // The first receiver electrode's point at a longitude out of range.
    std::string badNumber = good;
    const std::size_t point = badNumber.find("<coordinates>") + 13;
    badNumber.replace(point, badNumber.find("</coordinates>", point) - point, "1e400,45,0");
    // The same survey turned by 30 degrees.
    KelverGrid turned;
    turned.createGrid({makeGeoCoords(45.1, 3.9), 30, 50, 50, 6, 5});
    ASSERT_TRUE(turned.addKelver(2, 3, {1}));
    const std::string turnedKml = buildKmlDocument(KmlSurvey{turned, Anomaly(), false, QStringLiteral("T"), {}}, 0);

    // One more edit, so that the history has something to lose.
    choose(PlacementMode::Kelver);
    dblClick(5, 3);
    child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("CreationTbs"));
    const Snapshot before = snapshot();
    const Shown shownBefore = shownSurvey();

    const QString loadError = QStringLiteral("Error load xml file");
    struct Case {
        const char* what;
        const char* name;
        std::optional<std::string> content; // none: no such file
        QString message;
        bool imported; // through Import positions from kml, otherwise opened
    };
    const Case cases[] = {
        {"not XML", "text.kml", std::string("Kelve\n"), loadError, false},
        {"cut in the middle", "cut.kml", good.substr(0, good.size() / 2), loadError, false},
        {"missing", "missing.kml", std::nullopt, loadError, false},
        {"a number out of range", "range.kml", badNumber, fileError(), false},
        {"not XML, imported", "text.kml", std::string("Kelve\n"), loadError, true},
        {"missing, imported", "missing.kml", std::nullopt, loadError, true},
        {"a number out of range, imported", "range.kml", badNumber, fileError(), true},
        {"another orientation, imported", "turned.kml", turnedKml,
         QString::fromUtf8("The grid orientation of the imported file (30°) must be the same as that of the loaded "
                           "grid (0°)."),
         true},
    };
    const QString bad = makeFolder(QStringLiteral("bad"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompt.messages.clear();
        const QString path = bad + QLatin1Char('/') + QLatin1String(c.name);
        if (c.content) {
            ASSERT_TRUE(writeRaw(path, *c.content));
        }
        if (c.imported)
            importKml(path);
        else
            openFromCommandLine(path);
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages.front(), c.message);
        expectUnchanged(before);
        expectSameSurvey(shownBefore);
    }
    // A folder named like a KML file.
    prompt.messages.clear();
    const QString folderKml = makeFolder(QStringLiteral("folder.kml"));
    drop({folderKml});
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages.front(), loadError);
    expectUnchanged(before);
}

// An empty or unreadable KML says so in the system's words, then names the file and what is wrong:
// by opening and by import alike, the survey as it was.
TEST_F(KmlFilesTest, AKmlThatCannotBeLoadedNamesTheFileAndTheReason)
{
    buildSurvey();
    const Snapshot before = snapshot();
    const QString bad = makeFolder(QStringLiteral("unloadable"));
    struct Case {
        const char* what;
        const char* name;
        std::optional<std::string> content; // none: no such file
        const char* reason;
    };
    const Case cases[] = {
        {"an empty file", "empty.kml", std::string(), "the file is empty"},
        {"blanks alone", "blank.kml", std::string("\n  \n"), "XML error at line 3: the file holds no element"},
        {"not XML", "text.kml", std::string("Kelve\n"), "XML error at line 1: text stands outside every element"},
        {"an end tag that does not match", "mismatch.kml", std::string("<kml>\n<Document>\n</kml>\n"),
         "XML error at line 3: the end tag </kml> does not match <Document>"},
        {"cut short", "cut.kml", std::string("<?xml version=\"1.0\"?>\n<kml>\n<Document>\n<name>Site"),
         "XML error at line 4: the text ends before the element <name> is closed"},
        {"a repeated attribute", "twice.kml", std::string("<kml a=\"1\"\n a=\"2\"/>"),
         "XML error at line 2: the attribute \"a\" is repeated"},
        {"missing", "missing.kml", std::nullopt, "the file does not exist"},
    };
    for (const bool imported : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (imported ? ", imported" : ""));
            prompt.messages.clear();
            prompt.details.clear();
            const QString path = bad + QLatin1Char('/') + QLatin1String(c.name);
            if (c.content) {
                ASSERT_TRUE(writeRaw(path, *c.content));
            }
            if (imported)
                importKml(path);
            else
                openFromCommandLine(path);
            ASSERT_EQ(prompt.messages.size(), 1u);
            EXPECT_EQ(prompt.messages.front(), QStringLiteral("Error load xml file"));
            ASSERT_EQ(prompt.details.size(), 1u);
            EXPECT_EQ(prompt.details.front(),
                      QStringLiteral("\"%1\" could not be loaded: %2.").arg(path, QString::fromUtf8(c.reason)));
            expectUnchanged(before);
        }
    }
    // A folder named like a KML file.
    prompt.details.clear();
    const QString folderKml = makeFolder(QStringLiteral("folder.kml"));
    drop({folderKml});
    ASSERT_EQ(prompt.details.size(), 1u);
    EXPECT_EQ(prompt.details.front(), QStringLiteral("\"%1\" could not be loaded: it is not a regular file.").arg(folderKml));
}

TEST_F(KmlFilesTest, ImportingAKmlWithoutATargetKeepsTheTargetAndItsVisibility)
{
    // A survey without a target box is written with a Target document all the same: a box of no
    // size at the origin, visible.
    buildSurvey();
    main->session().setTarget(Anomaly());
    child<QAction>("ShowTargetAction")->setChecked(false);
    const QString tom = saveAs(makeFolder(QStringLiteral("untargeted")));
    const std::string written = readRaw(QFileInfo(tom).path() + QStringLiteral("/Site A.kml"));
    const std::string targetDocument = "<Document>\r\n\t<name>Target</name>";
    ASSERT_NE(written.find(targetDocument + "\r\n    <visibility>1</visibility>"), std::string::npos);
    // And a file without a Target document.
    std::string withoutTarget = written;
    const std::size_t from = withoutTarget.find(targetDocument);
    const std::string close = "</Document>";
    withoutTarget.erase(from, withoutTarget.find(close, from) + close.size() - from);
    const QString folder = makeFolder(QStringLiteral("files"));

    for (const auto& [what, text] : {std::pair{"no box", written}, std::pair{"no Target document", withoutTarget}}) {
        const QString kml = folder + QLatin1Char('/') + QLatin1String(what) + QStringLiteral(".kml");
        ASSERT_TRUE(writeRaw(kml, text));
        for (const bool shown : {false, true}) {
            SCOPED_TRACE(std::string(what) + (shown ? ", shown" : ", hidden"));
            const std::pair<const char*, const char*> fields[] = {
                {"XAnomalyEdit", "12"},     {"YAnomalyEdit", "3"},     {"WidthAnomalyEdit", "20"},
                {"HeightAnomalyEdit", "15"}, {"DepthAnomalyEdit", "7"}, {"TopAnomalyEdit", "1"}};
            for (const auto& [edit, value] : fields)
                child<QLineEdit>(edit)->setText(QString::fromLatin1(value));
            child<QAction>("ShowTargetAction")->setChecked(shown);
            const Anomaly target = main->session().target();
            ASSERT_EQ(target, Anomaly(12, 3, 20, 15, 7, 1, shown ? 1 : 0));
            const Shown before = shownSurvey();

            importKml(kml);
            EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
            EXPECT_EQ(main->session().target(), target);
            EXPECT_EQ(child<QAction>("ShowTargetAction")->isChecked(), shown);
            expectSameSurvey(before);
        }
    }
}

TEST_F(KmlFilesTest, AKmlWithoutASurveyDocumentOpensTheDefaultGridUnderTheSameName)
{
    buildSurvey();
    ASSERT_EQ(main->session().values().parameters.nameText(), "Site A");
    const QString kml = makeFolder(QStringLiteral("bare")) + QStringLiteral("/bare.kml");
    ASSERT_TRUE(writeRaw(kml, "<?xml version=\"1.0\"?>\n<kml><Folder><name>Other</name></Folder></kml>\n"));

    openFromCommandLine(kml);
    EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    EXPECT_EQ(child<QLabel>("filePath")->text(), kml);
    EXPECT_EQ(main->session().values().sizeX, 40u);
    EXPECT_EQ(main->session().values().sizeY, 20u);
    EXPECT_EQ(model().getKelverCount(), 0);
    EXPECT_EQ(main->session().values().parameters.nameText(), "Site A");
    EXPECT_EQ(dialogChild<QLineEdit>("GridNameEdt")->text(), "Site A");
}

TEST_F(KmlFilesTest, ALongKmlOpenShowsItsStepAndCancelLeavesTheSurveyAsItWas)
{
    // Far more placemarks than a survey holds, so that the reading outlasts the progress window's
    // half second: every one is parsed and read.
    std::string text = "<kml><Document><name>Long</name><Document><name>Kelver electrodes</name>";
    const std::string one = "<Placemark><name>Kr1</name><description><![CDATA[P1 X: 0m   Y: 0m<br]]></description>"
                            "<Point><coordinates>3,45</coordinates></Point></Placemark>\n";
    constexpr int placemarks = 300'000;
    text.reserve(one.size() * placemarks + 100);
    for (int i = 0; i < placemarks; ++i)
        text += one;
    text += "</Document></Document></kml>";
    const QString kml = makeFolder(QStringLiteral("long")) + QStringLiteral("/long.kml");
    ASSERT_TRUE(writeRaw(kml, text));
    std::string().swap(text);

    buildSurvey();
    child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("CreationTbs"));
    const Snapshot before = snapshot();
    const Shown shownBefore = shownSurvey();
    for (const bool imported : {false, true}) {
        SCOPED_TRACE(imported ? "imported" : "opened");
        prompt.messages.clear();
        // Cancel is pressed as soon as the window shows.
        const CancelledRun run = cancelOnceShown([&] {
            if (imported)
                importKml(kml);
            else
                openFromCommandLine(kml);
        });

        ASSERT_TRUE(run.pressed) << "the progress window showed";
        EXPECT_EQ(run.step, QStringLiteral("Reading the KML file..."));
        // A Cancel is answered at the next of many checkpoints, long before the reading's end.
        EXPECT_LE(run.movesAfterPress, 1);
        EXPECT_LT(run.lastShown, ProgressWindow::steps);
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        expectUnchanged(before);
        expectSameSurvey(shownBefore);
        EXPECT_FALSE(progressWindowShows()) << "the progress window went";
    }
}

// --- Unsaved changes, the first edit, ids, names ----------------------------------------------------

TEST_F(SurveyFilesTest, UnsavedChangesAreAskedAboutBeforeTheyCanBeLost)
{
    buildSurvey();
    const QString tom = saveAs(makeFolder(QStringLiteral("asked")));
    ASSERT_TRUE(prompt.saveQuestions.empty());
    // Nothing changed since the save: closing asks nothing.
    EXPECT_FALSE(main->hasUnsavedChanges());

    choose(PlacementMode::Kelver);
    dblClick(5, 3);
    ASSERT_EQ(main->session().grid().getKelverCount(), 2);
    ASSERT_TRUE(main->hasUnsavedChanges());

    // Cancel keeps the window open, and the open command does nothing (the survey-grid dialog
    // resizes this survey and asks nothing).
    prompt.saveAnswers = {Prompt::SaveChoice::Cancel, Prompt::SaveChoice::Cancel};
    const std::size_t dialogs = prompt.dialogs.size();
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    child<QAction>("LoadgridAction")->trigger();
    EXPECT_EQ(prompt.saveQuestions.size(), 2u);
    EXPECT_EQ(prompt.dialogs.size(), dialogs) << "no file dialog after Cancel";
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(main->hasUnsavedChanges());

    // Save writes the survey, then the window closes.
    const std::string edited = documentBytes();
    prompt.saveAnswers = {Prompt::SaveChoice::Save};
    EXPECT_TRUE(main->close());
    EXPECT_EQ(prompt.saveQuestions.size(), 3u);
    EXPECT_TRUE(readRaw(tom) == edited) << "the edit was saved";
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(SurveyFilesTest, TheFirstEditAfterOpeningCanBeUndone)
{
    buildSurvey();
    saveAs(makeFolder(QStringLiteral("undo")));
    ASSERT_TRUE(main->session().history().isEmpty());
    ASSERT_EQ(main->session().grid().getKelverCount(), 1);
    child<QAction>("ClearGridAction")->trigger();
    ASSERT_EQ(main->session().grid().getKelverCount(), 0);
    ASSERT_TRUE(child<QAction>("UndoButton")->isEnabled());
    child<QAction>("UndoButton")->trigger();
    EXPECT_EQ(main->session().grid().getKelverCount(), 1);
    EXPECT_EQ(main->session().grid().getDipoleCount(), 1);
}

TEST_F(SurveyFilesTest, ANextDipoleIdBelowZeroFromAFileIsShownSignedAndKept)
{
    buildSurvey(QStringLiteral("Negative"));
    // A dipole with the highest id leaves the next one below 0, and the file keeps it so.
    choose(PlacementMode::Pole);
    child<QLineEdit>("NextDipoleIdInputEdit")->setText(QStringLiteral("2147483647"));
    dblClick(6, 2);
    ASSERT_EQ(main->session().grid().getDipoleCount(), 2);
    const QString tom = saveAs(makeFolder(QStringLiteral("negative")));

    freshProgram();
    openFromCommandLine(tom);
    expectOpened(tom);
    const std::string below = "-2147483648";
    ASSERT_EQ(main->session().grid().getNextDipoleId(), INT32_MIN);
    EXPECT_EQ(child<QLineEdit>("NextDipoleIdInputEdit")->text().toStdString(), below);

    // An edit and OK in the survey-grid dialog show the panel again: the id reads back as it is.
    choose(PlacementMode::Kelver);
    dblClick(6, 6);
    createGrid();
    EXPECT_EQ(child<QLineEdit>("NextDipoleIdInputEdit")->text().toStdString(), below);
    EXPECT_EQ(main->session().grid().getNextDipoleId(), INT32_MIN);
    EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
}

TEST_F(SurveyFilesTest, TheSavedDocumentsAreNamedAfterTheNameBox)
{
    buildSurvey();
    // Typed, not yet stored: the files keep the stored name, the documents show the box's text.
    dialogChild<QLineEdit>("GridNameEdt")->setText(QStringLiteral("Renamed"));
    const QString out = makeFolder(QStringLiteral("named"));
    prompt.paths.push_back(out);
    child<QAction>("Saveas1")->trigger();
    ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    EXPECT_NE(readRaw(out + QStringLiteral("/Site A.kml")).find("<name>Renamed</name>"), std::string::npos);
    EXPECT_NE(readRaw(out + QStringLiteral("/Site A.gpx")).find("\"Renamed\""), std::string::npos);
    // Without an icon base the folder gets the document's icons.
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/image/report.png")));
}

TEST_F(SurveyFilesTest, TheSavedDocumentsGivePositionsInTheCoordinateFormInForce)
{
    buildSurvey();
    child<QAction>("LatLongDMSAction")->trigger();
    const Electrode p1 = main->session().grid().getKelverById(1).getElectrode(0);
    const std::string dms = p1.getCoordinateText(main->session().grid().frame(), CoordinateFormat::LatLongDms, false).toStdString();
    const std::string decimal = p1.getCoordinateText(main->session().grid().frame(), CoordinateFormat::LatLongDecimal, false).toStdString();
    ASSERT_NE(dms, decimal);
    const QString out = makeFolder(QStringLiteral("dms"));
    saveAs(out);
    ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    for (const char* extension : {".kml", ".gpx"}) {
        const std::string document = readRaw(out + QStringLiteral("/Site A") + QLatin1String(extension));
        EXPECT_NE(document.find("Coordinates: " + dms), std::string::npos) << extension;
        EXPECT_EQ(document.find(decimal), std::string::npos) << extension;
    }
}
