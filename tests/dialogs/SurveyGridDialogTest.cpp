// The survey-grid dialog: its edits, checks and what OK applies.
#include "support/AppFixture.h"

#include "files/SurveyFile.h"
#include "model/GridDefinition.h"
#include "platform/widgets/UpDown.h"
#include "support/ElidedTexts.h"
#include "support/SurveySetUp.h"

#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <sstream>
#include <vector>

// The sizes, spacings and origin exist twice, in the values themselves and in their `parameters`.
// Both copies have to start alike, and the origin edit has to show the same point.
TEST_F(AppTest, DialogStartsWithTheDesignValues)
{
    start();
    const SurveyGridValues& v = dialog->getValues();
    EXPECT_EQ(v.sizeX, 40u);
    EXPECT_EQ(v.sizeY, 20u);
    EXPECT_EQ(v.spacingX, 50.0);
    EXPECT_EQ(v.spacingY, 50.0);
    EXPECT_EQ(v.azimuth, 0.0);
    EXPECT_NEAR(v.origin.Latitude(), 45.0, 1e-12);
    EXPECT_NEAR(v.origin.Longitude(), 3.0, 1e-12);
    EXPECT_EQ(v.parameters.sizeX, 40);
    EXPECT_EQ(v.parameters.sizeY, 20);
    EXPECT_EQ(v.parameters.spacingX, 50.0);
    EXPECT_EQ(v.parameters.spacingY, 50.0);
    EXPECT_NEAR(v.parameters.origin.Latitude(), 45.0, 1e-12);
    EXPECT_EQ(v.parameters.nameText(), "Position");
    EXPECT_EQ(dialogChild<QLineEdit>("CoordinatesEdit")->text(), toDisplayString(v.origin, CoordinateFormat::LatLongDecimal, false));
    EXPECT_FALSE(dialog->isOriginTextRed());
}

