// The positions CSV reader: good lines and refused files.
#include "files/ParserCsv.h"

#include "logging/NorvaneLogger.h"
#include "model/Electrode.h"
#include "model/ElectrodeHolder.h"
#include "model/GridGeometry.h"
#include "support/RecordingProgress.h"

#include "HeapCount.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <charconv>
#include <cmath>
#include <future>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Follows a positions file from one electrode line, through whole files in memory and on disk, to
// electrodes placed in grid units. ElectrodeCsv parses a line or throws; ParserCsv goes through
// the sections, keeps the records in a sorted set and tells lines it can skip from faults that
// refuse the file. Whole-file tests read once and then compare the returned flag, the error text,
// the records and the line counts. Errors about skipped lines go to a logger that the tests share,
// so its queue has to be drained before a test can judge it.
const double inf = std::numeric_limits<double>::infinity();

// Takes the records off the queue one by one and keeps the texts of severity Error, in the order
// they were popped; others are dropped. The queue is empty afterwards, so a second call returns
// just what was logged in between.
std::vector<std::string> drainErrors()
{
    std::vector<std::string> texts;
    NorvaneLogger* logger = NorvaneLogger::instance();
    while (NorvaneLogger::hasRecords()) {
        const LogRecord record = logger->popRecord();
        if (record.severity == Severity::Error)
            texts.push_back(record.text);
    }
    return texts;
}

// Takes a data line of seven fields: latitude, longitude, X and Y spacing, orientation, X and Y
// size. The stream's state is not looked at, so the caller must pass a line that reads.
GridDefinition gridOf(const std::string& line)
{
    GridDefinition grid;
    std::istringstream in(line);
    in >> grid;
    return grid;
}

// Without a precision, to_chars gives the shortest text that reads back as the same double, so a
// coordinate passed to parse as text loses nothing.
std::string number(double v)
{
    char buffer[64];
    // No terminating zero is written, so the string ends at result.ptr. The shortest form of a
    // double has at most 24 characters, which fits the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

class ParserCsvTest : public ::testing::Test {
protected:
    // Records left by an earlier test would otherwise turn up in this one's first drainErrors().
    void SetUp() override { drainErrors(); }
};

// --- One electrode line -------------------------------------------------------------------------

TEST_F(ParserCsvTest, ElectrodeNamesAndTheirCodes)
{
    struct Case {
        const char* line;
        std::uint32_t code;
        bool current;
    };
    const Case cases[] = {
        {"4,p1,45.5,6.25", 0, false}, {"4,P2,45.5,6.25", 1, false}, {"4,p3,45.5,6.25", 2, false},
        {"4,Ca,45.5,6.25", 3, true},  {"4,cB,inf,inf", 4, true},
    };
    // The five lines share device 4, so the set can tell them apart by the electrode alone; if two
    // compared equal, one would be missing from the order below.
    std::set<ElectrodeCsv> records;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ElectrodeCsv e;
        ASSERT_NO_THROW(e.parse(c.line));
        EXPECT_EQ(e.getIdElectrode(), c.code);
        EXPECT_EQ(e.isCurrentElectrode(), c.current);
        records.insert(e);
    }
    // One id orders its electrodes by code: p1, p2, p3, ca, cb.
    std::vector<std::uint32_t> order;
    for (const ElectrodeCsv& e : records)
        order.push_back(e.getIdElectrode());
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    // A record that has not parsed a line has the code of p1, so the code does not tell the two
    // apart.
    EXPECT_EQ(ElectrodeCsv().getIdElectrode(), 0u);
}

// One line and what it must give. When error is set the fields after it are not compared, so
// refused lines leave them at their defaults.
struct LineCase {
    const char* line;
    const char* error; // nullptr: the line reads
    std::int32_t device = 0;
    ElectrodeType electrode = ElectrodeType::P1;
    double latitude = 0;
    double longitude = 0;
    // The set sorts and drops repeats: 3,1,3 gives {1, 3}. A line without numbers, or whose first
    // one overflows, gives {0}. After a good number, a field that is no number ends the list, so
    // 1,2,x,4 gives {1, 2}.
    std::set<int> numbers = {};
};

