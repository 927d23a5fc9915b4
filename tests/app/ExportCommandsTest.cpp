// The position exports and View on Google Earth through the main window.
#include "SheetWindowFixture.h"

#include <QFileInfo>
#include <QLineEdit>

// Runs the export and Google Earth actions of the main window on a prepared survey, with the
// prompt supplying file paths and recording dialogs, messages and opened files. Each test queues a
// path, triggers an action and reads back the file written. An action without a queued path counts
// as cancelled. Later tests change the survey or the grid name first, to see how the output and
// the preset name follow.
TEST_F(SheetWindowTest, EachPositionExportWritesItsFile)
{
    struct Case {
        QAction* command;
        const char* fileName;
        const char* fileType;
        // The beginning of each expected line; the number of entries also fixes how many lines the
        // file must have.
        QStringList lineStarts;
    };
    // The electrode file has one line for each pair of neighbouring receiver electrodes. P1
    // (50,50), P2 (50,100) and P3 (100,100) give the pairs P1-P2 and P2-P3, both with the dipole
    // ends (150,150) and (200,150) in front. The other two files have one line for each electrode,
    // five in all.
    const Case cases[] = {
        {child<QAction>("Exportpositions1"),
         "positions.txt",
         "File text (*.txt)",
         {"xA,yA,zA,xB,yB,zB,xM,yM,zM,xN,yN,zN,xReportPoint,yReportPoint,zReportPoint", "150,150,0,200,150,0,50,50,0,50,100,0,",
          "150,150,0,200,150,0,50,100,0,100,100,0,"}},
        {child<QAction>("ExportPositions"),
         "viewer.txt",
         "File text (*.txt)",
         {"IN0001@000000_000000_Ca,150,150", "IN0001@000000_000000_Cb,200,150", "VP0001@000000_000000_P1,50,50",
          "VP0001@000000_000000_P2,50,100", "VP0001@000000_000000_P3,100,100"}},
        {child<QAction>("ExportPosKN"),
         "network.csv",
         "Comma separated value (*.csv)",
         {"1,a,", "1,b,", "1,p1,", "1,p2,", "1,p3,"}},
    };
    for (const Case& c : cases) {
        const std::string name = c.command->objectName().toStdString();
        EXPECT_TRUE(c.command->isEnabled()) << name;
        const QString path = file(c.fileName);
        prompt.paths.push_back(path);
        c.command->trigger();
        // The dialog is preset to the grid name and asks before replacing a file.
        ASSERT_FALSE(prompt.dialogs.empty()) << name;
        EXPECT_TRUE(prompt.dialogs.back().contains(QString::fromLatin1(c.fileType))) << name;
        EXPECT_TRUE(prompt.dialogs.back().endsWith(QStringLiteral(" | Position | confirm")))
            << prompt.dialogs.back().toStdString();
        const QStringList lines = crlfLines(path);
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(lines.size(), c.lineStarts.size()) << name;
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(c.lineStarts[i])) << name << ": " << lines[i].toStdString();
    }
    // Network positions are UTM/UPS metres with six decimals.
    const QStringList network = crlfLines(file("network.csv"));
    ASSERT_FALSE(network.isEmpty());
    const QStringList fields = network[0].split(QLatin1Char(','));
    ASSERT_EQ(fields.size(), 4);
    // Counts the characters after the decimal point of the third field.
    EXPECT_EQ(fields[2].section(QLatin1Char('.'), 1).size(), 6) << fields[2].toStdString();
    EXPECT_TRUE(prompt.messages.empty());

    // Cancelled: no file; a file that cannot be written is named in the message.
    child<QAction>("Exportpositions1")->trigger();
    EXPECT_TRUE(prompt.messages.empty());
    // The folder "none" does not exist. The export has to report that and must not create it.
    prompt.paths.push_back(file("none/viewer.txt"));
    child<QAction>("ExportPositions")->trigger();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].contains(QStringLiteral("viewer.txt"))) << prompt.messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(file("none")));
}

