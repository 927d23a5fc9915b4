// No text is cut in the program's windows at the screen's size.
#include "support/AppFixture.h"

#include "support/ElidedTexts.h"
#include "support/SurveySetUp.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>

// The program's own windows at 1280 x 1024 in this system's fonts: no label, edit or sheet cell
// shows its text cut.
TEST_F(AppTest, NoTextIsCutInTheWindowsAtTheScreensSize)
{
    start();
    main->resize(1280, 1000);
    createGrid();
    QApplication::processEvents();

    // The survey-grid dialog, with a large grid's extent.
    dialog->show();
    dialogChild<QLineEdit>("XGridSpacingEdit")->setText(QStringLiteral("625"));
    QApplication::processEvents();
    EXPECT_EQ(dialogChild<QLabel>("GridSizeXLbl")->text(), QStringLiteral("25000 m"));
    EXPECT_EQ(elided::labelsAndEdits(*dialog), QStringList());
    // "X num:" stands clear of its edit.
    EXPECT_LT(dialogChild<QLabel>("XGridSizeLabel")->geometry().right(), dialogChild<QLineEdit>("XGridSizeEdit")->geometry().left());
    dialog->hide();

    // The main window's Creation page and its file path line.
    child<QTabWidget>("PageControl1")->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_GE(child<QLabel>("filePath")->height(), child<QLabel>("filePath")->fontMetrics().height());
    EXPECT_EQ(elided::labelsAndEdits(*main), QStringList());

    // The sheets.
    child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("ViewSheetTbs"));
    QApplication::processEvents();
    for (QTableView* view : {child<QTableView>("MeasurePointListStringGrid"), child<QTableView>("KelverListStringGrid"), child<QTableView>("CurrentDipoleListStringGrid")})
        EXPECT_EQ(elided::tableCells(*view), QStringList()) << view->objectName().toStdString();
}

// The selection strip with a receiver and a dipole selected fits a 1600-pixel screen in every
// coordinate form, and shows each position whole (at 1280 pixels it scrolls).
TEST_F(AppTest, SelectionStripFitsTheScreenInEveryCoordinateForm)
{
    start();
    main->resize(1600, 1000);
    createGrid();
    ASSERT_TRUE(editSurvey(main->session(),
                           [](KelverGrid& g) { return g.addKelver(3, 5, {1}) && g.addDipole(2, 9, 3, 9, {1}, false); }));
    main->gridView().SurveyGridStringGridSelectCell(3, 5);
    main->gridView().SurveyGridStringGridSelectCell(2, 9);
    QLabel* p3 = child<QLabel>("SelectedKRInfoP3CoordinatesStaticText");
    QScrollArea* strip = nullptr;
    for (QWidget* w = p3->parentWidget(); w && !strip; w = w->parentWidget())
        strip = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(strip, nullptr);

    for (QAction* form : {child<QAction>("LatLongDMSAction"), child<QAction>("UTMAction"), child<QAction>("LatLongDecimalAction")}) {
        form->trigger();
        QApplication::processEvents();
        ASSERT_FALSE(p3->text().isEmpty()) << form->text().toStdString();
        ASSERT_FALSE(child<QLabel>("SelectedDipInfoCBCoordinatesStaticText")->text().isEmpty());
        EXPECT_LE(strip->widget()->minimumSizeHint().width(), strip->viewport()->width()) << form->text().toStdString();
        EXPECT_EQ(elided::labelsAndEdits(*strip->widget()), QStringList()) << form->text().toStdString();
    }
}
