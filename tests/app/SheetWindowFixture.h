#pragma once

#include "support/GridViewFixture.h"

#include "view/SheetView.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTableView>
#include <QToolButton>

#include <string>

// The main window with one receiver (P1 at node (2, 2), P2 (2, 3), P3 (3, 3)) and one current
// dipole (CA (4, 4), CB (5, 4)) placed by double clicks on the 50 m grid.
class SheetWindowTest : public GridViewTest {
protected:
    void SetUp() override
    {
        GridViewTest::SetUp();
        main->resize(1700, 700);
        placeSurvey();
    }

    void placeSurvey()
    {
        choose(PlacementMode::Kelver);
        dblClick(2, 3);
        choose(PlacementMode::Dipole);
        dblClick(4, 4);
        dblClick(5, 4);
        ASSERT_EQ(model().getKelverCount(), 1);
        ASSERT_EQ(model().getDipoleCount(), 1);
    }

    void showSheets()
    {
        child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("ViewSheetTbs"));
        QApplication::processEvents();
    }
    void showCreation()
    {
        child<QTabWidget>("PageControl1")->setCurrentWidget(child<QWidget>("CreationTbs"));
        QApplication::processEvents();
    }

    // A view's cell by sheet row (row 0 is the view's header), the view scrolled to it.
    static QString shownCell(QTableView* view, int col, int row)
    {
        if (row == 0)
            return view->model()->headerData(col, Qt::Horizontal).toString();
        auto* sheet = qobject_cast<SheetView*>(view);
        if (!sheet) {
            ADD_FAILURE() << view->objectName().toStdString() << " is no sheet view";
            return {};
        }
        sheet->showRow(row - 1);
        return sheet->shownIndex(row - 1, col).data().toString();
    }
    // Sheet rows the view shows, header row included.
    static int shownRows(QTableView* view)
    {
        auto* sheet = qobject_cast<SheetView*>(view);
        return sheet ? sheet->dataRowCount() + 1 : -1;
    }

    void click(QToolButton* button)
    {
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QString file(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    static std::string readAll(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll().toStdString();
    }

    // The lines of a file whose every line ends in CR LF; a line without it fails the test.
    static QStringList crlfLines(const QString& path)
    {
        const QString text = QString::fromStdString(readAll(path));
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n"))) << path.toStdString();
        QStringList lines = text.split(QStringLiteral("\r\n"));
        lines.removeLast();
        for (const QString& line : lines)
            EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << path.toStdString();
        return lines;
    }

    // Runs a checking tool; its exit code, with its output in `output`.
    static int runTool(const QString& program, const QStringList& arguments, QString* output = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000))
            return -1;
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};