TEST_F(ParserCsvTest, ElectrodeLines)
{
    const char* id = "error in reading id device electrode";
    const char* name = "error in reading electrode name";
    const char* sep = "error in reading sep before latitude electrode";
    const char* lat = "error in reading latitude electrode";
    const char* lon = "error in reading longitude electrode";
    // Fields are taken from left to right and the first that fails picks the message: "1" has no
    // separator after the id and fails as an id, "1,p1" fails at the separator after the name.
    // Blanks around the id are accepted, a blank before the name is not. Infinity is the
    // lower-case word without a sign, and "inf;" is refused where "inf," reads, though numbers
    // accept the semicolon.
    const std::vector<LineCase> cases = {
        {"1,p1,45.51,6.27,1,2", nullptr, 1, ElectrodeType::P1, 45.51, 6.27, {1, 2}},
        {"1,P2,45.52,6.28", nullptr, 1, ElectrodeType::P2, 45.52, 6.28, {0}},
        {"7,ca,inf,inf,3,1,3", nullptr, 7, ElectrodeType::CA, inf, inf, {1, 3}},
        {"7,Cb,inf,6.25", nullptr, 7, ElectrodeType::CB, inf, 6.25, {0}},
        {"2,p3,45.5,6.25,1,2,x,4", nullptr, 2, ElectrodeType::P3, 45.5, 6.25, {1, 2}},
        {"2,p3,45.5,6.25,1 2 3", nullptr, 2, ElectrodeType::P3, 45.5, 6.25, {1, 3}},
        {"2,p3,45.5,6.25,99999999999", nullptr, 2, ElectrodeType::P3, 45.5, 6.25, {0}},
        {" 3 ;p1;+45.5;-.5;-4", nullptr, 3, ElectrodeType::P1, 45.5, -0.5, {-4}},
        {"3,p1,4.5e1,6.,1", nullptr, 3, ElectrodeType::P1, 45.0, 6.0, {1}},
        {"", id},
        {"   ", id},
        {"x,p1,45.5,6.25", id},
        {"0,p1,45.5,6.25", id},
        {"-2,p1,45.5,6.25", id},
        {"99999999999,p1,45.5,6.25", id},
        {"1", id},
        {"1, p1,45.5,6.25", name},
        {"1,px,45.5,6.25", name},
        {"1,p", name},
        {"1,p1", sep},
        {"1,p1   ", sep},
        {"1,p1,INF,6.25", lat},
        {"1,p1,-inf,6.25", lat},
        {"1,p1,+inf,6.25", lat},
        {"1,p1,nan,6.25", lat},
        {"1,p1,1e400,6.25", lat},
        {"1,p1,1.5e,6.25", lat},
        {"7;cb;inf;inf", lat},
        {"1,p1,45.5 ,6.25", lon},
        {"1,p1,45.5,-inf", lon},
        {"1,p1,45.5,", lon},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        ElectrodeCsv e;
        if (c.error) {
            // Caught by hand instead of with EXPECT_THROW, because the message has to be compared
            // too.
            try {
                e.parse(c.line);
                ADD_FAILURE() << "read";
            } catch (const std::runtime_error& error) {
                // These words also end the logged text of a skipped line, as SectionsAndBadLines
                // expects, so changing one means changing both.
                EXPECT_STREQ(error.what(), c.error);
            }
            continue;
        }
        ASSERT_NO_THROW(e.parse(c.line));
        EXPECT_EQ(e.getIdDevice(), c.device);
        EXPECT_EQ(e.getElectrodeType(), c.electrode);
        double latitude = 0;
        double longitude = 0;
        e.getLatLong(latitude, longitude);
        // Exact comparison works here: both sides are the double nearest to the same decimal
        // value, and infinity equals itself.
        EXPECT_EQ(latitude, c.latitude);
        EXPECT_EQ(longitude, c.longitude);
        EXPECT_EQ(e.getSurveyNumbers(), c.numbers);
    }
}

// A line with one infinite coordinate still parses. The refusal comes later, when a position is
// asked for, so code that places electrodes must be ready for the exception.
TEST_F(ParserCsvTest, InfinityNeedsBothCoordinates)
{
    ElectrodeCsv both;
    both.parse("7,cb,inf,inf");
    EXPECT_TRUE(both.isAtInfinity());
    EXPECT_TRUE(both.isCurrentElectrode());
    ElectrodeCsv one;
    one.parse("7,cb,inf,6.25");
    EXPECT_FALSE(one.isAtInfinity());
    // Not a position: its offset cannot be computed.
    double x = 0;
    double y = 0;
    EXPECT_THROW(one.getGridOffset(gridOf("45.5,6.25,5,10,30,20,12"), x, y), std::exception);
    // The other way round, with the longitude infinite, and through getGridPosition instead of
    // getGridOffset.
    ElectrodeCsv lonOnly;
    lonOnly.parse("7,ca,45.5,inf");
    EXPECT_THROW(lonOnly.getGridPosition(gridOf("45.5,6.25,5,10,30,20,12"), x, y), std::exception);
    ElectrodeCsv p;
    p.parse("1,p2,45.5,6.25");
    EXPECT_FALSE(p.isCurrentElectrode());
}

TEST_F(ParserCsvTest, StreamReaderReadsOneLine)
{
    // The first line ends in CR LF. The carriage return must neither spoil survey number 4 nor
    // spill over into the second record.
    std::istringstream in("1,p1,45.5,6.25,4\r\n2,p1,1,2\n");
    ElectrodeCsv first;
    ElectrodeCsv second;
    in >> first >> second;
    EXPECT_EQ(first.getSurveyNumbers(), (std::set<int>{4}));
    EXPECT_EQ(second.getIdDevice(), 2);
}

// --- Whole files --------------------------------------------------------------------------------

const char* completeFile = "Grid\n"
                           "latitude,longitude,xSpacing,ySpacing,orientation,xSize,ySize\n"
                           "45.5,6.25,5,10,30,20,12\n"
                           "Electrode\n"
                           "idDevice,idElectrode,latitude,longitude,surveyNumber\n"
                           "1,p1,45.51,6.27,1,2\n"
                           "1,P2,45.52,6.28\n"
                           "7,ca,inf,inf,3,1,3\n";

