// The View Sheet tab: sheets, printing and exports through the main window.
#include "SheetWindowFixture.h"
#include "support/ElidedTexts.h"
#include "support/FileDialogDriver.h"
#include "support/ImageChecks.h"
#include "support/RecordingPrintCanvas.h"
#include "support/SurveySetUp.h"

#include "files/SurveyFile.h"
#include "platform/text/NumberText.h"
#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// The coordinate cells of a sheet row joined again by blanks.
QString coordinateCells(QTableView* view, int row, int first, int last)
{
    QStringList parts;
    for (int c = first; c <= last; ++c)
        parts << view->model()->index(row - 1, c).data().toString();
    return parts.join(QLatin1Char(' '));
}


// A survey file of `receivers` receivers and `dipoles` dipoles on survey number 1, every pair
// listed: 2 x receivers x dipoles measure points.
void writeSurvey(const QString& path, int receivers, int dipoles)
{
    SurveyDocument d;
    const GridFrame frame{makeGeoCoords(45.5, 6.25), 0.0, 2.0, 2.0, 400, 400};
    d.model.createGrid(frame);
    for (int i = 0; i < receivers; ++i)
        ASSERT_TRUE(d.model.addKelver(2 + i * 4, 2, {1}));
    for (int j = 0; j < dipoles; ++j)
        ASSERT_TRUE(d.model.addDipole(1 + j * 2, 100, 2 + j * 2, 100, {1}, false));
    d.dialog.setFrame(frame);
    d.dialog.parameters.recordFrame(frame);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const std::string bytes = writeSurveyBytes(d);
    ASSERT_EQ(out.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

} // namespace

TEST_F(SheetWindowTest, TheSheetTabShowsTheSurveyOnceItIsShown)
{
    QTableView* mp = child<QTableView>("MeasurePointListStringGrid");
    QTableView* rx = child<QTableView>("KelverListStringGrid");
    QTableView* tx = child<QTableView>("CurrentDipoleListStringGrid");
    // Placing does not rebuild the sheets; showing their tab does.
    EXPECT_EQ(shownRows(rx), 2);
    EXPECT_EQ(shownRows(tx), 2);
    showSheets();
    EXPECT_EQ(child<QTabWidget>("PageControl1")->currentIndex(), 3);

    EXPECT_EQ(shownRows(mp), 4);
    EXPECT_EQ(shownRows(rx), 5);
    EXPECT_EQ(shownRows(tx), 4);
    EXPECT_EQ(mp->model()->columnCount(), 9);
    EXPECT_EQ(rx->model()->columnCount(), 7);
    EXPECT_EQ(tx->model()->columnCount(), 7);

    struct Case {
        QTableView* view;
        int col;
        int row;
        const char* text;
    };
    const Case cells[] = {
        {mp, 6, 0, "Report point"}, {mp, 8, 0, "Survey numbers"}, {mp, 0, 1, "1"}, {mp, 1, 1, "1"},
        {mp, 2, 1, "CH1"},          {mp, 3, 1, "1"},              {mp, 0, 2, "2"}, {mp, 2, 2, "CH2"},
        {mp, 0, 3, ""},             {rx, 0, 0, "Kr"},             {rx, 4, 0, "Latitude"},
        {rx, 0, 1, "1"},            {rx, 1, 1, "P1"},             {rx, 2, 1, "50.00"},
        {rx, 3, 1, "50.00"},        {rx, 1, 3, "P3"},             {rx, 2, 3, "100.00"},
        {rx, 3, 3, "100.00"},       {rx, 1, 4, ""},               {tx, 0, 0, "In"},
        {tx, 1, 1, "CA"},           {tx, 2, 1, "150.00"},         {tx, 3, 1, "150.00"},
        {tx, 1, 2, "CB"},           {tx, 2, 2, "200.00"},         {tx, 3, 2, "150.00"},
    };
    for (const Case& c : cells)
        EXPECT_EQ(shownCell(c.view, c.col, c.row), QString::fromLatin1(c.text))
            << c.view->objectName().toStdString() << " (" << c.col << ", " << c.row << ")";

    // The coordinate cells are the electrode's position in the chosen form, one part per cell.
    const Electrode p1 = model().getKelver(0).getElectrode(0);
    EXPECT_EQ(coordinateCells(rx, 1, 4, 5),
              p1.getCoordinateText(model().frame(), main->coordinateForm, true));
    EXPECT_FALSE(shownCell(rx, 4, 1).isEmpty());
    // Report point of CH1 lies between the dipole and the channel's electrodes, below ground.
    EXPECT_TRUE(shownCell(mp, 6, 1).startsWith(QLatin1Char('-'))) << shownCell(mp, 6, 1).toStdString();

    // Undo while the tab is shown rebuilds it.
    child<QAction>("Undo")->trigger();
    EXPECT_EQ(model().getDipoleCount(), 1);
    EXPECT_EQ(shownRows(tx), 4) << "the undone CB leaves the dipole with its CA";
    EXPECT_EQ(shownCell(tx, 2, 2), QString());
    EXPECT_TRUE(prompt.messages.empty());
}

// An open shows the grid tab and leaves the sheets alone; shown after it, they show the survey
// opened, whichever tab was shown before.
TEST_F(SheetWindowTest, ASheetShownAfterAnOpenShowsTheOpenedSurvey)
{
    writeSurvey(file("a.tom"), 3, 2);
    writeSurvey(file("b.tom"), 5, 4);
    QTableView* mp = child<QTableView>("MeasurePointListStringGrid");
    QTableView* rx = child<QTableView>("KelverListStringGrid");
    QTableView* tx = child<QTableView>("CurrentDipoleListStringGrid");
    struct Case {
        const char* name;
        bool tabShown; // before the open
        int receivers;
        int dipoles;
    };
    const Case cases[] = {{"a.tom", false, 3, 2}, {"b.tom", true, 5, 4}, {"a.tom", true, 3, 2}, {"b.tom", false, 5, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.tabShown ? " shown" : " hidden"));
        if (c.tabShown)
            showSheets();
        else
            showCreation();
        const int before = main->measurePointSheet.rowCount();
        main->openSurveyFile(file(c.name).toStdString());
        QApplication::processEvents();
        ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        ASSERT_EQ(model().getKelverCount(), c.receivers);
        ASSERT_EQ(child<QTabWidget>("PageControl1")->currentWidget(), child<QWidget>("CreationTbs"));
        EXPECT_EQ(main->measurePointSheet.rowCount(), before) << "a hidden sheet is not rebuilt";
        showSheets();
        const int points = 2 * c.receivers * c.dipoles;
        EXPECT_EQ(shownRows(mp), points + 2);
        EXPECT_EQ(shownRows(rx), 3 * c.receivers + 2);
        EXPECT_EQ(shownRows(tx), 2 * c.dipoles + 2);
        EXPECT_EQ(shownCell(mp, 0, points), QString::number(points));
        EXPECT_EQ(shownCell(mp, 1, points), QString::number(model().getKelvers().back().getId()));
        EXPECT_EQ(shownCell(mp, 3, points), QString::number(model().getDipoles().back().getId()));
        EXPECT_EQ(shownCell(rx, 1, 3 * c.receivers), QStringLiteral("P3"));
        EXPECT_EQ(shownCell(tx, 1, 2 * c.dipoles), QStringLiteral("CB"));
    }
}