// The network file has no zone column, and keeps none: when its positions fall in several zones the
// message after the export names them. The dipole's CA (node 4, 150 m east of the origin) and CB
// (node 5, 200 m) lie either side of 6 E.
TEST_F(SheetWindowTest, TheNetworkExportNamesTheZonesWhenItsPositionsFallInSeveral)
{
    SurveyGridValues edited = dialog->getValues();
    // The distances below hold only if the grid's rows run due east, which needs a zero azimuth.
    ASSERT_EQ(edited.azimuth, 0.0);
    // One degree of longitude at 45 N is about 78847 m, so the origin lies 175 m west of 6 E. CA
    // at 150 m is then 25 m west of the zone boundary, in 31N, and CB at 200 m is 25 m east of it,
    // in 32N.
    edited.origin = makeGeoCoords(45.0, 6.0 - 175.0 / 78847.0);
    main->applySurveyGridValues(edited);
    const QString path = file("zones.csv");
    prompt.paths.push_back(path);
    child<QAction>("ExportPosKN")->trigger();

    const QStringList lines = crlfLines(path);
    ASSERT_EQ(lines.size(), 5);
    for (const QString& line : lines)
        EXPECT_EQ(line.count(QLatin1Char(',')), 3) << line.toStdString();
    // The message is a remark, not a failure: the file has already been written with all five
    // positions.
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages.front(),
              QStringLiteral("The eastings and northings in \"%1\" fall in more than one zone: 31N and 32N. The file "
                             "names no zone, so positions of different zones cannot be told apart in it.")
                  .arg(path));
}

TEST_F(SheetWindowTest, TheNetworkDialogKeepsTheFolderOfTheFirstGridNameWithAFolder)
{
    struct Run {
        QString gridName;
        QString preset;
    };
    const QString lake = file("Lake");
    // "Bare" is offered as it is, because no folder is known yet. The full path of Lake sets the
    // folder, which then goes in front of "Hill".
    const Run runs[] = {{QStringLiteral("Bare"), QStringLiteral("Bare")},
                        {lake, lake},
                        {QStringLiteral("Hill"), file("Hill")}};
    for (const Run& r : runs) {
        main->session().setGridName(r.gridName.toStdString());
        child<QAction>("ExportPosKN")->trigger(); // cancelled
        EXPECT_TRUE(prompt.dialogs.back().endsWith(QStringLiteral(" | ") + r.preset + QStringLiteral(" | confirm")))
            << prompt.dialogs.back().toStdString();
    }
    // The folder is kept although all three dialogs were cancelled, so it comes from the grid name
    // and not from a confirmed file.
    EXPECT_EQ(main->csvDefaultFolder, folder.path());
}

TEST_F(SheetWindowTest, ViewOnGoogleEarthOpensAWellFormedPositionKml)
{
    // The grid name goes into the document's name element; the file is still called Position.kml.
    dialogChild<QLineEdit>("GridNameEdt")->setText(QStringLiteral("Lake line"));
    struct Case {
        QAction* trigger;
        bool elevated;
    };
    // The toolbar buttons run the same commands as the menu items.
    const Case cases[] = {{child<QAction>("ViewOnGoogleEarth"), false},
                          {child<QAction>("ToolButton15"), true},
                          {child<QAction>("ToolButton11"), false},
                          {child<QAction>("ViewOnGoogleEarthElev"), true}};
    QString first;
    for (const Case& c : cases) {
        const std::string name = c.trigger->objectName().toStdString();
        EXPECT_TRUE(c.trigger->isEnabled()) << name;
        // Cleared for each case so that the count below refers to this trigger alone.
        prompt.opened.clear();
        c.trigger->trigger();
        ASSERT_EQ(prompt.opened.size(), 1u) << name;
        const QString path = prompt.opened[0];
        EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Position.kml"));
        EXPECT_TRUE(QFileInfo(path).isAbsolute());
        if (first.isEmpty())
            first = path;
        EXPECT_EQ(path, first) << "every run replaces the same file";
        QString output;
        // xmllint with --noout only parses the file and exits with 0 when it is well formed, so
        // the tool has to be installed where the tests run.
        EXPECT_EQ(runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}, &output), 0) << name;
        const std::string kml = readAll(path);
        EXPECT_NE(kml.find("<name>Lake line</name>"), std::string::npos) << name;
        EXPECT_NE(kml.find("<name>Kelver electrodes</name>"), std::string::npos) << name;
        // Only the elevated document looks at the raised survey.
        EXPECT_EQ(kml.find("<LookAt>") != std::string::npos, c.elevated) << name;
    }
    EXPECT_TRUE(prompt.messages.empty());
}