// Compares a parser with completeFile, value by value, so the two must be changed together. The
// ASSERT in it leaves this helper but not the calling test.
void expectCompleteFile(const ParserCsv& parser)
{
    const GridDefinition grid = parser.getGrid();
    double latitude = 0;
    double longitude = 0;
    grid.getOrigin(latitude, longitude);
    EXPECT_EQ(latitude, 45.5);
    EXPECT_EQ(longitude, 6.25);
    double xSpacing = 0;
    double ySpacing = 0;
    grid.getSpacing(xSpacing, ySpacing);
    EXPECT_EQ(xSpacing, 5.0);
    EXPECT_EQ(ySpacing, 10.0);
    EXPECT_EQ(grid.getOrientation(), 30.0);
    std::int32_t xSize = 0;
    std::int32_t ySize = 0;
    grid.getSize(xSize, ySize);
    EXPECT_EQ(xSize, 20);
    EXPECT_EQ(ySize, 12);

    // Held in a local so that the iterator walks one set through all the checks below.
    const std::set<ElectrodeCsv> electrodes = parser.getElectrodes();
    ASSERT_EQ(electrodes.size(), 3u);
    auto it = electrodes.begin();
    EXPECT_EQ(it->getIdDevice(), 1);
    EXPECT_EQ(it->getElectrodeType(), ElectrodeType::P1);
    EXPECT_EQ(it->getSurveyNumbers(), (std::set<int>{1, 2}));
    ++it;
    EXPECT_EQ(it->getElectrodeType(), ElectrodeType::P2);
    // The P2 line names no survey, which reads as the single number 0.
    EXPECT_EQ(it->getSurveyNumbers(), (std::set<int>{0}));
    ++it;
    EXPECT_EQ(it->getIdDevice(), 7);
    EXPECT_EQ(it->getElectrodeType(), ElectrodeType::CA);
    EXPECT_TRUE(it->isAtInfinity());
    EXPECT_EQ(it->getSurveyNumbers(), (std::set<int>{1, 3}));
}

TEST_F(ParserCsvTest, CompleteFileWithEitherLineEnd)
{
    // The same text with a carriage return put before each line feed.
    std::string crlf;
    for (const char* c = completeFile; *c; ++c) {
        if (*c == '\n')
            crlf += '\r';
        crlf += *c;
    }
    for (const std::string& text : {std::string(completeFile), crlf}) {
        ParserCsv parser;
        ASSERT_TRUE(parser.readText(text)) << parser.errorString();
        expectCompleteFile(parser);
        EXPECT_TRUE(drainErrors().empty());
    }
}

TEST_F(ParserCsvTest, FilesOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("positions.csv");
    {
        // The block ends the file's life before the parser opens it; QFile writes out its buffer
        // and closes when destroyed.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(completeFile);
    }
    ParserCsv parser;
    ASSERT_TRUE(parser.readFile(path.toStdString())) << parser.errorString();
    expectCompleteFile(parser);

    ParserCsv missing;
    // A file that cannot be opened is reported by the result and errorString, and leaves nothing
    // in the log.
    EXPECT_FALSE(missing.readFile(dir.filePath("none.csv").toStdString()));
    EXPECT_TRUE(missing.getElectrodes().empty());
    EXPECT_FALSE(missing.errorString().empty());
    EXPECT_TRUE(drainErrors().empty());
}

// One text and its outcome. usable stands for two checks: the value readText returns, and whether
// errorString is empty afterwards.
struct FileCase {
    const char* name;
    std::string text;
    bool usable;
    std::size_t electrodes;
    std::vector<std::string> logged;
};