TEST_F(SheetWindowTest, TheCoordinateOptionSetsTheSheetColumns)
{
    // Wide enough for every column's designed width.
    main->resize(2600, 700);
    showSheets();
    QTableView* rx = child<QTableView>("KelverListStringGrid");
    QTableView* tx = child<QTableView>("CurrentDipoleListStringGrid");
    struct Case {
        QAction* action;
        int columns;
        const char* column4;
        int width4Rx;
        int width4Tx;
        int panelRx;
        int panelTx;
    };
    const Case cases[] = {{child<QAction>("UTMAction"), 8, "Zone", 60, 58, 505, 495},
                          {child<QAction>("LatLongDMSAction"), 7, "Latitude", 120, 116, 565, 553},
                          {child<QAction>("UTMAction"), 8, "Zone", 60, 58, 505, 495},
                          {child<QAction>("LatLongDecimalAction"), 7, "Latitude", 120, 116, 565, 553}};
    for (const Case& c : cases) {
        c.action->trigger();
        QApplication::processEvents();
        const std::string form = c.action->objectName().toStdString();
        for (QTableView* view : {rx, tx}) {
            EXPECT_EQ(view->model()->columnCount(), c.columns) << form;
            EXPECT_EQ(shownCell(view, 4, 0), QString::fromLatin1(c.column4)) << form;
            EXPECT_EQ(shownCell(view, c.columns - 1, 0), QStringLiteral("Survey numbers")) << form;
        }
        // The designed widths are the least; a column widens for a text of the window's font, and
        // its panel with it.
        EXPECT_GE(rx->horizontalHeader()->sectionSize(4), c.width4Rx) << form;
        EXPECT_GE(tx->horizontalHeader()->sectionSize(4), c.width4Tx) << form;
        EXPECT_GE(child<QWidget>("Panel3")->width(), c.panelRx) << form;
        EXPECT_GE(child<QWidget>("Panel4")->width(), c.panelTx) << form;
        EXPECT_GE(child<QWidget>("Panel2")->width(), 615) << form;
        EXPECT_EQ(child<QWidget>("Panel3")->width(), 40 + rx->horizontalHeader()->length()) << form;
        EXPECT_EQ(child<QWidget>("Panel4")->width(), 40 + tx->horizontalHeader()->length()) << form;
        for (QTableView* view : {rx, tx, child<QTableView>("MeasurePointListStringGrid")})
            EXPECT_EQ(elided::tableCells(*view), QStringList()) << form << " " << view->objectName().toStdString();
        // The coordinate cells follow the form: zone, easting, northing for UTM/UPS.
        const Electrode p3 = model().getKelver(0).getElectrode(2);
        EXPECT_EQ(coordinateCells(rx, 3, 4, c.columns - 2),
                  p3.getCoordinateText(model().frame(), main->coordinateForm, true))
            << form;
    }
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(SheetWindowTest, SheetExportsWriteTheSheetWithTheChosenSeparator)
{
    showSheets();
    struct Case {
        QAction* item;
        char separator;
        const char* fileTypes;
    };
    const Case cases[] = {{child<QAction>("Comma1"), ',', "Text file  (*.txt);;CSV  (*.csv)"},
                          {child<QAction>("Semicomma1"), ';', "Text file  (*.txt);;CSV  (*.csv)"},
                          {child<QAction>("Space1"), ' ', "Text file  (*.txt)"},
                          {child<QAction>("Tabulation1"), '\t', "Text file  (*.txt);;TSV  (*.tsv)"}};
    for (const Case& c : cases) {
        c.item->trigger();
        const QString sep(QLatin1Char(c.separator));
        const std::string name(1, c.separator);
        EXPECT_TRUE(c.item->isChecked());
        EXPECT_EQ(main->sheetExporter.separator(), c.separator);

        const QString path = file("receivers.txt");
        prompt.paths.push_back(path);
        if (QFileInfo::exists(path))
            prompt.yesNoAnswers.push_back(true); // the file of the case before is replaced
        click(child<QToolButton>("KelverListExport"));
        EXPECT_TRUE(prompt.dialogs.back().contains(QString::fromLatin1(c.fileTypes))) << name;
        const QStringList lines = crlfLines(path);
        ASSERT_EQ(lines.size(), 5) << name;
        // Headers with a blank stand in quotes; data cells never do.
        EXPECT_EQ(lines[0], QStringList({"Kr", "EL", "X", "Y", "Latitude", "Longitude", "\"Survey numbers\""}).join(sep))
            << name;
        EXPECT_TRUE(lines[1].startsWith(QStringList({"1", "P1", "50.00", "50.00", ""}).join(sep))) << name;
        EXPECT_EQ(lines[4], QString(6, QLatin1Char(c.separator))) << name;
    }

    // Each sheet's own button writes its own sheet.
    struct Button {
        QToolButton* button;
        const char* header;
        int lines;
    };
    const Button buttons[] = {{child<QToolButton>("ExportElectrode"), "#\tKr\tCh\tIn\t\"Mid X\"", 4},
                              {child<QToolButton>("KelverListExport"), "Kr\tEL\tX\tY\tLatitude", 5},
                              {child<QToolButton>("CurrentDipoleListExport"), "In\tEL\tX\tY\tLatitude", 4}};
    for (const Button& b : buttons) {
        const QString path = file("sheet.tsv");
        prompt.paths.push_back(path);
        if (QFileInfo::exists(path))
            prompt.yesNoAnswers.push_back(true);
        click(b.button);
        const QStringList lines = crlfLines(path);
        ASSERT_EQ(lines.size(), b.lines) << b.header;
        EXPECT_TRUE(lines[0].startsWith(QString::fromLatin1(b.header))) << lines[0].toStdString();
    }

    // The dialog offers the name confirmed last; cancelling writes nothing.
    QFile::remove(file("sheet.tsv"));
    const std::size_t dialogs = prompt.dialogs.size();
    click(child<QToolButton>("ExportElectrode"));
    EXPECT_EQ(prompt.dialogs.size(), dialogs + 1);
    EXPECT_TRUE(prompt.dialogs.back().contains(file("sheet.tsv")));
    EXPECT_FALSE(QFileInfo::exists(file("sheet.tsv")));
    EXPECT_TRUE(prompt.messages.empty());

    // A file that cannot be written is named in the message.
    const QString blocked = file("missing/folder/sheet.txt");
    prompt.paths.push_back(blocked);
    click(child<QToolButton>("CurrentDipoleListExport"));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("sheet.txt"))) << prompt.messages[0].toStdString();
}

