// The print canvas on a PDF printer.
#include "platform/widgets/QtPrintCanvas.h"
#include "sheets/SheetPrint.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Sheets whose cells name their own column and row are printed through the Qt canvas into a PDF in
// a temporary folder, and the external pdftotext tool reads the pages back. A cell's text found on
// a page therefore shows which tile and row page it went to. The fixture sets the format, file
// name and page size before a test builds its canvas on the shared printer.
SheetTable namedSheet(int cols, int rows)
{
    SheetTable t;
    t.reset(cols, rows);
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r)
            t.setCell(c, r, QStringLiteral("c%1r%2").arg(c).arg(r));
    }
    return t;
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    // The dash in place of an output name sends the text to standard output, where it is collected
    // below.
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PdfPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here also keeps the test body from running, so no test gets as far as starting
        // a missing program.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext is not installed";
        ASSERT_TRUE(dir.isValid());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
    }

    QTemporaryDir dir;
    // Built from dir, so dir has to stay declared above it: members are initialised in declaration
    // order.
    QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    QPrinter printer{QPrinter::HighResolution};
};

// 9 columns and 61 rows with the measure-point layout: columns 0 to 6 on pages 1 and 2, columns
// 7 and 8 on pages 3 and 4; the second page of each tile holds row 60 alone.
TEST_F(PdfPrintTest, SheetPrintsInTilesAndPages)
{
    QtPrintCanvas canvas(printer);
    QString error;
    ASSERT_TRUE(printSheet(canvas, namedSheet(9, 61), measurePointPrintLayout, error)) << error.toStdString();
    // pdftotext ends a page with a form feed, so the split leaves an empty part after the last
    // one, which must not count as a page.
    const QStringList pages = pdfText(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 4) << pdfText(path).toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("c0r0")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("c6r59")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("c7r0")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("c0r60")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("c6r60")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("c0r59")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("c7r0")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("c8r59")));
    EXPECT_TRUE(pages[3].contains(QStringLiteral("c8r60")));
    EXPECT_FALSE(pages[3].contains(QStringLiteral("c6r60")));
}

TEST_F(PdfPrintTest, DeviceUnitsArePrinterPixels)
{
    QtPrintCanvas canvas(printer);
    ASSERT_TRUE(canvas.beginDocument());
    EXPECT_EQ(canvas.resolution(), printer.resolution());
    EXPECT_EQ(canvas.pageWidth(), printer.width());
    // A4 less the margins at the printer's resolution.
    EXPECT_NEAR(canvas.pageWidth() / double(canvas.resolution()), 8.27, 1.0);
    EXPECT_GT(canvas.pageHeight(), canvas.pageWidth());
    EXPECT_TRUE(canvas.endDocument());
}

TEST_F(PdfPrintTest, AbortedJobLeavesNoFile)
{
    QtPrintCanvas canvas(printer);
    ASSERT_TRUE(canvas.beginDocument());
    // Something is drawn first, so the abort meets a job already under way.
    canvas.textOut(100, 100, QStringLiteral("half a job"));
    canvas.abortDocument();
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