TEST_F(ParserCsvTest, SectionsAndBadLines)
{
    const std::string grid = "Grid\nheader\n45.5,6.25,5,10,30,20,12\n";
    const std::string electrodeHead = "Electrode\nheader\n";
    // The logged texts carry the step, the cause and a closing line feed, but no line number; the
    // numbers are found in unreadLines.
    const std::string badGrid = "readFile error in read grid error in reading grid\n";
    const std::string blankLine = "readFile error in read electrode error in reading id device electrode\n";
    // After a section word one header line is passed over whatever it holds. A grid section then
    // takes a single data line, an electrode section goes on until a grid word or the end. That is
    // why "electrode" standing in the grid's data place is a bad grid line and the electrodes
    // after it are not read. One good grid line makes the file usable, and a bad one after it is
    // logged without replacing it. A text with no grid section is refused without a log record.
    const std::vector<FileCase> cases = {
        {"section words in any letter case", "GRID\nh\n45.5,6.25,5,10,30,20,12\nelectrode\nh\n1,p1,45.5,6.25\n",
         true, 1, {}},
        {"a section word again where the file ends", grid + electrodeHead + "1,p1,45.5,6.25\nElectrode \n",
         true, 1, {blankLine}},
        {"a blank line in the electrode section", grid + electrodeHead + "1,p1,45.5,6.25\n\n2,p1,45.5,6.25\n",
         true, 2, {blankLine}},
        {"the same key twice: the first stays", grid + electrodeHead + "1,p1,45.5,6.25,1\n1,P1,40,5,2\n", true,
         1, {}},
        {"lines after the grid data line are ignored", grid + "1,p1,45.5,6.25\nanything\n", true, 0, {}},
        {"lines before the first section are ignored", "notes\n1,p1,1,1\n" + grid, true, 0, {}},
        {"a grid section after the electrodes ends them", electrodeHead + "1,p1,45.5,6.25\n" + grid +
                                                              "2,p1,45.5,6.25\n",
         true, 1, {}},
        {"a second bad grid line keeps the first", grid + "grid\nh\n1,2,3\n", true, 0, {badGrid}},
        {"a grid line with six fields", "Grid\nh\n45.5,6.25,5,10,30,20\n", false, 0, {badGrid}},
        {"a section line where the data line stands",
         "grid\nheader\nelectrode\nheader\n1,p1,45.5,6.25\n", false, 0, {badGrid}},
        {"the file ends after the section line", "Grid\n", false, 0, {badGrid}},
        {"the file ends after the header", "Grid\nheader", false, 0, {badGrid}},
        {"no grid section", electrodeHead + "1,p1,45.5,6.25\n", false, 0, {}},
        {"an empty file", "", false, 0, {}},
        {"spacing inf", "Grid\nh\n45.5,6.25,inf,10,30,20,12\n", false, 0, {badGrid}},
        {"grid words with a carriage return", "Grid\r\nh\r\n45.5,6.25,5,10,30,20,12\r\n", true, 0, {}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParserCsv parser;
        EXPECT_EQ(parser.readText(c.text), c.usable) << parser.errorString();
        EXPECT_EQ(parser.getElectrodes().size(), c.electrodes);
        EXPECT_EQ(parser.errorString().empty(), c.usable);
        // Draining here also empties the queue for the next case.
        EXPECT_EQ(drainErrors(), c.logged);
    }
}

// A section line is its word with the blanks around it and a spreadsheet's padding separators left
// aside; a file whose lines after the grid no electrode section takes names them as not read.
TEST_F(ParserCsvTest, SectionLinesAreTrimmedAndLinesOutsideThemAreNamed)
{
    const std::string grid = "Grid\nheader\n45.5,6.25,5,10,30,20,12\n"; // lines 1 to 3
    const std::string electrodes = "header\n1,p1,45.5,6.25\n2,ca,45.5,6.25\n";
    struct Case {
        const char* name;
        std::string text;
        std::size_t electrodes;
        std::vector<std::size_t> outside; // the lines said not to be read
    };
    const Case cases[] = {
        {"the word alone", grid + "Electrode\n" + electrodes, 2, {}},
        {"a trailing comma", grid + "Electrode,\n" + electrodes, 2, {}},
        {"a spreadsheet's padded row", grid + "Electrode,,,,,,\n" + electrodes, 2, {}},
        {"semicolons and CR LF", grid + "ELECTRODE;;;\r\n" + electrodes, 2, {}},
        {"a trailing blank", grid + "Electrode \n" + electrodes, 2, {}},
        {"a leading blank", grid + " Electrode\n" + electrodes, 2, {}},
        {"tabs and blanks between the commas", grid + "\tElectrode , ,\t\n" + electrodes, 2, {}},
        {"a padded grid word", "Grid,,,,,,\nheader\n45.5,6.25,5,10,30,20,12\nelectrode\n" + electrodes, 2, {}},
        {"a grid word between blanks", " grid ;\nheader\n45.5,6.25,5,10,30,20,12\nelectrode\n" + electrodes, 2, {}},
        {"another word", grid + "Electrodes\n" + electrodes, 0, {4, 5, 6, 7}},
        {"a word with a field", grid + "Electrode,1\n" + electrodes, 0, {4, 5, 6, 7}},
        {"a word split by a blank", grid + "Elec trode\n" + electrodes, 0, {4, 5, 6, 7}},
        {"blank lines are not named", grid + "\n  \nnotes\n", 0, {6}},
        {"nothing after the grid", grid, 0, {}},
        {"lines before the grid are not named", "title\n" + grid, 0, {}},
        {"lines between the grid and its electrodes are read as before", grid + "notes\nElectrode\n" + electrodes, 2,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParserCsv parser;
        ASSERT_TRUE(parser.readText(c.text)) << parser.errorString();
        EXPECT_EQ(parser.getElectrodes().size(), c.electrodes);
        EXPECT_EQ(parser.linesOutsideSections().lowest(), c.outside);
        // Holds because no case has more than ten such lines; beyond that lowest() would be
        // shorter than the count.
        EXPECT_EQ(parser.linesOutsideSections().count(), c.outside.size());
    }
    drainErrors();
}

// Lines that could not be read are counted by their numbers (the first line is 1) for the note after
// the open; blank lines hold nothing to lose and are not.
TEST_F(ParserCsvTest, UnreadableLinesAreCountedByTheirNumbers)
{
    const std::string head = "Grid\nh\n45.5,6.25,5,10,30,20,12\nElectrode\nh\n"; // lines 1 to 5
    std::string twelve = head;
    for (int i = 0; i < 12; ++i)
        twelve += "1,p1,45.5\n";
    struct Case {
        const char* what;
        std::string text;
        std::size_t count;
        std::vector<std::size_t> lowest;
    } cases[] = {
        {"every line reads", head + "1,p1,45.5,6.25\n", 0, {}},
        {"too few fields, a bad number, a bad name",
         head + "1,p1,45.5,6.25\n2,p1,45.5\n3,p1,abc,6.25\n4,pp,45.5,6.25\n", 3, {7, 8, 9}},
        {"blank lines and a line of blanks", head + "\n   \n\r\n1,p1,45.5,6.25\n\n", 0, {}},
        {"a grid line that does not read, with CR LF ends",
         "Grid\r\nh\r\n45.5,6.25,5,10,30,20,12\r\ngrid\r\nh\r\n1,2,3\r\n", 1, {6}},
        {"more than are named", twelve, 12, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParserCsv parser;
        ASSERT_TRUE(parser.readText(c.text)) << parser.errorString();
        // A blank line in the electrode section does log an error, as SectionsAndBadLines shows,
        // yet adds nothing here; the two tallies differ on purpose.
        EXPECT_EQ(parser.unreadLines().count(), c.count);
        EXPECT_EQ(parser.unreadLines().lowest(), c.lowest);
    }

    // Each record knows its line; a second reading starts afresh.
    ParserCsv parser;
    // After the five head lines, the blank one is 6, p2 is 7, p1 is 8 and "bad" is 9. The set puts
    // p1 before p2, so the lines come out as 8, 7.
    ASSERT_TRUE(parser.readText(head + "\n7,p2,45.5,6.25\n7,p1,45.5,6.25\nbad\n"));
    std::vector<std::size_t> lines;
    for (const ElectrodeCsv& e : parser.electrodesRef())
        lines.push_back(e.getLine());
    EXPECT_EQ(lines, (std::vector<std::size_t>{8, 7}));
    EXPECT_EQ(parser.unreadLines().lowest(), (std::vector<std::size_t>{9}));
    // The same parser again, now without electrode lines: the 9 of the reading before must be
    // gone.
    ASSERT_TRUE(parser.readText(head));
    EXPECT_EQ(parser.unreadLines().count(), 0u);
    drainErrors();
}

TEST_F(ParserCsvTest, GridsTheFrameCheckRefuses)
{
    // The reason is the frame check's own; the electrodes read before are dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"45.5,6.25,5,10,30,0,12", "The grid size X must be a whole number from 1 to 9999."},
        {"45.5,6.25,5,10,30,-20,12", "The grid size X must be a whole number from 1 to 9999."},
        {"45.5,6.25,5,10,30,20,10000", "The grid size Y must be a whole number from 1 to 9999."},
        {"45.5,6.25,0,10,30,20,12", "The grid spacing X must be a number of metres above 0."},
        {"45.5,6.25,5,-10,30,20,12", "The grid spacing Y must be a number of metres above 0."},
        {"45.5,6.25,1e308,10,30,20,12", "The grid extent along X must be at most 1000 km."},
        {"45.5,6.25,5,1e308,30,1,12", "The grid extent along Y must be at most 1000 km."},
        {"45.5,6.25,5,100000,30,20,11", "The grid extent along Y must be at most 1000 km."},
        {"95,6.25,5,10,30,20,12", "The grid origin must be a position on the globe."},
        {"-90.5,6.25,5,10,30,20,12", "The grid origin must be a position on the globe."},
    };
    // The extent counts more than the gaps between nodes: 11 nodes 100 km apart have ten gaps,
    // exactly 1000 km, which would pass, but the grid is refused. Sizes, spacings and extents are
    // checked for each axis, so the messages name X or Y.
    for (const auto& [gridLine, message] : cases) {
        SCOPED_TRACE(gridLine);
        ParserCsv parser;
        // The electrode section comes first so that a record has been read by the time the grid is
        // refused.
        EXPECT_FALSE(parser.readText(std::string("Electrode\nh\n1,p1,45.5,6.25\nGrid\nh\n") + gridLine + "\n"));
        EXPECT_EQ(parser.errorString(), message);
        EXPECT_TRUE(parser.getElectrodes().empty());
    }
    // The limits themselves are allowed: the origin at -90, -180 and 9999 nodes each way. At 100 m
    // that is at most 999.9 km, just under the extent limit.
    ParserCsv widest;
    EXPECT_TRUE(widest.readText("Grid\nh\n-90,-180,100,0.01,-30,9999,9999\n")) << widest.errorString();
    // A grid that reads but is refused by the frame check gives its reason in errorString alone,
    // unlike a grid line that does not read, which is logged.
    EXPECT_TRUE(drainErrors().empty());
}

TEST_F(ParserCsvTest, SurveyNumbersOfALineAreBounded)
{
    // Gives ",1,2,3" and so on, ready to be put after the longitude. With step 0 the number 1 is
    // repeated count times.
    const auto numbers = [](int count, int step) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += ',';
            text += std::to_string(1 + i * step);
        }
        return text;
    };
    const std::string head = "Grid\nh\n45.5,6.25,5,10,30,20,12\nElectrode\nh\n";
    // The line is named: the file may hold thousands.
    const std::string refused = "line 7, of device 3, holds more than 1000 survey numbers";
    struct Case {
        const char* name;
        std::string numbers;
        // The bound is on different numbers, not on fields: a million times the number 1 keeps
        // one.
        std::size_t kept; // 0: the file is refused
    };
    const std::vector<Case> cases = {
        {"as many as a holder may carry", numbers(static_cast<int>(maxSurveyNumbers), 1), maxSurveyNumbers},
        {"one too many", numbers(static_cast<int>(maxSurveyNumbers) + 1, 1), 0},
        {"a million", numbers(1'000'000, 1), 0},
        {"the same number a million times", numbers(1'000'000, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParserCsv parser;
        const bool read = parser.readText(head + "1,p1,45.5,6.25,7\n3,ca,45.5,6.25" + c.numbers + "\n");
        if (c.kept == 0) {
            EXPECT_FALSE(read);
            EXPECT_EQ(parser.errorString(), refused);
            EXPECT_TRUE(parser.getElectrodes().empty());
        } else {
            ASSERT_TRUE(read) << parser.errorString();
            ASSERT_EQ(parser.getElectrodes().size(), 2u);
            // Device 3 sorts after device 1, so the long line's record is the last of the set.
            EXPECT_EQ(parser.getElectrodes().rbegin()->getSurveyNumbers().size(), c.kept);
        }
    }
    ElectrodeCsv line;
    // parse keeps the bound by itself, without a file around the line.
    EXPECT_THROW(line.parse("3,ca,45.5,6.25" + numbers(static_cast<int>(maxSurveyNumbers) + 1, 1)),
                 std::runtime_error);
    EXPECT_TRUE(drainErrors().empty());
}

TEST_F(ParserCsvTest, BlankLinesUpToTheSizeCapReadFast)
{
    // A grid, then blank lines up to the cap: each one is a bad electrode line, and none may cost an
    // exception or a place in a list of lines (this took minutes and a gigabyte). Either shows as
    // an allocation per line.
    const std::string head = "Grid\nh\n45.5,6.25,5,10,30,20,12\nElectrode\nh\n";
    std::string text = head;
    // Filled up to exactly the cap, which must still be accepted.
    text.resize(ParserCsv::maxFileSize, '\n');
    const std::size_t blankLines = ParserCsv::maxFileSize - head.size();
    ParserCsv parser;
    // Taken after the text is built, so that building it is not counted.
    const std::size_t allocationsBefore = heapcount::allocations.load();
    const heapcount::HeapWindow heap;
    ASSERT_TRUE(parser.readText(text)) << parser.errorString();
    // Fewer than one allocation per thousand lines: enough for the bounded log records, not for
    // anything done line by line.
    EXPECT_LT(heapcount::allocations.load() - allocationsBefore, blankLines / 1000);
    EXPECT_LT(heap.peakMB(), 1.0);
    EXPECT_TRUE(parser.getElectrodes().empty());
    const std::vector<std::string> logged = drainErrors();
    // The log holds one record for each of the first maxLoggedLines lines and one that sums up the
    // rest.
    ASSERT_EQ(logged.size(), static_cast<std::size_t>(ParserCsv::maxLoggedLines) + 1);
    // The text ends with a line feed and no further blank line is counted after it, so the sum is
    // the blank lines less the 100 logged. That 100 has to match maxLoggedLines.
    EXPECT_EQ(logged.back(), "readFile " + std::to_string(ParserCsv::maxFileSize - head.size() - 100) +
                                 " more unreadable lines skipped\n");
}

TEST_F(ParserCsvTest, OnlyRegularFilesAreOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string fifo = dir.filePath("positions.csv").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A named pipe without a writer blocked the reader in open(2) for good.
    auto reading = std::async(std::launch::async, [&fifo] {
        ParserCsv parser;
        const bool read = parser.readFile(fifo);
        return std::make_pair(read, parser.errorString());
    });
    // The future of std::async waits for its task when destroyed, so leaving the test with the
    // reader still blocked would hang here too.
    if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Let the blocked open return, so that the test ends.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK this open cannot block: it fails when no reader has the pipe open. When
        // it succeeds, closing it gives the reader the end of the file.
        if (writer >= 0)
            ::close(writer);
        FAIL() << "reading a named pipe blocks";
    }
    const auto [read, why] = reading.get();
    EXPECT_FALSE(read);
    EXPECT_EQ(why, "the file is not a regular file");

    ParserCsv folder;
    EXPECT_FALSE(folder.readFile(dir.path().toStdString()));
    EXPECT_EQ(folder.errorString(), "the file is not a regular file");

    // Over the cap without writing it: a sparse file.
    QFile big(dir.filePath("big.csv"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the cap; a text of exactly the cap is read in
    // BlankLinesUpToTheSizeCapReadFast.
    ASSERT_TRUE(big.resize(static_cast<qint64>(ParserCsv::maxFileSize) + 1));
    big.close();
    ParserCsv large;
    EXPECT_FALSE(large.readFile(big.fileName().toStdString()));
    EXPECT_EQ(large.errorString(), "the file is too large for a positions file");

    const QString locked = dir.filePath("locked.csv");
    {
        QFile file(locked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(completeFile);
    }
    // Done after the content is written, and leaves the owner without the right to read.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    if (::access(locked.toLocal8Bit().constData(), R_OK) != 0) { // root reads anyway
        ParserCsv denied;
        EXPECT_FALSE(denied.readFile(locked.toStdString()));
        EXPECT_EQ(denied.errorString(), "Permission denied");
    }
    EXPECT_TRUE(drainErrors().empty());
}

// --- Progress and Cancel --------------------------------------------------------------------------

// A sink whose Cancel is pressed once it has been asked `answers` times.
class CancellingProgress : public RecordingProgress {
public:
    explicit CancellingProgress(int answers) : answers(answers) {}
    // The increment also counts the call that answers yes, so a reading that stops at the first
    // Cancel leaves asked at answers + 1; one that asks again leaves it higher. With answers at 0
    // the first question is already answered yes.
    bool cancelled() override { return asked++ >= answers; }

    int answers;
    int asked = 0;
};

TEST_F(ParserCsvTest, ALongReadingReportsItsStepAndStopsWhenCancelled)
{
    // Megabytes of electrode lines: the reading looks at its sink several times on the way.
    std::string text = "Grid\nh\n45.5,6.25,5,10,30,20,12\nElectrode\nh\n";
    constexpr int devices = 200'000;
    for (int device = 1; device <= devices; ++device)
        text += std::to_string(device) + ",p1,45.5,6.25,1\n";
    // A line has 16 characters besides its device number. With about 1.09 million digits, 200,000
    // lines make some 4.29 million bytes, little more than the 4,194,304 asked for, so shorter or
    // fewer lines fail here.
    ASSERT_GT(text.size(), std::size_t(4) << 20);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("long.csv").toStdString();
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A short write would leave a file with fewer electrodes and make the counts below fail
        // for the wrong reason.
        ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())), static_cast<qint64>(text.size()));
    }

    {
        // Watched to its end, the reading gives what it gives unwatched.
        RecordingProgress progress;
        ParserCsv parser;
        ASSERT_TRUE(parser.readFile(path, &progress)) << parser.errorString();
        EXPECT_FALSE(parser.cancelled());
        EXPECT_EQ(parser.getElectrodes().size(), std::size_t(devices));
        EXPECT_EQ(progress.tasks, QStringList{QStringLiteral("Reading the CSV file...")});
        EXPECT_TRUE(progress.risesToDone());
        EXPECT_GT(progress.fractions.size(), 3u) << "steps between the start and the end";
        EXPECT_EQ(progress.ended, 1);
        EXPECT_FALSE(progress.outsideTask);
    }

    struct CancelCase {
        const char* name;
        // How often the sink says no before it says yes.
        int answers;
        bool fromFile;
    };
    // With 2 the third question stops the reading, so the text must be long enough for a third one
    // to be asked; a short text would be read to its end first.
    const CancelCase cases[] = {
        {"before the lines", 0, true},
        {"within the lines of a file", 2, true},
        {"within the lines of a text", 2, false},
    };
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParserCsv parser;
        // What an earlier reading kept goes too.
        ASSERT_TRUE(parser.readText(completeFile));
        CancellingProgress progress(c.answers);
        const bool read = c.fromFile ? parser.readFile(path, &progress) : parser.readText(text, &progress);
        EXPECT_FALSE(read);
        EXPECT_TRUE(parser.cancelled());
        // A stopped reading returns false with an empty error text, so a caller has to ask
        // cancelled() to tell a stop from a refusal.
        EXPECT_EQ(parser.errorString(), "");
        EXPECT_TRUE(parser.getElectrodes().empty());
        EXPECT_EQ(progress.asked, c.answers + 1) << "the reading stopped at the first Cancel";
        // The task is ended once on this path too, so a progress display is not left open.
        EXPECT_EQ(progress.ended, 1);
        EXPECT_TRUE(drainErrors().empty()) << "a stop is no fault of the file";
        // The next reading starts afresh.
        ASSERT_TRUE(parser.readText(completeFile));
        EXPECT_FALSE(parser.cancelled());
        expectCompleteFile(parser);
    }

    // A refused file is refused in the same words when watched.
    RecordingProgress progress;
    ParserCsv missing;
    EXPECT_FALSE(missing.readFile(dir.filePath("none.csv").toStdString(), &progress));
    EXPECT_FALSE(missing.cancelled());
    EXPECT_EQ(missing.errorString(), "the file does not exist");
    // The task is also ended when the file could not be opened at all.
    EXPECT_EQ(progress.ended, 1);
}