// In the program's own save dialog a name typed without extension takes the one of the file type
// selected, whatever the separator.
TEST_F(SheetWindowTest, AnExportedSheetTakesTheFileTypeSelectedInTheDialog)
{
    showSheets();
    RealDialogs dialogs(prompt, main.get());
    struct Case {
        const char* separator;
        int type;
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {"Comma1", 0, "comma-text", "comma-text.txt"}, {"Comma1", 1, "comma-csv", "comma-csv.csv"},
        {"Semicomma1", 1, "semicolon", "semicolon.csv"}, {"Tabulation1", 1, "tabs", "tabs.tsv"},
        {"Tabulation1", 0, "tabs-text", "tabs-text.txt"}, {"Space1", 0, "blank", "blank.txt"},
        // A typed extension stays as it is.
        {"Comma1", 0, "typed.csv", "typed.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        child<QAction>(c.separator)->trigger();
        bool answered = false;
        QString offered;
        answerNextFileDialog(
            [&](QFileDialog& d) {
                d.setDirectory(folder.path());
                chooseFileType(d, c.type);
                offered = d.selectedNameFilter();
                typeFileName(d, QString::fromLatin1(c.typed));
                confirmFileDialog(d);
            },
            &answered);
        click(child<QToolButton>("KelverListExport"));
        ASSERT_TRUE(answered);
        EXPECT_TRUE(QFileInfo::exists(file(c.written))) << offered.toStdString() << " " << QDir(folder.path()).entryList(QDir::Files).join(QLatin1Char(',')).toStdString();
        const QStringList written = QDir(folder.path()).entryList({QString::fromLatin1(c.typed) + QStringLiteral("*")});
        EXPECT_EQ(written, QStringList{QString::fromLatin1(c.written)});
        EXPECT_EQ(crlfLines(file(c.written)).size(), 5);
    }
    EXPECT_TRUE(prompt.messages.empty());
}

// The save dialog of the sheet exports preselects the position of the file type picked last, in a
// confirmed or a cancelled showing, whatever the separator; the spreadsheet pair shares it.
TEST_F(SheetWindowTest, TheExportDialogPreselectsTheFileTypePickedLast)
{
    showSheets();
    RealDialogs dialogs(prompt, main.get());
    struct Case {
        const char* separator;
        const char* command; // a tool button, or the Spreadsheet... action
        const char* preselected;
        int pick; // -1: none
        const char* typed; // nullptr: cancelled
        const char* written;
    };
    const Case cases[] = {
        {"Comma1", "KelverListExport", "Text file  (*.txt)", 1, "a", "a.csv"},
        {"Comma1", "ExportElectrode", "CSV  (*.csv)", -1, "b", "b.csv"},
        {"Tabulation1", "CurrentDipoleListExport", "TSV  (*.tsv)", -1, "c", "c.tsv"},
        // One type only: it is shown, and the position picked before is kept for later.
        {"Space1", "KelverListExport", "Text file  (*.txt)", -1, "d", "d.txt"},
        {"Semicomma1", "Spreadsheet1", "CSV  (*.csv)", -1, "e", "e_RX.csv"},
        {"Semicomma1", "KelverListExport", "CSV  (*.csv)", 0, nullptr, nullptr},
        {"Comma1", "KelverListExport", "Text file  (*.txt)", 1, nullptr, nullptr},
        {"Tabulation1", "Spreadsheet1", "TSV  (*.tsv)", -1, "f", "f_TX.tsv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.separator) + " " + c.command + " " + c.preselected);
        child<QAction>(c.separator)->trigger();
        bool answered = false;
        QString shown;
        answerNextFileDialog(
            [&](QFileDialog& d) {
                d.setDirectory(folder.path());
                shown = shownFileType(d);
                if (c.pick >= 0)
                    chooseFileType(d, c.pick);
                if (!c.typed) {
                    cancelFileDialog(d);
                    return;
                }
                typeFileName(d, QString::fromLatin1(c.typed));
                confirmFileDialog(d);
            },
            &answered);
        if (QString::fromLatin1(c.command) == QStringLiteral("Spreadsheet1"))
            child<QAction>("Spreadsheet1")->trigger();
        else
            click(child<QToolButton>(c.command));
        ASSERT_TRUE(answered);
        // The dialog draws a type's text with single blanks.
        EXPECT_EQ(shown.simplified(), QString::fromLatin1(c.preselected).simplified());
        if (c.written) {
            EXPECT_TRUE(QFileInfo::exists(file(c.written)))
                << QDir(folder.path()).entryList(QDir::Files).join(QLatin1Char(',')).toStdString();
        }
    }
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(SheetWindowTest, TheSpreadsheetPairHoldsTheSurveyAsItIsNow)
{
    showSheets();
    child<QAction>("Semicomma1")->trigger();
    EXPECT_TRUE(child<QAction>("Spreadsheet1")->isEnabled());

    const QString chosen = file("line.4.csv");
    prompt.paths.push_back(chosen);
    child<QAction>("Spreadsheet1")->trigger();
    EXPECT_FALSE(QFileInfo::exists(chosen));
    const QStringList rx = crlfLines(file("line.4_RX.csv"));
    const QStringList tx = crlfLines(file("line.4_TX.csv"));
    ASSERT_EQ(rx.size(), 5);
    ASSERT_EQ(tx.size(), 4);
    EXPECT_EQ(rx[0], QStringLiteral("Kr;EL;X;Y;Latitude;Longitude;\"Survey numbers\""));
    EXPECT_TRUE(tx[1].startsWith(QStringLiteral("1;CA;150.00;150.00;"))) << tx[1].toStdString();
    EXPECT_TRUE(tx[2].startsWith(QStringLiteral("1;CB;200.00;150.00;"))) << tx[2].toStdString();

    // A pole placed since, the tab not shown again: the pair holds it all the same.
    showCreation();
    choose(PlacementMode::Pole);
    dblClick(5, 2);
    ASSERT_EQ(model().getDipoleCount(), 2);
    prompt.paths.push_back(file("pair"));
    child<QAction>("Spreadsheet1")->trigger();
    const QStringList after = crlfLines(file("pair_TX"));
    ASSERT_EQ(after.size(), 6);
    EXPECT_TRUE(after[3].startsWith(QStringLiteral("2;CA;200.00;50.00;"))) << after[3].toStdString();
    EXPECT_TRUE(after[4].startsWith(QStringLiteral("2;CB;inf;inf;inf;inf;"))) << after[4].toStdString();
    EXPECT_TRUE(prompt.questions.empty());

    // Cancelled: nothing is written or shown.
    QFile::remove(file("pair_RX"));
    child<QAction>("Spreadsheet1")->trigger();
    EXPECT_FALSE(QFileInfo::exists(file("pair_RX")));
    EXPECT_TRUE(prompt.messages.empty());

    // The receiver file fails: the dipole file is not attempted, and the message names the file.
    prompt.paths.push_back(file("none/pair.csv"));
    child<QAction>("Spreadsheet1")->trigger();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("pair_RX.csv"))) << prompt.messages[0].toStdString();
}

// Every export and print writes the survey as it is now, also when the tab was not shown since
// the survey changed (the commands are run as the buttons run them, the tab hidden).
TEST_F(SheetWindowTest, ExportsAndPrintsHoldTheChangesMadeWhileTheTabWasHidden)
{
    showSheets();
    showCreation();
    choose(PlacementMode::Pole);
    dblClick(5, 2);
    ASSERT_EQ(model().getDipoleCount(), 2);
    // Two dipoles by two channels: 4 measure points; 3 receiver and 4 dipole electrodes.
    struct Case {
        void (TMainForm::*command)();
        const char* name;
        int lines;
        const char* lastData;
    };
    const Case cases[] = {{&TMainForm::ExportElectrodeClick, "mp.csv", 6, "4,1,CH2,2,"},
                          {&TMainForm::KelverListExportClick, "rx.csv", 5, "1,P3,100.00,100.00,"},
                          {&TMainForm::CurrentDipoleListExportClick, "tx.csv", 6, "2,CB,inf,inf,inf,inf,"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.paths.push_back(file(c.name));
        (main.get()->*c.command)();
        const QStringList lines = crlfLines(file(c.name));
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_TRUE(lines[c.lines - 2].startsWith(QString::fromLatin1(c.lastData))) << lines[c.lines - 2].toStdString();
    }

    // The print, after an undo of the pole.
    child<QAction>("Undo")->trigger();
    ASSERT_EQ(model().getDipoleCount(), 1);
    const QString pdf = file("mp.pdf");
    main->printDialogRunner = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    main->CurrentDipoleListPrintClick();
    QString text;
    ASSERT_EQ(runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &text), 0);
    EXPECT_TRUE(text.contains(QStringLiteral("CB")));
    EXPECT_FALSE(text.contains(QStringLiteral("inf"))) << text.toStdString();
    EXPECT_TRUE(prompt.messages.empty());
}

// A file that is there is replaced only when the user says yes; the pair asks for its own two.
TEST_F(SheetWindowTest, AnExportAsksBeforeReplacingAFile)
{
    showSheets();
    struct Case {
        const char* command; // a tool button, or the Spreadsheet... action
        const char* chosen;
        std::vector<const char*> there; // files made before the export
        bool yes;
        const char* question; // nullptr: none asked
    };
    const Case cases[] = {
        {"ExportElectrode", "mp.csv", {}, false, nullptr},
        {"KelverListExport", "mp.csv", {"mp.csv"}, false, "mp.csv already exists.\nDo you want to replace it?"},
        {"KelverListExport", "mp.csv", {"mp.csv"}, true, "mp.csv already exists.\nDo you want to replace it?"},
        {"Spreadsheet1", "pair.csv", {"pair.csv"}, false, nullptr},
        {"Spreadsheet1", "pair.csv", {"pair_TX.csv"}, false, "pair_TX.csv already exists.\nDo you want to replace it?"},
        {"Spreadsheet1", "pair.csv", {"pair_RX.csv", "pair_TX.csv"}, true,
         "pair_RX.csv and pair_TX.csv already exist.\nDo you want to replace them?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.chosen + (c.yes ? " yes" : " no"));
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
            QFile::remove(file(name.toLatin1().constData()));
        for (const char* name : c.there) {
            QFile made(file(name));
            ASSERT_TRUE(made.open(QIODevice::WriteOnly));
            made.write("kept");
        }
        prompt.questions.clear();
        prompt.paths.push_back(file(c.chosen));
        prompt.yesNoAnswers = {c.yes};
        if (QString::fromLatin1(c.command) == QStringLiteral("Spreadsheet1"))
            child<QAction>("Spreadsheet1")->trigger();
        else
            click(child<QToolButton>(c.command));
        if (c.question) {
            ASSERT_EQ(prompt.questions.size(), 1u);
            EXPECT_EQ(prompt.questions[0], QString::fromLatin1(c.question));
        } else {
            EXPECT_TRUE(prompt.questions.empty());
        }
        const bool written = !c.question || c.yes;
        const QStringList files = QString::fromLatin1(c.command) == QStringLiteral("Spreadsheet1")
                                      ? QStringList{file("pair_RX.csv"), file("pair_TX.csv")}
                                      : QStringList{file(c.chosen)};
        for (const QString& f : files) {
            const std::string bytes = readAll(f);
            if (written)
                EXPECT_TRUE(bytes.rfind("Kr,", 0) == 0 || bytes.rfind("In,", 0) == 0 || bytes.rfind("#,", 0) == 0)
                    << f.toStdString() << ": " << bytes.substr(0, 20);
            else
                EXPECT_TRUE(bytes == "kept" || bytes.empty()) << f.toStdString() << ": " << bytes.substr(0, 20);
        }
    }
    // The chosen name of the pair is never written.
    EXPECT_EQ(readAll(file("pair.csv")), std::string());
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(SheetWindowTest, TheSeparatorSurvivesARestart)
{
    child<QAction>("Space1")->trigger();
    child<QAction>("Space1")->trigger(); // the checked item stays checked
    EXPECT_TRUE(child<QAction>("Space1")->isChecked());
    EXPECT_FALSE(child<QAction>("Comma1")->isChecked());
    restart();
    const QSettings stored(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(SettingsStore::groupName() + QStringLiteral("/TabSeparateur")).toString(), QStringLiteral("32"));
    EXPECT_TRUE(child<QAction>("Space1")->isChecked());
    EXPECT_EQ(main->sheetExporter.separator(), ' ');

    createGrid();
    showSheets();
    prompt.paths.push_back(file("after-restart.txt"));
    click(child<QToolButton>("CurrentDipoleListExport"));
    const QStringList lines = crlfLines(file("after-restart.txt"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("In EL X Y Latitude Longitude \"Survey numbers\""));
    EXPECT_EQ(lines[1], QStringLiteral("      "));
}

// The file type picked last is kept with the settings and preselected after a restart.
TEST_F(SheetWindowTest, TheExportFileTypeSurvivesARestart)
{
    showSheets();
    {
        RealDialogs dialogs(prompt, main.get());
        bool answered = false;
        answerNextFileDialog(
            [&](QFileDialog& d) {
                chooseFileType(d, 1);
                cancelFileDialog(d);
            },
            &answered);
        click(child<QToolButton>("KelverListExport"));
        ASSERT_TRUE(answered);
    }
    restart();
    const QSettings stored(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(SettingsStore::groupName() + QStringLiteral("/SheetFileType")).toString(), QStringLiteral("1"));
    EXPECT_EQ(main->sheetExporter.fileType(), 1);

    createGrid();
    showSheets();
    RealDialogs dialogs(prompt, main.get());
    bool answered = false;
    QString shown;
    answerNextFileDialog(
        [&](QFileDialog& d) {
            shown = shownFileType(d);
            cancelFileDialog(d);
        },
        &answered);
    click(child<QToolButton>("KelverListExport"));
    ASSERT_TRUE(answered);
    EXPECT_EQ(shown.simplified(), QStringLiteral("CSV (*.csv)"));
    EXPECT_TRUE(prompt.messages.empty());
}

// Each sheet prints in its column tiles to a PDF file: the leading columns on the first pages, the
// rest on the next, every tile's header row on its first page.
TEST_F(SheetWindowTest, PrintingASheetGoesThroughThePrintStep)
{
    showSheets();
    QString pdf;
    bool confirm = true;
    int steps = 0;
    main->printDialogRunner = [&](QPrinter& printer) {
        ++steps;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return confirm;
    };
    struct Case {
        QToolButton* button;
        // The texts of each page, and texts of the other tile that it does not show.
        std::vector<QStringList> pages;
        std::vector<QStringList> absent;
    };
    // One receiver and one dipole: a page of rows per tile.
    const Case cases[] = {
        {child<QToolButton>("PrintElectrode"),
         {{"#", "Kr", "Ch", "In", "Mid X", "Mid Y", "Report point", "CH1", "CH2"}, {"Survey numbers"}},
         {{"Survey numbers"}, {"Mid X", "CH1"}}},
        {child<QToolButton>("KelverListPrint"),
         {{"Kr", "EL", "P1", "P3", "100.00", "Latitude"}, {"Longitude", "Survey numbers"}},
         {{"Longitude", "Survey numbers"}, {"Latitude", "P1"}}},
        {child<QToolButton>("CurrentDipoleListPrint"),
         {{"In", "EL", "CA", "CB", "150.00", "200.00", "Latitude"}, {"Longitude", "Survey numbers"}},
         {{"Longitude"}, {"Latitude", "CA"}}},
    };
    for (const Case& c : cases) {
        const std::string name = c.button->objectName().toStdString();
        SCOPED_TRACE(name);
        pdf = file("sheet.pdf");
        QFile::remove(pdf);
        click(c.button);
        ASSERT_TRUE(QFileInfo::exists(pdf));
        QString info;
        ASSERT_EQ(runTool(QStringLiteral("pdfinfo"), {pdf}, &info), 0);
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(c.pages.size()))))
            << info.toStdString();
        for (std::size_t page = 0; page < c.pages.size(); ++page) {
            QString text;
            const QString number = QString::number(page + 1);
            ASSERT_EQ(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                                                             pdf, QStringLiteral("-")},
                              &text),
                      0);
            for (const QString& t : c.pages[page])
                EXPECT_TRUE(text.contains(t)) << "page " << page + 1 << ": " << t.toStdString() << " in\n"
                                              << text.toStdString();
            for (const QString& t : c.absent[page])
                EXPECT_FALSE(text.contains(t)) << "page " << page + 1 << ": " << t.toStdString() << " in\n"
                                               << text.toStdString();
        }
        if (const QByteArray dir = qgetenv("KELVE_SCREENSHOT_DIR"); !dir.isEmpty())
            QFile::copy(pdf, QDir(QString::fromLocal8Bit(dir)).filePath(c.button->objectName() + QStringLiteral(".pdf")));
    }
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(prompt.messages.empty());

    // Cancelled at the print step: nothing is printed.
    confirm = false;
    pdf = file("cancelled.pdf");
    click(child<QToolButton>("PrintElectrode"));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(prompt.messages.empty());

    // A job that cannot start says so.
    confirm = true;
    pdf = file("no/such/folder/sheet.pdf");
    click(child<QToolButton>("KelverListPrint"));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("sheet.pdf"))) << prompt.messages[0].toStdString();
}

