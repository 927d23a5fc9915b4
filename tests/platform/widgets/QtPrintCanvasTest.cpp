// The print canvas on a PDF printer.
#include "platform/widgets/QtPrintCanvas.h"
#include "sheets/SheetPrint.h"
#include "support/FolderLockHolder.h"
#include "support/SheetFixture.h"
#include "support/WriteFaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PdfPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext is not installed";
        ASSERT_TRUE(dir.isValid());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
    }

    void writeOld(const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray fileBytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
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

// A job stopped part-way puts nothing in place: no file where there was none, the old PDF where
// there was one.
TEST_F(PdfPrintTest, AnAbortedJobLeavesWhatWasThere)
{
    for (const QByteArray& before : {QByteArray(), QByteArray("%PDF-1.4 the sheet printed before\n")}) {
        SCOPED_TRACE(before.isEmpty() ? "no file before" : "an old file");
        QFile::remove(path);
        if (!before.isEmpty())
            writeOld(before);
        QtPrintCanvas canvas(printer);
        ASSERT_TRUE(canvas.beginDocument());
        canvas.textOut(100, 100, QStringLiteral("half a job"));
        canvas.abortDocument();
        if (before.isEmpty())
            EXPECT_FALSE(QFile::exists(path));
        else
            EXPECT_EQ(fileBytes(path), before);
        const QStringList left = before.isEmpty() ? QStringList() : QStringList{QStringLiteral("sheet.pdf")};
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), left) << "no temporary file is left";
    }
}

// A job whose bytes do not all reach the disk (a full disk, the file-size limit) fails with the
// file and the reason, and the PDF printed before stays as it was.
TEST_F(PdfPrintTest, AJobThatCannotBeWrittenWholeKeepsTheOldFileAndSaysWhy)
{
    const QByteArray before("%PDF-1.4 the sheet printed before\n");
    const SheetTable sheet = namedSheet(9, 600);

    // Past the file-size limit.
    writeOld(before);
    bool printed = true;
    QString error;
    {
        const faults::FileSizeLimit limit(16 * 1024);
        QtPrintCanvas canvas(printer);
        printed = printSheet(canvas, sheet, measurePointPrintLayout, error);
    }
    EXPECT_FALSE(printed);
    EXPECT_TRUE(error.contains(QStringLiteral("Cannot write file \"%1\"").arg(path))) << error.toStdString();
    EXPECT_TRUE(error.contains(faults::tooLarge)) << error.toStdString();
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("sheet.pdf")});
    // Without the limit the same job replaces it.
    {
        QtPrintCanvas canvas(printer);
        ASSERT_TRUE(printSheet(canvas, sheet, measurePointPrintLayout, error)) << error.toStdString();
    }
    EXPECT_TRUE(pdfText(path).contains(QStringLiteral("c8r599")));

    // On a disk with little room.
    const QString disk = dir.filePath(QStringLiteral("disk"));
    const faults::SmallDisk small(disk, "size=256k");
    if (!small.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here: " << small.whyNot().toStdString();
    const QString onDisk = disk + QStringLiteral("/sheet.pdf");
    {
        QFile old(onDisk);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(before);
    }
    ASSERT_TRUE(small.leaveFree(16 * 1024));
    printer.setOutputFileName(onDisk);
    QtPrintCanvas canvas(printer);
    error.clear();
    EXPECT_FALSE(printSheet(canvas, sheet, measurePointPrintLayout, error));
    EXPECT_TRUE(error.contains(QStringLiteral("Cannot write file \"%1\"").arg(onDisk))) << error.toStdString();
    EXPECT_TRUE(error.contains(faults::noSpace)) << error.toStdString();
    EXPECT_EQ(fileBytes(onDisk), before);
    EXPECT_EQ(QDir(disk).entryList(QDir::Files),
              (QStringList{faults::SmallDisk::fillerName(), QStringLiteral("sheet.pdf")}));
}

// A print cut short leaves its whole file under a temporary name: the next print of that file
// takes it away, and nothing that is not such a file of its own.
TEST_F(PdfPrintTest, APrintTakesAwayWhatACutPrintOfItsFileLeftAndNothingElse)
{
    const QString folder = dir.path() + QLatin1Char('/');
    const QByteArray copy("%PDF-1.4 a whole copy left by a cut print\n");
    const QString leftover = path + QStringLiteral(".kelve-new-Cut001");
    const QString outside = dir.filePath(QStringLiteral("outside/notes.txt"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("outside"))));
    const auto put = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(outside, "the user's notes");
    // Not its own: another file's leftover, a link and a folder of such names.
    const QStringList others{folder + QStringLiteral("other.pdf.kelve-new-Cut002"),
                             path + QStringLiteral(".kelve-new-Lnk001"), path + QStringLiteral(".kelve-new-Dir001")};
    put(others[0], copy);
    ASSERT_TRUE(QFile::link(outside, others[1]));
    ASSERT_TRUE(QDir().mkpath(others[2]));

    // While another program holds the folder's lock, a print of the same file may be at work.
    put(leftover, copy);
    FolderLockHolder holder(dir.path());
    ASSERT_TRUE(holder.held());
    QString error;
    {
        QtPrintCanvas canvas(printer);
        EXPECT_TRUE(printSheet(canvas, namedSheet(3, 3), measurePointPrintLayout, error)) << error.toStdString();
    }
    EXPECT_EQ(fileBytes(leftover), copy);
    holder.end();

    // Then the next print takes it away.
    {
        QtPrintCanvas canvas(printer);
        EXPECT_TRUE(printSheet(canvas, namedSheet(3, 3), measurePointPrintLayout, error)) << error.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(pdfText(path).contains(QStringLiteral("c2r2")));
    EXPECT_EQ(fileBytes(others[0]), copy);
    EXPECT_TRUE(QFileInfo(others[1]).isSymLink());
    EXPECT_TRUE(QFileInfo(others[2]).isDir());
    EXPECT_EQ(fileBytes(outside), QByteArray("the user's notes"));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral(".kelve-lock")));
}

} // namespace
