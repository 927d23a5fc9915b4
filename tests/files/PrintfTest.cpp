// The C-locale number forms of the file writers.
#include "ExportTestSupport.h"

#include "platform/files/AtomicFile.h"
#include "files/CPrintf.h"
#include "files/KmlText.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using exporttest::readFile;

// ---------------------------------------------------------------- number forms

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

// The decimals are rounded from the exact binary value. 0.5, 2.5 and 12.5 are true ties and go to
// the even neighbours 0, 2 and 12, while 13.5 goes to 14. The sign is kept when the digits round
// away, so -4.8e-8 gives "-0.000000".
TEST(CPrintfTest, FixedRoundsTiesToEvenOnTheBinaryValue)
{
    const FixedCase cases[] = {
        {1.5, 6, "1.500000"},
        {-0.25, 6, "-0.250000"},
        {0.0000004, 6, "0.000000"},
        {12.3456789, 6, "12.345679"},
        {123.456f, 6, "123.456001"}, // the float's value, not the decimal number
        {-4.8e-8, 6, "-0.000000"},
        {-0.0, 6, "-0.000000"},
        {12.5, 0, "12"},
        {13.5, 0, "14"},
        {2.5, 0, "2"},
        {0.5, 0, "0"},
        {150, 0, "150"},
        {1e20, 0, "100000000000000000000"},
        {99999999, 6, "99999999.000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cprintf::fixed(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(cprintf::fixed(std::numeric_limits<double>::quiet_NaN(), 6), "nan");
    EXPECT_EQ(cprintf::fixed(-std::numeric_limits<double>::infinity(), 6), "-inf");
    // The largest double, about 1.8e308, has 309 digits before the point; the point and six
    // decimals add 7. A short fixed buffer would not hold the 316 characters.
    EXPECT_EQ(cprintf::fixed(std::numeric_limits<double>::max(), 6).size(), 309u + 7u);
}

// The value is rounded to six digits first and its exponent then picks the form: 123456 has
// exponent 5 and stays plain, 1234567 has 6 and turns into 1.23457e+06, and 99999999 carries up to
// 1e+08. On the small side 0.0001 stays plain and 0.00001 does not. Trailing zeros are dropped.
TEST(CPrintfTest, GeneralKeepsSixSignificantDigits)
{
    const std::pair<double, const char*> cases[] = {
        {12.5, "12.5"},         {100, "100"},      {0, "0"},           {0.1234567, "0.123457"},
        {99999999, "1e+08"},    {1234.5678, "1234.57"}, {0.0001, "0.0001"}, {0.00001, "1e-05"},
        {-2.5, "-2.5"},         {123456, "123456"}, {1234567, "1.23457e+06"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(cprintf::general(value), text) << value;
}

// general() against the library's "%g" at every precision: short decimals (lengths and spacings,
// written without the library), what lies near their rounding and carry points, and any double.
TEST(CPrintfTest, GeneralMatchesTheLibraryAtEveryPrecision)
{
    const auto library = [](double value, int significant) {
        char buffer[64];
        // to_chars takes no notice of the locale, so it can stand as the reference. The longest
        // result, with a sign, 17 digits, a point and an exponent such as e-324, is 24 characters,
        // well within the buffer.
        const auto res = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, significant);
        return std::string(buffer, res.ptr);
    };
    // Ties and carries picked by hand: 999999.5 at six digits ties and rounds up to 1e+06,
    // 0.00009999 at three digits carries into 0.0001 and so leaves the exponent form, and 387.5 at
    // three digits ties to 388.
    std::vector<double> values = {0.0001, 0.00015, 0.00009999, 1e-5, 0.1, 0.3, 2.675, 0.5, 2.5, 1200.5,
                                  123456.5, 999999.5, 999999, 1000000, 120000, 100, 1e15 - 1, 1e15,
                                  9007199254740993.0, 4503599627370496.5, 5e-324, 387.5, 12.25, 0.0};
    std::mt19937_64 random(4906);
    std::uniform_int_distribution<long long> digits(1, 999'999'999'999'999LL);
    std::uniform_int_distribution<int> scale(0, 7);
    std::uniform_real_distribution<double> exponent(-6.0, 16.0);
    const double powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
    for (int i = 0; i < 20000; ++i) {
        // At most 15 digits, below 2^53, so the conversion to double is exact. The shift by 0 to
        // 39 bits varies the length: the largest draw, shifted by 39, leaves 1818.
        const double n = double(digits(random) >> (i % 40));
        values.push_back(n / powers[scale(random)]);
        values.push_back(std::nextafter(values.back(), 0.0));
        values.push_back(std::pow(10.0, exponent(random)));
    }
    for (const double v : values) {
        for (int significant = 1; significant <= 17; ++significant) {
            ASSERT_EQ(cprintf::general(v, significant), library(v, significant)) << v << " " << significant;
            ASSERT_EQ(cprintf::general(-v, significant), library(-v, significant)) << -v << " " << significant;
        }
    }
}

// The width covers the minus sign, which comes before the zeros: -7 at width 4 has room for two
// zeros. A number longer than the width is written whole.
TEST(CPrintfTest, ZeroPaddingCountsTheSign)
{
    EXPECT_EQ(cprintf::zeroPadded(7, 4), "0007");
    EXPECT_EQ(cprintf::zeroPadded(12345, 4), "12345");
    EXPECT_EQ(cprintf::zeroPadded(-7, 4), "-007");
    EXPECT_EQ(cprintf::zeroPadded(3, 0), "3");
    EXPECT_EQ(cprintf::zeroPadded(0, 2), "00");
    // The magnitude of the smallest int does not fit an int, so negating it before writing the
    // digits would overflow.
    EXPECT_EQ(cprintf::zeroPadded(std::numeric_limits<int>::min(), 4), "-2147483648");
}

TEST(CPrintfTest, ShortestReadsBackExactly)
{
    EXPECT_EQ(cprintf::shortest(2.5), "2.5");
    EXPECT_EQ(cprintf::shortest(150), "150");
    EXPECT_EQ(cprintf::shortest(3 * 0.1), "0.30000000000000004");
}

TEST(CPrintfTest, NumbersIgnoreTheUserLocale)
{
    const QLocale before;
    // The default locale belongs to the whole process, so it is put back at the end. The checks in
    // between are EXPECTs, which go on after a failure and so reach that line.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(cprintf::fixed(1.5, 6), "1.500000");
    EXPECT_EQ(cprintf::format("%f,%f,%f", {1.5, -2.0, 0.25}), "1.500000,-2.000000,0.250000");
    EXPECT_EQ(cprintf::general(2.5), "2.5");
    QLocale::setDefault(before);
}

// ---------------------------------------------------------------- templates

TEST(CPrintfTest, TemplatesFillTheirConversionsInOrder)
{
    // Arguments are copied byte for byte: markup, line ends and UTF-8 pass unescaped, so a caller
    // that writes XML has to escape its texts first.
    EXPECT_EQ(cprintf::format("<name>X:%.0f</name>%d|%s|%g|%%", {12.5, -3, "a<&\r\nb\xc3\xa9", 1234.5678}),
              "<name>X:12</name>-3|a<&\r\nb\xc3\xa9|1234.57|%");
    EXPECT_EQ(cprintf::format("%d", {4000000000u}), "4000000000");
    EXPECT_EQ(cprintf::format("%f", {2.5f}), "2.500000");
    EXPECT_EQ(cprintf::format("", {}), "");

    std::string out = "kept";
    cprintf::appendf(out, "", {});
    cprintf::appendf(out, "%s", {std::string(5000, 'x')});
    cprintf::appendf(out, " next", {});
    EXPECT_EQ(out, "kept" + std::string(5000, 'x') + " next");
}

// Counts and types must match exactly: 1.5 is not cut down to fit %d, a surplus argument is an
// error although the C printf ignores it, and a literal percent sign has to be written as %%.
TEST(CPrintfTest, MismatchedTemplatesAreProgrammingErrors)
{
    EXPECT_THROW(cprintf::format("%f", {}), std::logic_error);
    EXPECT_THROW(cprintf::format("%f", {"text"}), std::logic_error);
    EXPECT_THROW(cprintf::format("%d", {1.5}), std::logic_error);
    EXPECT_THROW(cprintf::format("none", {1}), std::logic_error);
    EXPECT_THROW(cprintf::format("%x", {1}), std::logic_error);
    EXPECT_THROW(cprintf::format("50%", {}), std::logic_error);
}

// ---------------------------------------------------------------- XML texts

TEST(XmlTextTest, EscapesMarkupCharacters)
{
    EXPECT_EQ(xmlEscaped(QStringLiteral("A & B <\"x\">")), "A &amp; B &lt;&quot;x&quot;&gt;");
    EXPECT_EQ(xmlEscaped(QStringLiteral("Lac Saint-Jean \u00e9t\u00e9")), "Lac Saint-Jean \xc3\xa9t\xc3\xa9");
    EXPECT_EQ(xmlEscaped(QString()), "");
}

TEST(XmlTextTest, ReplacesCharactersXmlCannotHold)
{
    QString text = QStringLiteral("a\tb\nc");
    text += QChar(0x01);
    text += QChar(0xFFFF);
    text += QChar(0xD800); // a lone surrogate
    // U+1F600 starts with the high surrogate D83D, so the D800 before it still finds no low half
    // and is replaced alone; the pair that follows is whole and becomes four bytes.
    text += QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(xmlUtf8(text), "a\tb\nc\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xf0\x9f\x98\x80");
}

// A CDATA section ends at the first "]]>", so an inner one is split after its brackets: one
// section closes behind "x]]" and the next opens with ">y". A parser joins both to the old text.
TEST(XmlTextTest, CdataSurvivesAnEmbeddedEnd)
{
    EXPECT_EQ(cdataSection(""), "<![CDATA[]]>");
    EXPECT_EQ(cdataSection("a < & b"), "<![CDATA[a < & b]]>");
    EXPECT_EQ(cdataSection("x]]>y"), "<![CDATA[x]]]]><![CDATA[>y]]>");
    EXPECT_EQ(cdataSection("]]>]]>"), "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>");

    const std::string document = "<a>" + cdataSection("x]]>y]]") + "</a>";
    EXPECT_EQ(exporttest::xmllint(document), "");
}

// ---------------------------------------------------------------- atomic files

class AtomicFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(AtomicFileTest, ReplacesAnExistingFileWhole)
{
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_EQ(writeFileAtomically(path, std::string(1000, 'a')), QString());
    ASSERT_EQ(writeFileAtomically(path, "short\r\n"), QString());
    EXPECT_EQ(readFile(path), "short\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.txt")});
}

TEST_F(AtomicFileTest, EmptyContentGivesAnEmptyFile)
{
    const QString path = dir.filePath(QStringLiteral("empty.csv"));
    exporttest::writeFile(path, "old content");
    ASSERT_EQ(writeFileAtomically(path, ""), QString());
    EXPECT_EQ(QFile(path).size(), 0);
}

TEST_F(AtomicFileTest, AMissingFolderIsReportedByFileAndReason)
{
    const QString path = dir.filePath(QStringLiteral("missing/out.kml"));
    const QString error = writeFileAtomically(path, "data");
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot create file"))) << error.toStdString();
    EXPECT_GT(error.size(), QStringLiteral("Cannot create file \"\". ").size() + path.size());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(AtomicFileTest, AFolderInTheWayIsAFailure)
{
    // A folder where the file should go cannot be replaced by a file.
    const QString path = dir.filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    EXPECT_FALSE(writeFileAtomically(path, "data").isEmpty());
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(AtomicFileTest, AReadOnlyFolderKeepsTheOldFile)
{
    const QString sub = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ro")));
    const QString kept = sub + QStringLiteral("/kept.txt");
    exporttest::writeFile(kept, "old");
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(sub).isWritable()) {
        QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    const QString error = writeFileAtomically(kept, "new");
    // Deleting kept.txt needs write permission on its folder, so it is given back before the
    // checks; otherwise the fixture's temporary folder could not remove itself.
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(kept))) << error.toStdString();
    EXPECT_EQ(readFile(kept), "old");
}

TEST_F(AtomicFileTest, NoNameIsAFailure)
{
    EXPECT_FALSE(writeFileAtomically(QString(), "data").isEmpty());
}

// ---------------------------------------------------------------- settings

TEST(SettingsTest, TextsHaveNoBuiltInValue)
{
    QTemporaryDir dir;
    // Sends INI settings of the user scope to the temporary folder, so the user's own file is
    // neither read nor changed. It has to come before the first settingText.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    EXPECT_EQ(settingText(QStringLiteral("KmlIconBase")), QString());
    {
        // The object's end at the closing brace writes the value out, before settingText looks for
        // it.
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Pelorix"));
        s.setValue(QStringLiteral("Initialisation/KelveRavazeru/KmlIconBase"), QStringLiteral("https://icons.example"));
    }
    EXPECT_EQ(settingText(QStringLiteral("KmlIconBase")), QStringLiteral("https://icons.example"));
    EXPECT_EQ(settingText(QStringLiteral("Other")), QString());
}

} // namespace