// A sheet of many rows prints all the row pages of its first column tile, then those of the next:
// tiles x row pages pages, to a printer as to a PDF file, at lengths scaled from the page.
TEST_F(SheetWindowTest, ASheetPrintsInColumnTilesThenPagesOfSixtyRows)
{
    // 21 receivers and 32 dipoles on a 40 x 20 grid: 1344 measure points, 63 receiver and 64 dipole
    // electrodes.
    open(40, 20);
    for (int i = 0; i < 21; ++i)
        ASSERT_TRUE(editSurvey(main->session(),
                               [i](KelverGrid& g) { return g.addKelver(2 + (i % 10) * 3, 6 + (i / 10) * 3, {}); }));
    for (int j = 0; j < 32; ++j)
        ASSERT_TRUE(editSurvey(main->session(), [j](KelverGrid& g) {
            return g.addDipole(1 + (j % 13) * 3, 15 + (j / 13) * 2, 2 + (j % 13) * 3, 15 + (j / 13) * 2, {}, false);
        }));
    main->resize(1700, 700);
    showSheets();
    main->printDialogRunner = [](QPrinter&) { return true; };
    std::optional<RecordingPrintCanvas> recorder;
    int pageWidth = 0;
    main->printCanvasFor = [&](QPrinter&) -> PrintCanvas& { return recorder.emplace(pageWidth, 6826); };
    struct Case {
        const char* button;
        const SheetTable& sheet;
        int pageWidth; // in layout units: the first tile with its margins
        int columns;
        int rows;
        int perTile;
        std::vector<int> tileWidths; // the first tile's boxes, left to right
    };
    const Case cases[] = {
        {"PrintElectrode", main->measurePointSheet, 4250, 9, 1346, 7, {350, 350, 350, 700, 700, 700, 700}},
        {"KelverListPrint", main->receiverSheet, 2500, 7, 65, 5, {350, 350, 350, 350, 700}},
        {"CurrentDipoleListPrint", main->dipoleSheet, 2500, 7, 66, 5, {350, 350, 350, 350, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        pageWidth = c.pageWidth;
        recorder.reset();
        click(child<QToolButton>(c.button));
        ASSERT_TRUE(recorder);
        ASSERT_EQ(c.sheet.colCount(), c.columns);
        ASSERT_EQ(c.sheet.rowCount(), c.rows);
        const int tiles = (c.columns + c.perTile - 1) / c.perTile;
        const int rowPages = (c.rows + 59) / 60;
        ASSERT_EQ(tiles, 2);
        ASSERT_EQ(recorder->pages.size(), static_cast<std::size_t>(tiles * rowPages));
        EXPECT_EQ(recorder->ended, 1);
        EXPECT_EQ(recorder->aborted, 0);
        for (int tile = 0; tile < tiles; ++tile) {
            const int firstCol = tile * c.perTile;
            const int cols = std::min(c.perTile, c.columns - firstCol);
            for (int page = 0; page < rowPages; ++page) {
                SCOPED_TRACE("tile " + std::to_string(tile) + " page " + std::to_string(page));
                const RecordingPrintCanvas::Page& printed = recorder->pages[std::size_t(tile * rowPages + page)];
                const int firstRow = page * 60;
                const int rows = std::min(60, c.rows - firstRow);
                ASSERT_EQ(printed.texts.size(), std::size_t(rows * cols));
                for (int r = 0; r < rows; ++r) {
                    for (int k = 0; k < cols; ++k) {
                        const auto& t = printed.texts[std::size_t(r * cols + k)];
                        ASSERT_EQ(t.text, c.sheet.cell(firstCol + k, firstRow + r).toStdString()) << r << ", " << k;
                    }
                }
                // Device units are layout units on this page: rows of 100 from 200 down, boxes from 200 across.
                int left = 200;
                for (int k = 0; k < cols; ++k) {
                    const int width = tile == 0 ? c.tileWidths[std::size_t(k)] : 700;
                    EXPECT_EQ(printed.boxes[std::size_t(k)], (PrintRect{left, 200, left + width, 300})) << k;
                    left += width;
                }
                EXPECT_EQ(printed.boxes.back().bottom, 200 + rows * 100);
            }
        }
    }
    EXPECT_TRUE(prompt.messages.empty());

    // To a PDF file, the same pages.
    main->printCanvasFor = nullptr;
    const QString pdf = file("many.pdf");
    main->printDialogRunner = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    click(child<QToolButton>("KelverListPrint"));
    QString info;
    ASSERT_EQ(runTool(QStringLiteral("pdfinfo"), {pdf}, &info), 0);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n")))) << info.toStdString();
    QString second;
    ASSERT_EQ(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                                    QStringLiteral("2"), pdf, QStringLiteral("-")},
                      &second),
              0);
    // Rows 60 to 64 of the first tile: no header.
    EXPECT_FALSE(second.contains(QStringLiteral("Latitude"))) << second.toStdString();
    EXPECT_TRUE(second.contains(main->receiverSheet.cell(1, 60))) << second.toStdString();
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(SheetWindowTest, TheSheetTabLaysTheThreeSheetsSideBySide)
{
    showSheets();
    const QImage image = child<QWidget>("ViewSheetTbs")->grab().toImage();
    if (const QByteArray dir = qgetenv("KELVE_SCREENSHOT_DIR"); !dir.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("view_sheet_tab.png")));
    ASSERT_FALSE(image.isNull());

    // Left to right: measure points, receivers, dipoles, each above its print and export buttons.
    EXPECT_EQ(child<QWidget>("Panel3")->x(), child<QWidget>("Panel2")->x() + child<QWidget>("Panel2")->width());
    EXPECT_EQ(child<QWidget>("Panel4")->x(), child<QWidget>("Panel3")->x() + child<QWidget>("Panel3")->width());
    for (QToolButton* b : {child<QToolButton>("PrintElectrode"), child<QToolButton>("ExportElectrode")}) {
        EXPECT_GT(b->mapTo(child<QWidget>("Panel2"), QPoint(0, 0)).y(), child<QTableView>("MeasurePointListStringGrid")->height() - 1);
        EXPECT_TRUE(b->isVisible());
    }
    EXPECT_EQ(child<QToolButton>("PrintElectrode")->toolTip(), QStringLiteral("Print"));
    EXPECT_EQ(child<QToolButton>("CurrentDipoleListExport")->toolTip(), QStringLiteral("Export electrodes grid"));

    // Header texts and data cells are drawn; the blank last row is empty.
    QTableView* rx = child<QTableView>("KelverListStringGrid");
    const QPoint at = rx->mapTo(child<QWidget>("ViewSheetTbs"), QPoint(0, 0));
    QHeaderView* header = rx->horizontalHeader();
    const QRect latitude(at + header->pos() + QPoint(header->sectionViewportPosition(4), 0),
                         QSize(header->sectionSize(4), header->height()));
    EXPECT_GT(darkPixels(image, latitude.adjusted(2, 2, -2, -2)), 5);
    const QPoint viewport = rx->viewport()->mapTo(child<QWidget>("ViewSheetTbs"), QPoint(0, 0));
    const QRect p1x = rx->visualRect(rx->model()->index(0, 2)).translated(viewport).adjusted(2, 2, -2, -2);
    const QRect blank = rx->visualRect(rx->model()->index(3, 2)).translated(viewport).adjusted(2, 2, -2, -2);
    EXPECT_GT(darkPixels(image, p1x), 5);
    EXPECT_EQ(darkPixels(image, blank), 0);

    // A window narrower than the three sheets scrolls sideways.
    main->resize(900, 700);
    QApplication::processEvents();
    EXPECT_GT(child<QScrollArea>("ScrollBox2")->horizontalScrollBar()->maximum(), 0);
}