TEST_F(ParserCsvTest, FirstLineOfAKeyWins)
{
    ParserCsv parser;
    ASSERT_TRUE(parser.readText("Grid\nh\n45.5,6.25,5,10,30,20,12\nElectrode\nh\n1,p1,45.5,6.25,1\n1,P1,40,5,2\n"));
    ASSERT_EQ(parser.getElectrodes().size(), 1u);
    // The key is the device and the electrode in either letter case, so both lines have the same
    // one. The later line's position and survey number are dropped without a log record.
    EXPECT_EQ(parser.getElectrodes().begin()->getSurveyNumbers(), (std::set<int>{1}));
}

TEST_F(ParserCsvTest, SetOrderIsDeviceThenElectrode)
{
    ParserCsv parser;
    ASSERT_TRUE(parser.readText("Grid\nh\n45.5,6.25,5,10,30,20,12\nElectrode\nh\n"
                                "3,cb,45.5,6.25\n3,p2,45.5,6.25\n1,ca,45.5,6.25\n3,p1,45.5,6.25\n3,ca,45.5,6.25\n"));
    std::vector<std::pair<int, ElectrodeType>> keys;
    for (const ElectrodeCsv& e : parser.getElectrodes())
        keys.emplace_back(e.getIdDevice(), e.getElectrodeType());
    // The order follows the electrode type and not the letters of its name: by name, ca and cb
    // would stand before p1.
    EXPECT_EQ(keys, (std::vector<std::pair<int, ElectrodeType>>{{1, ElectrodeType::CA},
                                                                {3, ElectrodeType::P1},
                                                                {3, ElectrodeType::P2},
                                                                {3, ElectrodeType::CA},
                                                                {3, ElectrodeType::CB}}));
}

