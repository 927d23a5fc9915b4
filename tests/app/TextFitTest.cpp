#include "AppFixture.h"

#include "support/ElidedTexts.h"

#include <QApplication>
#include <QLabel>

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
    dui().XGridSpacingEdit->setText(QStringLiteral("625"));
    QApplication::processEvents();
    EXPECT_EQ(dui().GridSizeXLbl->text(), QStringLiteral("25000 m"));
    EXPECT_EQ(elided::labelsAndEdits(*dialog), QStringList());
    // "X num:" stands clear of its edit.
    EXPECT_LT(dui().XGridSizeLabel->geometry().right(), dui().XGridSizeEdit->geometry().left());
    dialog->hide();

    // The main window's Creation page and its file path line.
    ui().PageControl1->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_GE(ui().filePath->height(), ui().filePath->fontMetrics().height());
    EXPECT_EQ(elided::labelsAndEdits(*main), QStringList());

    // The sheets.
    ui().PageControl1->setCurrentWidget(ui().ViewSheetTbs);
    QApplication::processEvents();
    for (QTableView* view : {ui().MeasurePointListStringGrid, ui().KelverListStringGrid, ui().CurrentDipoleListStringGrid})
        EXPECT_EQ(elided::tableCells(*view), QStringList()) << view->objectName().toStdString();
}