// An open writes the survey's values into the dialog's fields, hidden or shown: the exports read the
// grid name from the hidden dialog's name box.
TEST_F(AppTest, AnOpenSurveysValuesReachTheDialogHiddenOrShown)
{
    start();
    // Opens a copy of the current document with another spacing and a matching name, under the
    // same path, as an open from a file would bring in new values.
    auto openWithSpacing = [this](double spacing) {
        SurveyDocument document = main->session().document(CoordinateFormat::LatLongDecimal);
        document.dialog.spacingX = spacing;
        // std::to_string writes six decimals, so 12.5 gives the name "Opened 12.500000" that the
        // checks expect.
        document.dialog.parameters.setName("Opened " + std::to_string(spacing));
        takePlanned(main->session(), std::move(document), main->session().path());
    };
    ASSERT_FALSE(dialog->isVisible());
    openWithSpacing(12.5);
    EXPECT_EQ(dialog->nameBoxText(), QStringLiteral("Opened 12.500000"));
    dialog->show();
    EXPECT_EQ(dialogChild<QLineEdit>("XGridSpacingEdit")->text(), QStringLiteral("12.5"));
    // 40 nodes at 12.5 m make 500 m; the extent has to follow the opened spacing, not just the
    // edit.
    EXPECT_EQ(dialogChild<QLabel>("GridSizeXLbl")->text(), QStringLiteral("500 m"));
    openWithSpacing(7.25);
    EXPECT_EQ(dialogChild<QLineEdit>("XGridSpacingEdit")->text(), QStringLiteral("7.25"));
    dialog->hide();
    openWithSpacing(3.5);
    EXPECT_EQ(dialog->nameBoxText(), QStringLiteral("Opened 3.500000"));
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(AppTest, FormShowWritesTheValuesAndTheExtents)
{
    start();
    // Called directly, without showing the dialog: it fills the edits and the extents from the
    // stored values.
    dialog->FormShow();
    EXPECT_EQ(dialogChild<QLineEdit>("XGridSpacingEdit")->text(), QStringLiteral("50"));
    EXPECT_EQ(dialogChild<QLineEdit>("XGridSizeEdit")->text(), QStringLiteral("40"));
    // The extent is nodes times spacing: 40 x 50 = 2000 across and 20 x 50 = 1000 along y.
    EXPECT_EQ(dialogChild<QLabel>("GridSizeXLbl")->text(), QStringLiteral("2000 m"));
    EXPECT_EQ(dialogChild<QLabel>("GridSizeYLbl")->text(), QStringLiteral("1000 m"));
    {
        SurveyGridValues edited = dialog->getValues();
        edited.spacingX = 12.4;
        edited.sizeX = 3;
        edited.azimuth = 12.5;
        dialog->setValues(edited);
    }
    dialog->FormShow();
    EXPECT_EQ(dialogChild<QLineEdit>("XGridSpacingEdit")->text(), QStringLiteral("12.4"));
    // 3 x 12.4 is 37.2; the label shows whole metres.
    EXPECT_EQ(dialogChild<QLabel>("GridSizeXLbl")->text(), QStringLiteral("37 m"));
    EXPECT_EQ(dialogChild<QLineEdit>("AzimuthEdit")->text(), QStringLiteral("12.5"));
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(AppTest, TypingUpdatesTheExtentAndIsLimitedToDigits)
{
    start();
    dialog->show();
    dialogChild<QLineEdit>("XGridSizeEdit")->clear();
    // Sent as key presses, because setText() would pass by the check that holds typing to digits.
    // The letters drop out and 1 and 2 stay.
    QTest::keyClicks(dialogChild<QLineEdit>("XGridSizeEdit"), QStringLiteral("1a2b"));
    EXPECT_EQ(dialogChild<QLineEdit>("XGridSizeEdit")->text(), QStringLiteral("12"));
    // 12 nodes at the design spacing of 50 m.
    EXPECT_EQ(dialogChild<QLabel>("GridSizeXLbl")->text(), QStringLiteral("600 m"));
    QTest::keyClicks(dialogChild<QLineEdit>("XGridSizeEdit"), QStringLiteral("345"));
    // 345 typed after 12 would give 12345; the edit stops at four digits, so the 5 is lost.
    EXPECT_EQ(dialogChild<QLineEdit>("XGridSizeEdit")->text(), QStringLiteral("1234"));
    // Unreadable spacing text shows no extent: it says so.
    dialogChild<QLineEdit>("XGridSpacingEdit")->setText(QStringLiteral("x"));
    EXPECT_EQ(dialogChild<QLabel>("GridSizeXLbl")->text(), QStringLiteral("not a number"));
    // The up-down arrow wraps past 9999.
    dialogChild<QLineEdit>("XGridSizeEdit")->setText(QStringLiteral("9999"));
    // One step up from 9999 gives 1, not 0, since a grid needs at least one node; the step down
    // goes back the same way.
    dialogChild<UpDown>("XGridSizeUpDown")->stepUp();
    EXPECT_EQ(dialogChild<QLineEdit>("XGridSizeEdit")->text(), QStringLiteral("1"));
    dialogChild<UpDown>("XGridSizeUpDown")->stepDown();
    EXPECT_EQ(dialogChild<QLineEdit>("XGridSizeEdit")->text(), QStringLiteral("9999"));
    dialog->reject();
}

// The extent beside the node counts reads the texts as OK reads them: it shows a length only when
// OK would apply it, says why not otherwise (OK's message in its tool tip), and shows it whole.
TEST_F(AppTest, TheExtentShowsWhatOkWouldApply)
{
    struct Case {
        bool commaLocale;
        const char* spacing;
        const char* nodes;
        const char* extent;
        bool applied;
    };
    // The limit is on the length, nodes times spacing: 100 x 9999 = 999900 m still fits under 1000
    // km, while 101 x 9999 = 1009899 m does not. The decimal separator is the locale's own, so
    // "2,5" is a number in the German cases and "2.5" is not.
    const Case cases[] = {
        {false, "2.5", "40", "100 m", true},
        {false, "2,5", "40", "not a number", false},
        {false, "1e30", "40", "over 1000 km", false},
        {false, "100", "9999", "999900 m", true},
        {false, "101", "9999", "over 1000 km", false},
        {false, "0", "40", "out of range", false},
        {false, "-5", "40", "out of range", false},
        {false, "inf", "40", "out of range", false},
        {false, "50", "0", "out of range", false},
        {false, "50", "", "not a number", false},
        {true, "2,5", "40", "100 m", true},
        {true, "2.5", "40", "not a number", false},
    };
    // A default-constructed QLocale copies the current default. It is put back at the end, because
    // the default holds for the whole process and so for the tests that follow.
    const QLocale saved;
    for (const bool xAxis : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(xAxis ? "X " : "Y ") + c.spacing + " x " + c.nodes);
            // A fresh window for each case: a grid applied by the case before would make hasGrid()
            // true whatever OK does now. The locale is changed while no window is up, so that the
            // new one starts with it.
            stop(false);
            QLocale::setDefault(c.commaLocale ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
            start();
            dialog->show();
            dialog->FormShow();
            prompt.messages.clear();
            const char* spacingEdit = xAxis ? "XGridSpacingEdit" : "YGridSpacingEdit";
            dialogChild<QLineEdit>(spacingEdit)->setText(QString::fromLatin1(c.spacing));
            dialogChild<QLineEdit>(xAxis ? "XGridSizeEdit" : "YGridSizeEdit")->setText(QString::fromLatin1(c.nodes));
            // Lets the layout take in the new text before the label is checked for being cut
            // short.
            QApplication::processEvents();
            const QLabel* extent = dialogChild<QLabel>(xAxis ? "GridSizeXLbl" : "GridSizeYLbl");
            EXPECT_EQ(extent->text().toStdString(), c.extent);
            // An empty list means that no label or edit in the dialog shows its text shortened.
            EXPECT_EQ(elided::labelsAndEdits(*dialog), QStringList());
            dialog->OkSpeedButtonClick();
            // Ties the label to OK: a length shown has to go with a grid made, and a reason shown
            // with none made.
            EXPECT_EQ(main->session().hasGrid(), c.applied);
            if (c.applied) {
                EXPECT_TRUE(prompt.messages.empty());
                EXPECT_TRUE(extent->toolTip().isEmpty());
            } else {
                // An ASSERT, because the first message is read right below.
                ASSERT_EQ(prompt.messages.size(), 1u);
                EXPECT_EQ(extent->toolTip(), prompt.messages[0]) << "the tip says what OK says";
            }
        }
    }
    QLocale::setDefault(saved);
}

TEST_F(AppTest, OkCreatesTheGridWithItsHeaders)
{
    start();
    createGrid();
    EXPECT_TRUE(main->session().hasGrid());
    // The grid counts one column and one row more than the 40 x 20 nodes, for the headings in
    // column 0 and row 0.
    EXPECT_EQ(main->session().grid().getSizeX(), 41);
    EXPECT_EQ(main->session().grid().getSizeY(), 21);
    EXPECT_EQ(grid()->colCount(), 41);
    EXPECT_EQ(grid()->rowCount(), 21);
    EXPECT_EQ(grid()->cellText(0, 0), QStringLiteral("y\\x"));
    EXPECT_EQ(grid()->cellText(1, 0), QStringLiteral("0"));
    EXPECT_EQ(grid()->cellText(2, 0), QStringLiteral("50"));
    // Column c holds the position (c - 1) x 50, as column 0 is the heading: column 1 shows 0,
    // column 2 shows 50 and column 40, the last, shows 1950.
    EXPECT_EQ(grid()->cellText(40, 0), QStringLiteral("1950"));
    EXPECT_EQ(grid()->cellText(0, 20), QStringLiteral("950"));
    // The model's sections leave out the heading column, so section 1 is the column that
    // cellText() calls 2.
    EXPECT_EQ(grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("50"));
    // The arrows of the pole edits move by one grid spacing.
    EXPECT_EQ(child<QSpinBox>("InfinitePoleXEdit")->singleStep(), 50);
    EXPECT_EQ(child<QSpinBox>("InfinitePoleYEdit")->singleStep(), 50);
    EXPECT_EQ(grid()->columnWidthAt(0), 32);
    EXPECT_EQ(grid()->columnWidthAt(40), 32);
    EXPECT_EQ(grid()->rowHeightAt(20), 32);
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(AppTest, CreateGridCommandPlacesTheDialogAndOkClosesIt)
{
    start();
    // A set position, so that the dialog's place is measured from the window and does not match by
    // chance.
    main->move(100, 80);
    // Starts on another page, so that the switch to the creation page at the end can be seen.
    child<QTabWidget>("PageControl1")->setCurrentIndex(3);
    QPoint placed;
    // Queued before the command, because trigger() does not return until the dialog is closed. The
    // shot fires in the dialog's own event loop, notes the place and closes the dialog with OK.
    QTimer::singleShot(0, dialog, [&] {
        placed = dialog->frameGeometry().topLeft();
        QTest::mouseClick(dialogChild<QToolButton>("OkSpeedButton"), Qt::LeftButton);
    });
    child<QAction>("CreateGridBtn")->trigger();
    // The dialog opens 12 pixels right of and below the window's corner.
    EXPECT_EQ(placed, main->frameGeometry().topLeft() + QPoint(12, 12));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(main->session().hasGrid());
    EXPECT_EQ(child<QTabWidget>("PageControl1")->currentWidget(), child<QWidget>("CreationTbs"));
}

TEST_F(AppTest, BadOriginShowsOneMessageAndKeepsTheDialogOpen)
{
    start();
    dialog->show();
    dialog->activateWindow();
    // Focus events reach a window only while it is active, so the edit could not hold the focus
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, 30000));
    dialogChild<QLineEdit>("CoordinatesEdit")->setFocus();
    // 95 is past the 90 degrees a latitude can have. The edit keeps the focus as it does after
    // typing, and the click must still give a single message, not one from the edit and another
    // from OK.
    dialogChild<QLineEdit>("CoordinatesEdit")->setText(QStringLiteral("95 3"));
    dialogChild<QLineEdit>("GridNameEdt")->setText(QStringLiteral("Renamed"));
    QTest::mouseClick(dialogChild<QToolButton>("OkSpeedButton"), Qt::LeftButton);
    EXPECT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(dialog->isOriginTextRed());
    EXPECT_EQ(dialogChild<QLineEdit>("CoordinatesEdit")->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(main->session().hasGrid());
    // The name is stored although OK was refused: the bad origin holds back the grid, not the
    // name.
    EXPECT_EQ(dialog->getValues().parameters.nameText(), "Renamed");
    // Showing the dialog again shows the stored origin, which is valid: not red.
    dialog->FormShow();
    EXPECT_FALSE(dialog->isOriginTextRed());
    EXPECT_EQ(dialogChild<QLineEdit>("CoordinatesEdit")->palette().color(QPalette::Text), QColor(0, 0, 0));
    EXPECT_EQ(dialogChild<QLineEdit>("CoordinatesEdit")->text(), toDisplayString(dialog->getValues().origin, CoordinateFormat::LatLongDecimal, false));

    dialogChild<QLineEdit>("CoordinatesEdit")->setText(QStringLiteral("45.5 3.25"));
    QTest::mouseClick(dialogChild<QToolButton>("OkSpeedButton"), Qt::LeftButton);
    // The count is still that of the first click, so the good origin added no message.
    EXPECT_EQ(prompt.messages.size(), 1u);
    EXPECT_FALSE(dialog->isOriginTextRed());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(main->session().hasGrid());
    EXPECT_NEAR(main->session().grid().getOrigin().Latitude(), 45.5, 1e-9);
}

// The question names what the smaller grid removes, and only that.
TEST_F(AppTest, ShrinkingAsksWithTheCountsOfWhatGoes)
{
    struct Case {
        std::vector<int> receiverColumns; // P3 one column on
        std::vector<int> poleColumns;
        const char* removed;
    };
    // Shrunk to 4 nodes the grid keeps columns 0 to 4. A receiver on column 4 still goes, because
    // its P3 stands on column 5, while one on column 2 stays. Poles on columns 5 and 6 go and the
    // one on column 3 stays, so the second case counts 2 receivers and 1 dipole.
    const Case cases[] = {
        {{4}, {}, "1 receiver"},
        {{4, 5, 2}, {6}, "2 receivers and 1 current dipole"},
        {{}, {5, 6, 3}, "2 current dipoles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        stop(false);
        start();
        setDialogGrid(6, 5, 50, 50);
        createGrid();
        // Read again after the resize and the undo, so this relies on the session changing its one
        // grid object in place.
        const KelverGrid& model = main->session().grid();
        // Receivers on rows 2, 4 and 3 (P2 a row above), poles with a remote CB on row 1.
        ASSERT_TRUE(editSurvey(main->session(), [&](KelverGrid& grid) {
            // The row is picked by the receiver's index, so a case can hold at most three
            // receivers.
            const int rows[] = {2, 4, 3};
            bool placed = true;
            // Once a placement fails, && skips the rest, and the false returned makes the
            // surrounding ASSERT stop the test.
            for (std::size_t i = 0; i < c.receiverColumns.size(); ++i)
                placed = placed && grid.addKelver(c.receiverColumns[i], rows[i], {});
            for (int col : c.poleColumns)
                placed = placed && grid.addDipole(col, 1, 1e9, 1e9, {}, true);
            return placed;
        }));
        prompt.questions.clear();
        // The answer has to be waiting before OK is pressed, since the question comes up inside
        // that call.
        prompt.yesNoAnswers = {true};
        dialog->FormShow();
        dialogChild<QLineEdit>("XGridSizeEdit")->setText(QStringLiteral("4"));
        dialog->OkSpeedButtonClick();
        ASSERT_EQ(prompt.questions.size(), 1u);
        EXPECT_EQ(prompt.questions[0].toStdString(), std::string("The smaller grid removes ") + c.removed +
                                                         " standing on the cells that go away. Resize the grid?");
        EXPECT_EQ(model.getSizeX(), 5);
        // One Undo brings the grid and all it held back.
        child<QAction>("Undo")->trigger();
        // 6 nodes and the heading column, as before the resize.
        EXPECT_EQ(model.getSizeX(), 7);
        EXPECT_EQ(model.getKelverCount(), static_cast<std::int32_t>(c.receiverColumns.size()));
        EXPECT_EQ(model.getDipoleCount(), static_cast<std::int32_t>(c.poleColumns.size()));
    }
}

TEST_F(AppTest, AnUnreadableOriginNamesTheFieldAndItsForms)
{
    start();
    const QString forms = QStringLiteral(
        "Type latitude then longitude in decimal degrees (45.5 -73.25) or in degrees, minutes and "
        "seconds (45d30'00\"N 073d15'00\"W), or a UTM or MGRS position (18n 636722 5039986).");
    struct Refused {
        const char* text;
        const char* reason; // said between "cannot be read" and the forms
    };
    // An empty reason stands for a text that does not read as a position at all; the others read
    // but lie out of range. In "3E 91N" the letters tell which number is the latitude, so 91 is
    // named although it comes second. The easting of 5000000000 m is reported in km, hence 5e+06.
    const Refused cases[] = {
        {"hello", ""},
        {"45 3 7 9", ""},
        {"", ""},
        {"91 3", ": the latitude 91 is out of range (-90 to 90 degrees)"},
        {"-95.5 3", ": the latitude -95.5 is out of range (-90 to 90 degrees)"},
        {"3E 91N", ": the latitude 91 is out of range (-90 to 90 degrees)"},
        {"31n 5000000000 4980000", ": the easting 5e+06 is out of range (0 to 1000 km)"},
    };
    for (const Refused& c : cases) {
        prompt.messages.clear();
        dialogChild<QLineEdit>("CoordinatesEdit")->setText(QString::fromLatin1(c.text));
        // Runs the edit's own check without OK, so the message comes from the origin alone.
        dialog->CoordinatesEditClick();
        ASSERT_EQ(prompt.messages.size(), 1u) << c.text;
        EXPECT_EQ(prompt.messages[0].toStdString(),
                  QStringLiteral("The grid origin \"%1\" cannot be read%2. ")
                          .arg(QString::fromLatin1(c.text), QString::fromLatin1(c.reason))
                          .toStdString() +
                      forms.toStdString());
    }
    // The forms named are forms the edit takes.
    for (const char* example : {"45.5 -73.25", "45d30'00\"N 073d15'00\"W", "18n 636722 5039986"}) {
        prompt.messages.clear();
        dialogChild<QLineEdit>("CoordinatesEdit")->setText(QString::fromLatin1(example));
        dialog->CoordinatesEditClick();
        EXPECT_TRUE(prompt.messages.empty()) << example;
        EXPECT_FALSE(dialog->isOriginTextRed()) << example;
    }
}

TEST_F(AppTest, CreateGridOverUnsavedChangesAsksNothingAndOpensTheDialog)
{
    start();
    createGrid();
    // edit() returns a text that is empty when the change went in. The ASSERT inside leaves only
    // the lambda, not the test.
    EXPECT_TRUE(main->session().edit([](KelverGrid& grid) { ASSERT_TRUE(grid.addKelver(3, 3, {})); }).isEmpty());
    ASSERT_TRUE(main->hasUnsavedChanges());
    // The dialog resizes this survey: nothing is lost by opening it.
    bool shown = false;
    // Queued first, as the command waits for the dialog. Without the reject() the test would hang
    // there.
    QTimer::singleShot(0, dialog, [&] {
        shown = dialog->isVisible();
        dialog->reject();
    });
    child<QAction>("CreateGridAction")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(prompt.saveQuestions.empty());
    EXPECT_EQ(main->session().grid().getKelverCount(), 1);
}

TEST_F(AppTest, LeavingTheOriginEditChecksIt)
{
    start();
    // Four plain numbers form neither a pair of degrees nor a grid position.
    dialogChild<QLineEdit>("CoordinatesEdit")->setText(QStringLiteral("45 3 7 9"));
    dialog->CoordinatesEditClick();
    EXPECT_TRUE(dialog->isOriginTextRed());
    EXPECT_EQ(prompt.messages.size(), 1u);
    dialogChild<QLineEdit>("CoordinatesEdit")->setText(QStringLiteral("31n 500000 4980000"));
    dialog->CoordinatesEditClick();
    EXPECT_FALSE(dialog->isOriginTextRed());
    // Still the one message from the first text: the good one cleared the red and said nothing.
    EXPECT_EQ(prompt.messages.size(), 1u);
}

TEST_F(AppTest, OutOfRangeValuesAreRefusedWithNothingChanged)
{
    start();
    struct Case {
        const char* edit;
        const char* text;
    };
    // Out of range, and not a number at all: each refused with its message.
    const Case cases[] = {{"YGridSizeEdit", "0"},      {"XGridSizeEdit", "12000"}, {"XGridSpacingEdit", "0"},
                          {"YGridSpacingEdit", "-5"},  {"XGridSpacingEdit", "inf"}, {"YGridSpacingEdit", "nan"},
                          {"XGridSpacingEdit", "abc"}, {"YGridSpacingEdit", ""},    {"XGridSizeEdit", ""},
                          {"AzimuthEdit", "north"},    {"AzimuthEdit", ""},        {"AzimuthEdit", "1e308"},
                          {"XGridSpacingEdit", "1e300"}, {"YGridSpacingEdit", "3e38"}};
    for (const Case& c : cases) {
        // Writes the stored values back into the edits, so that the bad text of the case before is
        // gone and each case has one bad field.
        dialog->FormShow();
        const SurveyGridValues before = dialog->getValues();
        prompt.messages.clear();
        // setText() is not held to the four digits that typing is, so the 12000 of the second case
        // gets as far as OK.
        dialog->findChild<QLineEdit*>(QString::fromLatin1(c.edit))->setText(QString::fromLatin1(c.text));
        dialog->OkSpeedButtonClick();
        // One message for one bad field; the values compared below show that nothing was taken
        // over in part.
        EXPECT_EQ(prompt.messages.size(), 1u) << c.edit << " " << c.text;
        EXPECT_EQ(dialog->getValues().sizeX, before.sizeX) << c.edit << " " << c.text;
        EXPECT_EQ(dialog->getValues().sizeY, before.sizeY) << c.edit << " " << c.text;
        EXPECT_EQ(dialog->getValues().spacingX, before.spacingX) << c.edit << " " << c.text;
        EXPECT_EQ(dialog->getValues().spacingY, before.spacingY) << c.edit << " " << c.text;
        EXPECT_EQ(dialog->getValues().azimuth, before.azimuth) << c.edit << " " << c.text;
        EXPECT_FALSE(main->session().hasGrid()) << c.edit << " " << c.text;
    }
}

// OK takes what was typed; a text left as the dialog wrote it stands for the value it shows, which
// may hold more digits than the text (an origin from a drop on the map, a spacing from a file).
TEST_F(AppTest, ApplyReadsWhatWasTypedAndKeepsWhatWasNot)
{
    start();
    {
        SurveyGridValues edited = dialog->getValues();
        edited.origin = makeGeoCoords(45.123456789, 3.987654321);
        // In a double this sum is 0.30000000000000004, not 0.3. Reading a shorter text back would
        // lose the last digits, and EXPECT_EQ compares exactly.
        edited.spacingX = 0.1 + 0.2;
        dialog->setValues(edited);
    }
    dialog->FormShow();
    // Nothing was typed since FormShow(), so the stored numbers must come through bit for bit.
    dialog->applyDialog();
    EXPECT_EQ(dialog->getValues().origin.Latitude(), 45.123456789);
    EXPECT_EQ(dialog->getValues().origin.Longitude(), 3.987654321);
    EXPECT_EQ(dialog->getValues().spacingX, 0.1 + 0.2);

    dialogChild<QLineEdit>("CoordinatesEdit")->setText(QStringLiteral("45.5 3.25"));
    dialogChild<QLineEdit>("XGridSpacingEdit")->setText(QStringLiteral("0.25"));
    dialog->applyDialog();
    // 45.5, 3.25 and 0.25 have exact binary forms, so the typed values can be compared without a
    // tolerance.
    EXPECT_EQ(dialog->getValues().origin.Latitude(), 45.5);
    EXPECT_EQ(dialog->getValues().origin.Longitude(), 3.25);
    EXPECT_EQ(dialog->getValues().spacingX, 0.25);
}

// OK with nothing changed records no step: Undo stays as it was, also on a grid whose origin and
// spacing hold more digits than their texts.
TEST_F(AppTest, OkWithNothingChangedRecordsNoStep)
{
    start();
    createGrid();
    {
        SurveyGridValues edited = dialog->getValues();
        edited.origin = makeGeoCoords(45.123456789, 3.987654321);
        edited.spacingX = 0.1 + 0.2;
        dialog->setValues(edited);
        dialog->OkSpeedButtonClick();
        // Makes sure that the long digits are in the survey itself; otherwise the rounds below
        // would prove nothing about them.
        ASSERT_EQ(main->session().values().origin.Latitude(), 45.123456789);
    }
    EXPECT_TRUE(main->session().edit([](KelverGrid& grid) { grid.addKelver(3, 5, {1}); }).isEmpty());
    const std::size_t undo = main->session().history().undoCount();
    // Two rounds, so that a change made by the first OK could not hide as the starting point of
    // the second.
    for (int round = 0; round < 2; ++round) {
        createGrid();
        // front() is evaluated only when the check fails, which is when there is a message to
        // show.
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        EXPECT_EQ(main->session().history().undoCount(), undo);
    }
    // One undo takes back the receiver, not an OK.
    child<QAction>("UndoButton")->trigger();
    EXPECT_TRUE(main->session().grid().isCellEmpty(3, 5));

    // Also once the survey is opened from its file, and shown in another coordinate form.
    const QString tom = folder.path() + QStringLiteral("/exact.tom");
    ASSERT_TRUE(writeSurveyFile(main->session().document(CoordinateFormat::LatLongDecimal), tom.toStdString()).written());
    // The path waits here as the answer to the file question that the load command asks.
    prompt.paths.push_back(tom);
    child<QAction>("LoadgridAction")->trigger();
    // The second form writes the origin in degrees, minutes and seconds. Switching rewrites the
    // text, and OK must not take the rewritten text for a typed one.
    for (const char* form : {"LatLongDecimalAction", "LatLongDMSAction"}) {
        SCOPED_TRACE(form);
        child<QAction>(form)->trigger();
        createGrid();
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        // A survey just opened has no history, so a step recorded by OK would show at once.
        EXPECT_EQ(main->session().history().undoCount(), 0u);
        EXPECT_EQ(main->session().values().origin.Latitude(), 45.123456789);
        EXPECT_EQ(main->session().values().origin.Longitude(), 3.987654321);
    }
    child<QAction>("LatLongDecimalAction")->trigger();
}

// A grid name the save could not use is refused in the dialog, with the save's reason; the stored
// name comes back into the box and OK keeps the dialog open.
TEST_F(AppTest, GridNameThatNamesNoFileIsRefusedInTheDialog)
{
    start();
    createGrid();
    dialog->show();
    // A separator of either kind, the parent folder, no name at all and a control character: each
    // is refused for its own reason.
    for (const char* name : {"a/b", "..", "back\\slash", "", "tab\there"}) {
        SCOPED_TRACE(name);
        prompt.messages.clear();
        dialogChild<QLineEdit>("GridNameEdt")->setText(QString::fromUtf8(name));
        dialogChild<QToolButton>("OkSpeedButton")->click();
        ASSERT_EQ(prompt.messages.size(), 1u);
        // Compared with the function that judges file names rather than with fixed words, so the
        // dialog cannot drift from the reason given there.
        EXPECT_EQ(prompt.messages.front(), fileComponentProblem(name));
        EXPECT_TRUE(dialog->isVisible());
        // The refused text is replaced by the stored name, so the next OK would work without
        // retyping.
        EXPECT_EQ(dialogChild<QLineEdit>("GridNameEdt")->text(), QStringLiteral("Position"));
        EXPECT_EQ(main->session().values().parameters.nameText(), "Position");
    }
    prompt.messages.clear();
    dialogChild<QLineEdit>("GridNameEdt")->setText(QStringLiteral("Site 2"));
    dialogChild<QToolButton>("OkSpeedButton")->click();
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(main->session().values().parameters.nameText(), "Site 2");
}

// OK that turns and renames the grid is one step, and Undo takes back all it changed: the name
// left in its box before OK goes with the values OK applies. Closed without OK, a name left is kept
// as typed, with no step.
TEST_F(AppTest, OkThatTurnsAndRenamesTheGridIsOneStepThatUndoTakesBackWhole)
{
    start();
    createGrid();
    auto* name = dialogChild<QLineEdit>("GridNameEdt");
    auto turnAndRename = [&](const char* azimuth, const char* newName) {
        dialog->show();
        dialogChild<QLineEdit>("AzimuthEdit")->setText(QString::fromLatin1(azimuth));
        name->setText(QString::fromLatin1(newName));
        // The name box is left for OK, as a click there leaves it.
        dialog->GridNameEdtExit();
        dialogChild<QToolButton>("OkSpeedButton")->click();
        // The ASSERT leaves only this lambda; the test goes on with the checks after the call.
        ASSERT_FALSE(dialog->isVisible());
    };
    // The azimuth is held by both the session's values and the grid, and the name by the values
    // and the box. An undo that missed one of these places would show here.
    auto expectGrid = [&](double azimuth, const char* gridName, const char* when) {
        EXPECT_EQ(main->session().values().azimuth, azimuth) << when;
        EXPECT_EQ(main->session().grid().getAzimuth(), azimuth) << when;
        EXPECT_EQ(main->session().values().parameters.nameText(), gridName) << when;
        // Refills the box from the stored name; without it the box would still hold what was
        // typed.
        dialog->FormShow();
        EXPECT_EQ(name->text(), QString::fromLatin1(gridName)) << when;
    };
    // First with nothing to undo before it, then after another step.
    for (bool afterAnEdit : {false, true}) {
        SCOPED_TRACE(afterAnEdit ? "after an edit" : "the first step");
        if (afterAnEdit)
            ASSERT_TRUE(main->session().edit([](KelverGrid& grid) { grid.addKelver(3, 5, {1}); }).isEmpty());
        // Read anew in each round: the second starts from azimuth 30 and "Site B", left by the
        // redo of the first.
        const double azimuth = main->session().values().azimuth;
        const std::string before = main->session().values().parameters.nameText();
        const std::size_t undo = main->session().history().undoCount();
        turnAndRename(afterAnEdit ? "45" : "30", afterAnEdit ? "Site C" : "Site B");
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        // The count goes from 0 to 2 with the first step and up by one with a later one. Either
        // way it is one step for the user, as the single Undo below takes back both the angle and
        // the name.
        EXPECT_EQ(main->session().history().undoCount(), undo + (undo == 0 ? 2 : 1)) << "one step";

        child<QAction>("Undo")->trigger();
        expectGrid(azimuth, before.c_str(), "undone");
        child<QAction>("Redo")->trigger();
        expectGrid(afterAnEdit ? 45 : 30, afterAnEdit ? "Site C" : "Site B", "redone");
    }

    // Left in its box and the dialog closed: kept as typed, no step.
    const std::size_t undo = main->session().history().undoCount();
    dialog->show();
    name->setText(QStringLiteral("Site D"));
    dialog->GridNameEdtExit();
    dialog->reject();
    EXPECT_EQ(main->session().values().parameters.nameText(), "Site D");
    // The name has changed but the history has not, so an Undo now would not stop at the renaming.
    EXPECT_EQ(main->session().history().undoCount(), undo);
    EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
}

TEST_F(AppTest, GridNameIsStoredOnLeavingItsEdit)
{
    start();
    dialog->show();
    dialogChild<QLineEdit>("GridNameEdt")->setText(QStringLiteral("Survey \u00e9t\u00e9"));
    dialog->GridNameEdtExit();
    dialog->reject();
    // The name outlives reject(), and it is held as UTF-8: each accented letter takes two bytes,
    // c3 a9.
    EXPECT_EQ(dialog->getValues().parameters.nameText(), std::string("Survey \xc3\xa9t\xc3\xa9"));
    dialog->FormShow();
    EXPECT_EQ(dialogChild<QLineEdit>("GridNameEdt")->text(), QStringLiteral("Survey \u00e9t\u00e9"));
    // A name longer than the field is cut to the whole field.
    dialogChild<QLineEdit>("GridNameEdt")->setText(QString(600, QLatin1Char('n')));
    dialog->GridNameEdtExit();
    // The typed letters take one byte each, so 600 of them are cut to as many as the field has
    // bytes, with none held back for an end mark.
    EXPECT_EQ(dialog->getValues().parameters.nameText(), std::string(gridNameFieldSize, 'n'));
}

namespace {

// Whether a pixel near (x, y) of the compass is mostly of `colour`'s hue.
bool needleNear(const QImage& image, int x, int y, bool blue)
{
    // Looks at the 3 x 3 pixels around the point, because the computed point may be one pixel off
    // the drawn line. The caller has to keep the point at least one pixel inside the image.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = image.pixelColor(x + dx, y + dy);
            // The limits leave room for slightly blended edges but not for the other needle's
            // colour or for white, where all three parts are high.
            if (blue ? (c.blue() > 200 && c.red() < 60 && c.green() < 60) : (c.red() > 200 && c.blue() < 60 && c.green() < 60))
                return true;
        }
    }
    return false;
}

// A point at `fraction` of a needle of bearing `degrees` from the compass centre (25, 24).
QPoint alongNeedle(double degrees, double fraction)
{
    const double t = degrees * M_PI / 180.0;
    // A bearing runs clockwise from the top and image rows count downwards, so the cosine is
    // subtracted. Bearing 90 at half length gives (37, 24), 12 pixels right of the centre. The
    // cast drops fractions, which needleNear() makes up for.
    return {static_cast<int>(25 + 24 * fraction * std::sin(t)), static_cast<int>(24 - 24 * fraction * std::cos(t))};
}

} // namespace