// In a window narrower than their designed widths, the three sheets narrow their columns to fit side by side,
// in every coordinate form, every column whole; a header narrowed below its one line wraps at its
// blanks and the header grows to show every line. The tab scrolls sideways only below the least
// their texts need.
TEST_F(SheetWindowTest, TheSheetsNarrowToFitTheWindowWithoutCuttingAText)
{
    showSheets();
    auto* box = child<QScrollArea>("ScrollBox2");
    for (const int windowWidth : {1760, 1600}) {
        for (const char* form : {"LatLongDecimalAction", "LatLongDMSAction", "UTMAction"}) {
            SCOPED_TRACE(QStringLiteral("%1 px, %2").arg(windowWidth).arg(QLatin1String(form)).toStdString());
            child<QAction>(form)->trigger();
            main->resize(2600, 900);
            QApplication::processEvents();
            const int designed = child<QWidget>("Panel2")->width() + child<QWidget>("Panel3")->width() + child<QWidget>("Panel4")->width();
            main->resize(windowWidth, 900);
            QApplication::processEvents();
            // The designed widths do not fit here: the columns narrow.
            ASSERT_GT(designed, box->viewport()->width());
            EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
            QWidget* last = child<QWidget>("Panel4");
            EXPECT_LE(last->mapTo(box->viewport(), QPoint(last->width(), 0)).x(), box->viewport()->width());
            for (const char* name : {"MeasurePointListStringGrid", "KelverListStringGrid", "CurrentDipoleListStringGrid"}) {
                const QTableView* view = child<QTableView>(name);
                EXPECT_EQ(elided::tableCells(*view), QStringList()) << name;
                EXPECT_GE(view->horizontalHeader()->height(), view->horizontalHeader()->sizeHint().height()) << name;
            }
            if (const QByteArray dir = qgetenv("KELVE_SCREENSHOT_DIR"); !dir.isEmpty())
                main->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("sheets_%1_%2.png").arg(windowWidth).arg(QLatin1String(form))));
        }
    }
    // Back at a width with room, every header is on one line again.
    main->resize(2600, 900);
    QApplication::processEvents();
    const QAbstractItemModel* mp = child<QTableView>("MeasurePointListStringGrid")->model();
    EXPECT_EQ(mp->headerData(8, Qt::Horizontal).toString(), QStringLiteral("Survey numbers"));
}