TEST_F(ParserCsvTest, ManyBadLinesLogABoundedNumberOfRecords)
{
    std::string text = "Grid\nh\n45.5,6.25,5,10,30,20,12\nElectrode\nh\n";
    for (int i = 0; i < 500; ++i)
        text += "bad\n";
    ParserCsv parser;
    ASSERT_TRUE(parser.readText(text));
    const std::vector<std::string> logged = drainErrors();
    ASSERT_EQ(logged.size(), static_cast<std::size_t>(ParserCsv::maxLoggedLines) + 1);
    EXPECT_EQ(logged.back(), "readFile 400 more unreadable lines skipped\n");
}

// --- Positions in grid units --------------------------------------------------------------------

TEST_F(ParserCsvTest, GridPositionsOfOffsets)
{
    const GridDefinition grid = gridOf("45.5,6.25,5,10,30,20,12");
    const GeoCoords origin = makeGeoCoords(45.5, 6.25);
    struct Case {
        double dx; // metres along X
        double dy; // metres along Y
        double x;  // grid units
        double y;
    };
    // A node is the metres over the spacing plus 1, so 95 m at 5 m and 110 m at 10 m give 20 and
    // 12, the last nodes of this grid. Just before the origin this still holds, as -1 m gives 0.8.
    // A whole spacing before it the 1 is no longer added: -5 m gives -1, and node 0 is passed
    // over.
    const std::vector<Case> cases = {
        {0, 0, 1, 1},
        {10, 30, 3, 4},
        {2.5, 0, 1.5, 1},
        {0, 5, 1, 1.5},
        {-1, 0, 0.8, 1},
        {-5, 0, -1, 1},
        {-10, -20, -2, -2},
        {95, 110, 20, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        double latitude = 0;
        double longitude = 0;
        // Origin and orientation must be those of the grid above, or the offsets would run along
        // other axes than the ones getGridPosition measures on.
        offsetToLatLong(c.dx, c.dy, latitude, longitude, GridFrame{origin, 30, 0, 0, 0, 0});
        ElectrodeCsv e;
        e.parse("1,p1," + number(latitude) + "," + number(longitude));
        double x = 0;
        double y = 0;
        e.getGridPosition(grid, x, y);
        // The axes' distances are taken on a sphere: a few thousandths off the geodesic offset.
        EXPECT_NEAR(x, c.x, 0.004 * std::fabs(c.x - 1) + 1e-6);
        // The tolerance grows with the distance from node 1: 0.044 at node 12, and the 1e-6 alone
        // for an offset of nothing.
        EXPECT_NEAR(y, c.y, 0.004 * std::fabs(c.y - 1) + 1e-6);
    }
}

TEST_F(ParserCsvTest, RemoteElectrodeAtInfinity)
{
    ElectrodeCsv cb;
    cb.parse("7,cb,inf,inf");
    double x = 0;
    double y = 0;
    cb.getGridPosition(gridOf("45.5,6.25,5,10,30,20,12"), x, y);
    // An electrode at infinity is put 99999999 m along each axis whatever the orientation, which
    // at a spacing of 5 m is 20000000.8 grid units. The expected value divides first and then
    // adds, since the comparison is exact.
    EXPECT_EQ(x, 99999999.0 / 5 + 1);
    EXPECT_EQ(y, 99999999.0 / 10 + 1);
}

TEST_F(ParserCsvTest, MetresAndGridUnitsAreInverses)
{
    // Grid units that round to a node other than the header's 0 come back from the electrode's
    // metres, before the origin as well as after it.
    for (const double spacing : {5.0, 0.3, 12.5}) {
        // Values that round to 0 are left out, because node 0 does not exist in this count and
        // they would have no way back.
        for (const double units : {-8.0, -1.0, -0.75, 0.5, 0.75, 1.0, 1.5, 2.0, 9.25}) {
            SCOPED_TRACE(testing::Message() << spacing << " " << units);
            const Electrode electrode(units, units);
            // A spacing such as 0.3 has no exact double, so the way there and back may differ in
            // the last digits.
            EXPECT_NEAR(metresToGridUnits(electrode.getXMeters(spacing), spacing), units, 1e-12);
        }
    }
    // A point on an axis a hair before it stays on the first node.
    EXPECT_NEAR(metresToGridUnits(-1.3e-10, 5), 1.0, 1e-9);
    EXPECT_EQ(metresToGridUnits(-1, 5), 0.8);
    EXPECT_EQ(metresToGridUnits(-5, 5), -1.0);
    EXPECT_EQ(metresToGridUnits(5, 5), 2.0);
    // With a spacing of 0 the metres come back as they are, with no division and no 1 added.
    EXPECT_EQ(metresToGridUnits(7, 0), 7.0);
}

} // namespace