TEST_F(AppTest, CompassNeedlesShowTheGridAxes)
{
    start();
    struct Case {
        const char* text;
        double xBearing;
    };
    // The blue needle points to orientation + 90, the red one to orientation + 180; texts that
    // are not whole numbers, or no numbers, still draw.
    const Case cases[] = {{"30", 120}, {"", 90}, {"0", 90}, {"12.5", 102.5}, {"zz", 90}, {"270", 0},
                          {"1e308", std::fmod(1e308, 360.0) + 90}};
    // "30" puts the blue needle at 120 and the red one at 210. "270" gives 360, which is 0 again,
    // and texts that are no number count as 0, hence 90.
    for (const Case& c : cases) {
        // Draws another picture first. The cases "" and "0" both expect 90, so without this the
        // second could pass on a picture that was not redrawn.
        dialogChild<QLineEdit>("AzimuthEdit")->setText(QStringLiteral("999"));
        dialogChild<QLineEdit>("AzimuthEdit")->setText(QString::fromLatin1(c.text));
        const QImage image = dialogChild<QLabel>("BoussoleImage")->pixmap().toImage();
        // Two points on each needle test its direction; a short mark near the centre would miss
        // the outer one.
        for (double fraction : {0.5, 0.8}) {
            const QPoint x = alongNeedle(c.xBearing, fraction);
            const QPoint y = alongNeedle(c.xBearing + 90, fraction);
            EXPECT_TRUE(needleNear(image, x.x(), x.y(), true)) << c.text << " X at " << fraction;
            EXPECT_TRUE(needleNear(image, y.x(), y.y(), false)) << c.text << " Y at " << fraction;
        }
    }
    // Half-typed texts are not complained about while they are typed; the message is left to OK.
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(AppTest, ResizingKeepsWhatStillFits)
{
    start();
    createGrid();
    const KelverGrid& model = main->session().grid();
    // With 10 nodes left, columns 0 to 10 remain. The receiver on column 10 has its P3 on column
    // 11 and has to go, the one on column 3 fits.
    ASSERT_TRUE(editSurvey(main->session(), [](KelverGrid& g) { return g.addKelver(10, 10, {}) && g.addKelver(3, 3, {}); }));
    ASSERT_EQ(model.getKelverCount(), 2);
    main->gridView().zoomGridIn();

    dialog->FormShow();
    dialogChild<QLineEdit>("XGridSizeEdit")->setText(QStringLiteral("10"));
    // Asked first; No keeps the survey and the dialog's edits as they were.
    dialog->OkSpeedButtonClick();
    // No answer was queued before this OK, and the question then counts as answered with No.
    ASSERT_EQ(prompt.questions.size(), 1u);
    EXPECT_EQ(prompt.questions[0].toStdString(),
              "The smaller grid removes 1 receiver standing on the cells that go away. Resize the grid?");
    EXPECT_EQ(model.getSizeX(), 41);
    EXPECT_EQ(model.getKelverCount(), 2);
    // The stored size is still the old 40 while the edit keeps the typed 10, so OK can be pressed
    // again without retyping.
    EXPECT_EQ(dialog->getSizeX(), 40);
    EXPECT_EQ(dialogChild<QLineEdit>("XGridSizeEdit")->text(), "10");
    prompt.yesNoAnswers.push_back(true);
    dialog->OkSpeedButtonClick();
    EXPECT_EQ(prompt.questions.size(), 2u);
    EXPECT_EQ(model.getSizeX(), 11);
    EXPECT_EQ(grid()->colCount(), 11);
    // P3 of the receiver at column 10 fell outside: the whole receiver left the grid.
    EXPECT_EQ(model.getKelverCount(), 1);
    EXPECT_TRUE(model.isCellEmpty(10, 10));
    // P2 stands one row above the receiver, on row 9; it has to go with it rather than stay as a
    // stray cell.
    EXPECT_TRUE(model.isCellEmpty(10, 9));
    EXPECT_FALSE(model.isCellEmpty(3, 3));

    dialogChild<QLineEdit>("XGridSizeEdit")->setText(QStringLiteral("60"));
    dialogChild<QLineEdit>("XGridSpacingEdit")->setText(QStringLiteral("12.7"));
    dialogChild<QLineEdit>("YGridSpacingEdit")->setText(QStringLiteral("0.5"));
    dialog->OkSpeedButtonClick();
    EXPECT_EQ(prompt.questions.size(), 2u) << "a larger grid removes nothing and asks nothing";
    EXPECT_EQ(model.getSizeX(), 61);
    EXPECT_FALSE(model.isCellEmpty(3, 3));
    EXPECT_TRUE(model.isCellEmpty(50, 5));
    // The zoom took the cells from 32 to 48 before the grid grew, and column 60 did not exist
    // then.
    EXPECT_EQ(grid()->columnWidthAt(60), 48) << "new columns take the zoomed size";
    EXPECT_EQ(grid()->rowHeightAt(20), 48);
    // A spin box steps in whole numbers: 12.7 is cut to 12 and the 0.5 of the other axis to 0.
    EXPECT_EQ(child<QSpinBox>("InfinitePoleXEdit")->singleStep(), 12);
    EXPECT_EQ(child<QSpinBox>("InfinitePoleYEdit")->singleStep(), 0);
    EXPECT_EQ(grid()->cellText(2, 0), QStringLiteral("12.7"));
}

TEST_F(AppTest, NumbersFollowTheUsersDecimalSeparator)
{
    // Kept to be put back on the last line, since the default locale is shared by the whole
    // process.
    const QLocale saved;
    // Set before start(), so that the window and the dialog are built with the comma as separator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    start();
    {
        SurveyGridValues edited = dialog->getValues();
        edited.spacingX = 12.4;
        edited.sizeX = 3;
        dialog->setValues(edited);
    }
    dialog->FormShow();
    EXPECT_EQ(dialogChild<QLineEdit>("XGridSpacingEdit")->text(), QStringLiteral("12,4"));
    EXPECT_EQ(dialogChild<QLabel>("GridSizeXLbl")->text(), QStringLiteral("37 m"));
    dialogChild<QLineEdit>("YGridSpacingEdit")->setText(QStringLiteral("2,5"));
    // Read as 2.5 and multiplied by the 20 nodes of the y axis.
    EXPECT_EQ(dialogChild<QLabel>("GridSizeYLbl")->text(), QStringLiteral("50 m"));
    dialog->OkSpeedButtonClick();
    // The typed comma has to reach the stored number, and the grid headings below have to write it
    // back with a comma.
    EXPECT_EQ(dialog->getValues().spacingY, 2.5);
    EXPECT_EQ(main->session().grid().getSpacingX(), 12.4);
    EXPECT_EQ(grid()->cellText(2, 0), QStringLiteral("12,4"));
    QLocale::setDefault(saved);
}