// A survey past half a million measure points opens whole, and its sheets make any row the view
// asks for: the first, a middle and the last row read as the measure points compute them.
TEST_F(SheetWindowTest, ASurveyPastHalfAMillionMeasurePointsOpensAndItsRowsReadAsComputed)
{
    // 501 receivers and 500 poles (CB at infinity) sharing survey number 1: 501,000 points.
    constexpr int receivers = 501;
    constexpr int poles = 500;
    constexpr double spacing = 2.0;
    SurveyDocument d;
    d.model.createGrid({makeGeoCoords(45.5, 6.25), 0.0, spacing, spacing, 1000, 400});
    for (int i = 0; i < receivers; ++i)
        ASSERT_TRUE(d.model.addKelver(2 + (i % 240) * 4, 2 + (i / 240) * 3, {1}));
    for (int j = 0; j < poles; ++j)
        ASSERT_TRUE(d.model.addDipole(1 + j % 990, 200 + (j / 990) * 2 + (j % 7), 99999, 99999, {1}, true));
    d.dialog.setFrame(d.model.frame());
    d.dialog.parameters.sizeX = d.model.frame().sizeX;
    d.dialog.parameters.sizeY = d.model.frame().sizeY;
    d.dialog.parameters.spacingX = spacing;
    d.dialog.parameters.spacingY = spacing;
    d.dialog.parameters.origin = d.model.frame().origin;
    const QString path = file("many.tom");
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const std::string bytes = writeSurveyBytes(d);
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    main->openSurveyFile(path.toStdString());
    ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    ASSERT_EQ(model().getKelverCount(), receivers);
    showSheets();

    QTableView* mp = child<QTableView>("MeasurePointListStringGrid");
    const int points = 2 * receivers * poles;
    ASSERT_EQ(shownRows(mp), points + 2);
    EXPECT_EQ(shownRows(child<QTableView>("KelverListStringGrid")), 3 * receivers + 2);
    EXPECT_EQ(shownRows(child<QTableView>("CurrentDipoleListStringGrid")), 2 * poles + 2);

    // In metres from node (1, 1).
    struct Point {
        double x;
        double y;
    };
    const auto metres = [&](const Electrode& e) { return Point{(e.getX() - 1) * spacing, (e.getY() - 1) * spacing}; };
    const auto distance = [](Point p, Point q) { return std::hypot(p.x - q.x, p.y - q.y); };
    const Point remote{99999999.0, 99999999.0};
    std::vector<int> checkedRows;
    for (const int row : {1, points / 2 + 778, points}) {
        SCOPED_TRACE(row);
        // Dipoles outer, receivers inner, channel 1 then 2.
        const int p = row - 1;
        const Kelver& k = model().getKelvers()[static_cast<std::size_t>((p % (2 * receivers)) / 2)];
        const CurrentDipole& pole = model().getDipoles()[static_cast<std::size_t>(p / (2 * receivers))];
        const int channel = p % 2 + 1;
        const Point a = metres(pole.getElectrode(0));
        const Point m = metres(k.getElectrode(channel == 2 ? 2 : 0));
        const Point n = metres(k.getElectrode(1));
        // The remote CB lies off the grid: the current centre is CA, the report point halfway
        // between it and the potential dipole's centre.
        const Point report{(a.x + (m.x + n.x) / 2) / 2, (a.y + (m.y + n.y) / 2) / 2};
        // With CB remote the depth is 0.35 of the longer distance from CA to M and N.
        const double depth = 0.35 * std::max(distance(a, m), distance(a, n));
        const double k1 = 1 / distance(a, m) - 1 / distance(a, n) + 1 / distance(remote, n) - 1 / distance(remote, m);
        const double factor = 6.28318 / k1;
        const QStringList expected{QString::number(row),
                                   QString::number(k.getId()),
                                   QStringLiteral("CH%1").arg(channel),
                                   QString::number(pole.getId()),
                                   numbertext::pattern(report.x, 2),
                                   numbertext::pattern(report.y, 2),
                                   numbertext::pattern(-depth, 1),
                                   numbertext::pattern(factor, 1),
                                   QStringLiteral("1")};
        QStringList shown;
        for (int c = 0; c < 9; ++c)
            shown << shownCell(mp, c, row);
        EXPECT_EQ(shown, expected);
        checkedRows.push_back(row - 1);
    }
    EXPECT_EQ(shownCell(mp, 0, points + 1), QString());
    // Their texts fit their columns, which were sized without reading the rows.
    auto* sheetView = qobject_cast<SheetView*>(mp);
    ASSERT_NE(sheetView, nullptr);
    for (const int row : checkedRows) {
        sheetView->showRow(row);
        EXPECT_EQ(elided::tableCells(*mp, {sheetView->shownIndex(row, 0).row()}), QStringList()) << row;
    }

    // The last row is reached at once, and drawn.
    mp->scrollToBottom();
    QApplication::processEvents();
    const QModelIndex last = sheetView->shownIndex(points - 1, 0);
    ASSERT_TRUE(last.isValid());
    EXPECT_TRUE(mp->viewport()->rect().intersects(mp->visualRect(last)));
    EXPECT_TRUE(prompt.messages.empty());
}
