// The three summary sheets' texts.
#include "support/SheetFixture.h"

#include "model/MeasurePoint.h"
#include "platform/text/NumberText.h"
#include "sheets/SheetExporter.h"

#include <QLocale>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Row = std::vector<std::string>;

// ---------------------------------------------------------------- layout

struct LayoutCase {
    CoordinateFormat form;
    Row receiverHeader;
    Row dipoleHeader;
    // Widths in column order. A wide coordinate column is twice the table's default width: 120 for
    // the receivers' 60, 116 for the dipoles' 58.
    std::vector<int> receiverWidths;
    std::vector<int> dipoleWidths;
    // The sum of the column widths plus 40. For the receivers in a latitude and longitude form
    // that is 40 + 40 + 60 + 60 + 120 + 120 + 85 = 525, so 565.
    int receiverPanel;
    int dipolePanel;
};

TEST_F(SheetTest, LayoutFollowsTheCoordinateForm)
{
    const Row latLongR{"Kr", "EL", "X", "Y", "Latitude", "Longitude", "Survey numbers"};
    const Row latLongD{"In", "EL", "X", "Y", "Latitude", "Longitude", "Survey numbers"};
    const Row utmR{"Kr", "EL", "X", "Y", "Zone", "X (UTM)", "Y (UTM)", "Survey numbers"};
    const Row utmD{"In", "EL", "X", "Y", "Zone", "X (UTM)", "Y (UTM)", "Survey numbers"};
    const LayoutCase cases[] = {
        {CoordinateFormat::LatLongDecimal, latLongR, latLongD, {40, 40, 60, 60, 120, 120, 85}, {40, 40, 58, 58, 116, 116, 85}, 565, 553},
        {CoordinateFormat::LatLongDms, latLongR, latLongD, {40, 40, 60, 60, 120, 120, 85}, {40, 40, 58, 58, 116, 116, 85}, 565, 553},
        {CoordinateFormat::Utm, utmR, utmD, {40, 40, 60, 60, 60, 60, 60, 85}, {40, 40, 58, 58, 58, 58, 58, 85}, 505, 495},
        // And back: the UTM column and the wide coordinate columns follow the form.
        {CoordinateFormat::LatLongDecimal, latLongR, latLongD, {40, 40, 60, 60, 120, 120, 85}, {40, 40, 58, 58, 116, 116, 85}, 565, 553},
    };
    // The tables are bound once, before the loop, so each refresh has to replace the columns and
    // widths that the previous form left behind.
    bind();
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.form));
        refresh(c.form);
        EXPECT_EQ(rowTexts(receivers, 0), c.receiverHeader);
        EXPECT_EQ(rowTexts(dipoles, 0), c.dipoleHeader);
        EXPECT_EQ(sheet.receiverColumnCount(), static_cast<int>(c.receiverHeader.size()));
        EXPECT_EQ(sheet.dipoleColumnCount(), static_cast<int>(c.dipoleHeader.size()));
        std::vector<int> rw, dw;
        for (int col = 0; col < receivers.colCount(); ++col)
            rw.push_back(receivers.colWidth(col));
        for (int col = 0; col < dipoles.colCount(); ++col)
            dw.push_back(dipoles.colWidth(col));
        EXPECT_EQ(rw, c.receiverWidths);
        EXPECT_EQ(dw, c.dipoleWidths);
        EXPECT_EQ(receivers.panelWidth(), c.receiverPanel);
        EXPECT_EQ(dipoles.panelWidth(), c.dipolePanel);
        EXPECT_EQ(receivers.defaultColWidth(), 60);
        EXPECT_EQ(dipoles.defaultColWidth(), 58);

        // The measure-point sheet never depends on the form.
        EXPECT_EQ(rowTexts(measurePoints, 0),
                  (Row{"#", "Kr", "Ch", "In", "Mid X", "Mid Y", "Report point", "k", "Survey numbers"}));
        std::vector<int> mw;
        for (int col = 0; col < measurePoints.colCount(); ++col)
            mw.push_back(measurePoints.colWidth(col));
        EXPECT_EQ(mw, (std::vector<int>{40, 50, 40, 70, 70, 70, 80, 70, 85}));
        EXPECT_EQ(measurePoints.panelWidth(), 615);
        for (const SheetTable* t : {&measurePoints, &receivers, &dipoles})
            EXPECT_TRUE(t->isEnabled());
    }
}

// With no holders each sheet still has two rows, the header and the blank closing row. This is
// also the smallest row count a sheet table accepts.
TEST_F(SheetTest, EmptySurveyGivesHeaderAndOneBlankRow)
{
    for (CoordinateFormat form : {CoordinateFormat::LatLongDecimal, CoordinateFormat::Utm}) {
        SCOPED_TRACE(static_cast<int>(form));
        bind(form);
        refresh(form);
        for (const SheetTable* t : {&measurePoints, &receivers, &dipoles}) {
            EXPECT_EQ(t->rowCount(), 2);
            EXPECT_EQ(rowTexts(*t, 1), blankRow(t->colCount()));
        }
        EXPECT_EQ(measurePoints.colCount(), 9);
        EXPECT_EQ(receivers.colCount(), form == CoordinateFormat::Utm ? 8 : 7);
    }
}

// Binding already sizes the sheets from the survey, 2 + 2, 3 + 2 and 2 + 2 rows, and writes the
// headers. The rows below stay blank until refresh fills them.
TEST_F(SheetTest, BindingLaysOutWithoutData)
{
    receiverAt(1, 3, 3);
    dipole(1, GridPos{2, 6}, GridPos{6, 6});
    bind();
    EXPECT_EQ(rowTexts(measurePoints, 0)[0], "#");
    EXPECT_EQ(measurePoints.rowCount(), 4);
    EXPECT_EQ(receivers.rowCount(), 5);
    EXPECT_EQ(dipoles.rowCount(), 4);
    for (const SheetTable* t : {&measurePoints, &receivers, &dipoles}) {
        for (int r = 1; r < t->rowCount(); ++r)
            EXPECT_EQ(rowTexts(*t, r), blankRow(t->colCount())) << r;
    }
    sheet.refresh();
    EXPECT_EQ(measurePoints.cell(0, 1).toStdString(), "1");
}

// A default-made sheet has neither tables nor a survey. Refreshing it and setting up its headers
// must do no harm, and streaming it writes nothing at all.
TEST_F(SheetTest, UnboundSheetDoesNothing)
{
    SummarySheet unbound;
    EXPECT_FALSE(unbound.isBound());
    unbound.refresh();
    unbound.setupHeaders();
    std::ostringstream out;
    out << unbound;
    EXPECT_EQ(out.str(), "");
}

// Each sheet has a header and a blank last row around its data. Measure points take two rows per
// listed pair, 2 * 3 * 2 + 2 = 14; receivers take three rows each, 3 * 3 + 2 = 11; dipoles take
// two each, 2 * 2 + 2 = 6.
TEST_F(SheetTest, RowCountsOfThreeReceiversAndTwoDipoles)
{
    receiverAt(1, 3, 3);
    receiverAt(2, 6, 3);
    receiverAt(3, 9, 3);
    dipole(1, GridPos{2, 8}, GridPos{6, 8});
    dipole(2, GridPos{2, 10}, GridPos{6, 10});
    bind();
    sheet.refresh();
    EXPECT_EQ(measurePoints.rowCount(), 14);
    EXPECT_EQ(receivers.rowCount(), 11);
    EXPECT_EQ(dipoles.rowCount(), 6);
    for (const SheetTable* t : {&measurePoints, &receivers, &dipoles})
        EXPECT_EQ(rowTexts(*t, t->rowCount() - 1), blankRow(t->colCount()));
}

// Texts of an earlier, larger survey never survive a refresh.
TEST_F(SheetTest, RefreshLeavesNoStaleCells)
{
    receiverAt(1, 3, 3, {1});
    receiverAt(2, 6, 3, {1});
    dipole(1, GridPos{2, 8}, GridPos{6, 8}, {1});
    bind();
    sheet.refresh();
    // Makes sure the larger survey did fill rows 1 to 4. Otherwise the blank row 1 checked after
    // the removals would prove nothing.
    ASSERT_EQ(measurePoints.rowCount(), 6);
    grid.removeKelver(1);
    grid.removeKelver(2);
    grid.removeDipole(1);
    sheet.refresh();
    for (const SheetTable* t : {&measurePoints, &receivers, &dipoles}) {
        EXPECT_EQ(t->rowCount(), 2);
        EXPECT_EQ(rowTexts(*t, 1), blankRow(t->colCount()));
    }
}

// The sheets show the survey as of their last refresh: edits made since, and even the model
// gone, change no row, and no row reads beyond what was there.
TEST_F(SheetTest, RowsStayThoseOfTheLastRefresh)
{
    // The grid is on the heap, apart from the fixture's own, so that the test can destroy it while
    // the sheet and its tables live on.
    auto live = std::make_unique<KelverGrid>();
    live->createGrid({origin, 0.0, 5.0, 10.0, 40, 40});
    ASSERT_TRUE(live->addKelver(3, 3, {1}));
    ASSERT_TRUE(live->addKelver(6, 3, {1}));
    ASSERT_TRUE(live->addDipole(2, 8, 6, 8, {1}, false));
    sheet = SummarySheet(&measurePoints, &receivers, &dipoles, live.get(), CoordinateFormat::LatLongDecimal);
    sheet.refresh();
    ASSERT_EQ(measurePoints.rowCount(), 6);
    // Rows of the three tables are gathered in one list, headers included. Comparing whole lists
    // catches a changed row count as well as a changed text.
    std::vector<Row> before;
    for (const SheetTable* t : {&measurePoints, &receivers, &dipoles}) {
        for (int r = 0; r < t->rowCount(); ++r)
            before.push_back(rowTexts(*t, r));
    }
    const std::string summary = [&] {
        std::ostringstream out;
        out << sheet;
        return out.str();
    }();

    // The edits are applied one after another to the same grid and add up: the second works on
    // what the first left, the third puts a different grid in its place. No refresh comes between
    // them.
    const struct {
        const char* name;
        std::function<void(KelverGrid&)> edit;
    } edits[] = {
        {"holders removed", [](KelverGrid& g) { g.removeKelver(2), g.removeDipole(1); }},
        {"holders added", [](KelverGrid& g) { g.addKelver(9, 3, {1}), g.addDipole(2, 12, 6, 12, {1}, false); }},
        {"another grid", [](KelverGrid& g) { g = KelverGrid(), g.createGrid({makeGeoCoords(-10, 20), 45, 1, 1, 5, 5}); }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        e.edit(*live);
        std::vector<Row> after;
        for (const SheetTable* t : {&measurePoints, &receivers, &dipoles}) {
            for (int r = 0; r < t->rowCount(); ++r)
                after.push_back(rowTexts(*t, r));
        }
        EXPECT_EQ(after, before);
    }
    // From here on the survey is gone. The summary and the delimited text can only come from what
    // the last refresh kept.
    live.reset();
    std::ostringstream out;
    out << sheet;
    EXPECT_EQ(out.str(), summary);
    EXPECT_EQ(delimitedText(receivers, ',').substr(0, 2), "Kr");
}

// A sheet of its own, without tables bound, writes the summary a bound one writes.
TEST_F(SheetTest, HeadlessSheetWritesTheSameSummary)
{
    // The survey mixes the cases the summary has to handle: receiver 2 and dipole 2 share no
    // number, so that pair is not listed, and dipole 2 has its CB at infinity.
    receiverAt(1, 3, 3, {1});
    receiverAt(2, 6, 3, {2});
    dipole(1, GridPos{2, 8}, GridPos{6, 8}, {1, 2});
    dipole(2, GridPos{3, 5}, GridPos{99999, 99999}, {1}, true);
    for (CoordinateFormat form : {CoordinateFormat::LatLongDecimal, CoordinateFormat::LatLongDms, CoordinateFormat::Utm}) {
        SCOPED_TRACE(static_cast<int>(form));
        bind(form);
        refresh(form);
        std::ostringstream bound;
        bound << sheet;
        // Made from the grid and a form only, without tables and without a call to refresh, yet it
        // counts as bound and can be written at once.
        const SummarySheet headless(grid, form);
        ASSERT_TRUE(headless.isBound());
        std::ostringstream own;
        own << headless;
        EXPECT_EQ(own.str(), bound.str());
        // Copies share the tables.
        const SummarySheet copy = headless;
        std::ostringstream copied;
        copied << copy;
        EXPECT_EQ(copied.str(), bound.str());
    }
}

// ---------------------------------------------------------------- measure points

// Receiver 7 with P1 at 10 m, P2 at 20 m, P3 at 40 m and dipole 3 with CA at 0 m, CB at 30 m,
// all on the first row of a 5 m grid.
TEST_F(SheetTest, MeasurePointRowsOfOnePair)
{
    // Grid positions count from 1, so position 3 on a 5 m grid is (3 - 1) * 5 = 10 m.
    receiver(7, {GridPos{3, 1}, GridPos{5, 1}, GridPos{9, 1}});
    dipole(3, GridPos{1, 1}, GridPos{7, 1});
    bind();
    sheet.refresh();
    EXPECT_EQ(measurePoints.rowCount(), 4);
    // Mid X lies halfway between the middle of the channel's electrodes and that of the dipole:
    // (15 + 15) / 2 = 15 for CH1, (30 + 15) / 2 = 22.5 for CH2. The k values agree with 2π / (1/10
    // - 1/20 - 1/20 + 1/10) = 62.8 for P1 against P2, and 2π / (1/40 - 1/10 - 1/20 + 1/10) =
    // -251.3 for P3 against P2.
    EXPECT_EQ(rowTexts(measurePoints, 1), (Row{"1", "7", "CH1", "3", "15.00", "0.00", "-5.2", "62.8", ""}));
    EXPECT_EQ(rowTexts(measurePoints, 2), (Row{"2", "7", "CH2", "3", "22.50", "0.00", "-6.3", "-251.3", ""}));
    EXPECT_EQ(rowTexts(measurePoints, 3), blankRow(9));
}

TEST_F(SheetTest, MeasurePointNumbersUseTheUsersDecimalSeparator)
{
    // The default locale holds for the whole process. It is set before binding and refreshing, so
    // that the texts of this test are all made under it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    receiver(7, {GridPos{3, 1}, GridPos{5, 1}, GridPos{9, 1}});
    dipole(3, GridPos{1, 1}, GridPos{7, 1});
    bind();
    sheet.refresh();
    EXPECT_EQ(rowTexts(measurePoints, 2), (Row{"2", "7", "CH2", "3", "22,50", "0,00", "-6,3", "-251,3", ""}));
    // Metres follow the locale, coordinate texts keep their point.
    EXPECT_EQ(receivers.cell(2, 1).toStdString(), "10,00");
    EXPECT_TRUE(receivers.cell(4, 1).contains(QLatin1Char('.')));
    EXPECT_FALSE(receivers.cell(4, 1).contains(QLatin1Char(',')));
}

struct FilterCase {
    std::set<int> receiverNumbers;
    std::set<int> dipoleNumbers;
    // True when both sides carry no numbers or when they share at least one. A side without
    // numbers is not paired with one that has some.
    bool listed;
    // The shared numbers only, ascending and joined by commas: {1, 2, 3} and {2, 3} give "2,3".
    std::string common;
};

TEST_F(SheetTest, PairsAreListedBySharedSurveyNumbers)
{
    const FilterCase cases[] = {
        {{}, {}, true, ""},
        {{1}, {}, false, ""},
        {{}, {2}, false, ""},
        {{1, 2, 3}, {2, 3}, true, "2,3"},
        {{1}, {2}, false, ""},
        {{5}, {5}, true, "5"},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.receiverNumbers) + " / " + testing::PrintToString(c.dipoleNumbers));
        // Each case uses id 1 for its receiver and its dipole, so it starts from a new grid.
        // Holders left from the case before would also change the row counts of 4 (listed) and 2
        // (not listed).
        grid = KelverGrid();
        makeGrid(5.0, 10.0);
        receiverAt(1, 3, 3, c.receiverNumbers);
        dipole(1, GridPos{2, 8}, GridPos{6, 8}, c.dipoleNumbers);
        bind();
        sheet.refresh();
        if (c.listed) {
            ASSERT_EQ(measurePoints.rowCount(), 4);
            EXPECT_EQ(measurePoints.cell(8, 1).toStdString(), c.common);
            EXPECT_EQ(measurePoints.cell(8, 2).toStdString(), c.common);
            EXPECT_EQ(measurePoints.cell(2, 2).toStdString(), "CH2");
        } else {
            EXPECT_EQ(measurePoints.rowCount(), 2);
            EXPECT_EQ(rowTexts(measurePoints, 1), blankRow(9));
        }
    }
}

TEST_F(SheetTest, MeasurePointWalkOrderDipolesOuterReceiversInner)
{
    receiverAt(1, 3, 3);
    receiverAt(2, 6, 3);
    dipole(1, GridPos{2, 8}, GridPos{6, 8});
    dipole(2, GridPos{2, 10}, GridPos{6, 10});
    bind();
    sheet.refresh();
    ASSERT_EQ(measurePoints.rowCount(), 10);
    // Columns are running number, receiver, channel and dipole. The receivers run through
    // completely for dipole 1 before dipole 2 begins, and the two channels of a pair stay
    // together.
    const char* expected[][4] = {{"1", "1", "CH1", "1"}, {"2", "1", "CH2", "1"}, {"3", "2", "CH1", "1"},
                                 {"4", "2", "CH2", "1"}, {"5", "1", "CH1", "2"}, {"6", "1", "CH2", "2"},
                                 {"7", "2", "CH1", "2"}, {"8", "2", "CH2", "2"}};
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(measurePoints.cell(c, r + 1).toStdString(), expected[r][c]) << "row " << r + 1;
    }
}

TEST_F(SheetTest, GivenUpPairsKeepRunningNumbersContinuous)
{
    // Receiver 2 shares no number with the dipole, so its pair is passed over. Running numbers
    // count listed rows, not pairs visited: receiver 3 goes on with 3 and 4, leaving no gap.
    receiverAt(1, 3, 3, {1});
    receiverAt(2, 6, 3, {2});
    receiverAt(3, 9, 3, {1});
    dipole(1, GridPos{2, 8}, GridPos{6, 8}, {1});
    bind();
    sheet.refresh();
    ASSERT_EQ(measurePoints.rowCount(), 6);
    const char* expected[][3] = {{"1", "1", "CH1"}, {"2", "1", "CH2"}, {"3", "3", "CH1"}, {"4", "3", "CH2"}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(measurePoints.cell(c, r + 1).toStdString(), expected[r][c]) << "row " << r + 1;
    }
    EXPECT_EQ(rowTexts(measurePoints, 5), blankRow(9));
}

TEST_F(SheetTest, EmptiedRecordsAreLeftOut)
{
    receiverAt(1, 3, 3);
    receiverAt(2, 6, 3);
    receiverAt(3, 9, 3);
    dipole(1, GridPos{2, 8}, GridPos{6, 8});
    dipole(2, GridPos{2, 10}, GridPos{6, 10});
    dipole(3, GridPos{2, 12}, GridPos{6, 12});
    grid.removeKelver(2);
    grid.removeDipole(2);
    // Removing a holder empties its record but keeps its place in the list, so the lists still
    // have three entries. The sheets therefore have to skip empty records and cannot rely on the
    // list sizes.
    ASSERT_EQ(grid.getKelvers().size(), 3u);
    ASSERT_EQ(grid.getDipoles().size(), 3u);
    bind();
    sheet.refresh();
    ASSERT_EQ(measurePoints.rowCount(), 10);
    std::vector<std::string> pairs;
    // Steps over the CH1 rows 1, 3, 5 and 7, one per pair, and writes dipole before receiver:
    // "3/1" is dipole 3 with receiver 1.
    for (int r = 1; r <= 8; r += 2)
        pairs.push_back(measurePoints.cell(3, r).toStdString() + "/" + measurePoints.cell(1, r).toStdString());
    EXPECT_EQ(pairs, (std::vector<std::string>{"1/1", "1/3", "3/1", "3/3"}));

    // Two receivers remain, 2 * 3 + 2 = 8 rows. Receiver 3 follows directly on receiver 1, whose
    // electrodes take rows 1 to 3, so it starts at row 4.
    ASSERT_EQ(receivers.rowCount(), 8);
    EXPECT_EQ(receivers.cell(0, 1).toStdString(), "1");
    EXPECT_EQ(receivers.cell(0, 4).toStdString(), "3");
    ASSERT_EQ(dipoles.rowCount(), 6);
    EXPECT_EQ(dipoles.cell(0, 2).toStdString(), "1");
    EXPECT_EQ(dipoles.cell(0, 3).toStdString(), "3");
}

TEST_F(SheetTest, PartlyPlacedReceiverGetsBothChannels)
{
    receiver(4, {GridPos{3, 3}, std::nullopt, std::nullopt});
    dipole(1, GridPos{2, 8}, GridPos{6, 8});
    bind();
    sheet.refresh();
    ASSERT_EQ(measurePoints.rowCount(), 4);
    // The expected Mid X is taken from the model's own measure point, because P2 and P3 have no
    // position to work it out from by hand. The check is that the sheet shows that value with two
    // decimals.
    const MeasurePoint p(1, grid.getKelvers()[0], grid.getDipoles()[0], &grid);
    EXPECT_EQ(measurePoints.cell(1, 1).toStdString(), "4");
    EXPECT_EQ(measurePoints.cell(2, 2).toStdString(), "CH2");
    EXPECT_EQ(measurePoints.cell(4, 1), numbertext::pattern(p.getX(), 2));
}

// ---------------------------------------------------------------- receivers

TEST_F(SheetTest, ReceiverRowsCarryIdNamePositionAndSurveyNumbers)
{
    receiverAt(2, 3, 3, {3, 1});
    bind();
    sheet.refresh();
    ASSERT_EQ(receivers.rowCount(), 5);
    const Kelver& k = grid.getKelvers()[0];
    const char* names[] = {"P1", "P2", "P3"};
    // The fixture puts P2 at the given position, P1 one grid row before it and P3 one column after
    // it. With a spacing of 5 m by 10 m, position (3, 3) is 10 m and 20 m, which is the P2 entry
    // here.
    const char* xs[] = {"10.00", "10.00", "15.00"};
    const char* ys[] = {"10.00", "20.00", "20.00"};
    for (int e = 0; e < 3; ++e) {
        const QStringList parts = coordinateParts(k.electrode(e));
        // Stops the test before parts[0] and parts[1] are read if the coordinate text does not
        // split into two.
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(rowTexts(receivers, e + 1), (Row{"2", names[e], xs[e], ys[e], parts[0].toStdString(),
                                                   parts[1].toStdString(), "1,3"}));
    }
    EXPECT_EQ(rowTexts(receivers, 4), blankRow(7));
}

TEST_F(SheetTest, ReceiverWithOnlyP1PlacedListsThreeRows)
{
    receiver(5, {GridPos{3, 3}, std::nullopt, std::nullopt}, {2});
    bind();
    sheet.refresh();
    ASSERT_EQ(receivers.rowCount(), 5);
    EXPECT_EQ(receivers.cell(2, 1).toStdString(), "10.00");
    EXPECT_FALSE(receivers.cell(4, 1).isEmpty());
    // An electrode without a position keeps its row. Id, name and survey numbers are written; only
    // the metres and coordinates stay empty.
    EXPECT_EQ(rowTexts(receivers, 2), (Row{"5", "P2", "", "", "", "", "2"}));
    EXPECT_EQ(rowTexts(receivers, 3), (Row{"5", "P3", "", "", "", "", "2"}));
}

TEST_F(SheetTest, ElectrodeAtTheOriginShowsTheOriginsCoordinate)
{
    receiver(1, {GridPos{1, 1}, GridPos{2, 1}, GridPos{3, 1}});
    for (CoordinateFormat form : {CoordinateFormat::LatLongDecimal, CoordinateFormat::LatLongDms, CoordinateFormat::Utm}) {
        SCOPED_TRACE(static_cast<int>(form));
        bind(form);
        refresh(form);
        const QStringList parts = toDisplayString(origin, form, true).split(QLatin1Char(' '));
        EXPECT_EQ(receivers.cell(2, 1).toStdString(), "0.00");
        EXPECT_EQ(receivers.cell(3, 1).toStdString(), "0.00");
        // The number of parts depends on the form, three for UTM and two for decimal degrees. They
        // fill the columns from 4 on, one part each.
        for (int p = 0; p < parts.size(); ++p)
            EXPECT_EQ(receivers.cell(4 + p, 1), parts[p]);
    }
}

TEST_F(SheetTest, CoordinatePartsSpreadOverTheirColumns)
{
    receiverAt(1, 3, 3, {4});
    bind();
    const Electrode p2 = grid.getKelvers()[0].electrode(1);

    refresh(CoordinateFormat::LatLongDecimal);
    EXPECT_EQ(receivers.cell(4, 2) + QLatin1Char(' ') + receivers.cell(5, 2), coordinateParts(p2).join(' '));
    EXPECT_TRUE(receivers.cell(4, 2).startsWith(QStringLiteral("45.")));
    EXPECT_TRUE(receivers.cell(5, 2).startsWith(QStringLiteral("-73.")));
    EXPECT_EQ(receivers.cell(6, 2).toStdString(), "4");

    refresh(CoordinateFormat::LatLongDms);
    EXPECT_TRUE(receivers.cell(4, 2).endsWith(QLatin1Char('N')));
    EXPECT_TRUE(receivers.cell(5, 2).endsWith(QLatin1Char('W')));
    EXPECT_TRUE(receivers.cell(4, 2).contains(QLatin1Char('"')));

    // UTM has three parts instead of two, so the survey numbers move from column 6 to column 7.
    // Zone 18 reaches from 78 to 72 degrees west and so holds the longitude of about -73 checked
    // above.
    refresh(CoordinateFormat::Utm);
    const QStringList utm = coordinateParts(p2);
    ASSERT_EQ(utm.size(), 3);
    EXPECT_EQ(receivers.cell(4, 2).toStdString(), "18n");
    EXPECT_EQ(receivers.cell(5, 2), utm[1]);
    EXPECT_EQ(receivers.cell(6, 2), utm[2]);
    EXPECT_EQ(receivers.cell(7, 2).toStdString(), "4");

    refresh(CoordinateFormat::LatLongDecimal);
    // Going back must remove the extra column and put the survey number in column 6, where the
    // last UTM part stood a moment ago.
    EXPECT_EQ(receivers.colCount(), 7);
    EXPECT_EQ(receivers.cell(6, 2).toStdString(), "4");
}

// ---------------------------------------------------------------- current dipoles

TEST_F(SheetTest, DipoleSheetOfTheWorkedExample)
{
    dipole(3, GridPos{2, 4}, GridPos{6, 4}, {2, 1});
    // A CB this far out counts as infinitely remote. Its metres and its coordinate cells read
    // "inf", while the id, the name and the survey numbers are written as usual.
    dipole(4, GridPos{3, 5}, GridPos{99999, 99999}, {1}, true);
    bind();
    sheet.refresh();
    ASSERT_EQ(dipoles.rowCount(), 6);
    const auto& records = grid.getDipoles();
    const QStringList ca3 = coordinateParts(records[0].electrode(0));
    const QStringList cb3 = coordinateParts(records[0].electrode(1));
    const QStringList ca4 = coordinateParts(records[1].electrode(0));
    const auto text = [](const QString& s) { return s.toStdString(); };
    EXPECT_EQ(rowTexts(dipoles, 1), (Row{"3", "CA", "5.00", "30.00", text(ca3[0]), text(ca3[1]), "1,2"}));
    EXPECT_EQ(rowTexts(dipoles, 2), (Row{"3", "CB", "25.00", "30.00", text(cb3[0]), text(cb3[1]), "1,2"}));
    EXPECT_EQ(rowTexts(dipoles, 3), (Row{"4", "CA", "10.00", "40.00", text(ca4[0]), text(ca4[1]), "1"}));
    EXPECT_EQ(rowTexts(dipoles, 4), (Row{"4", "CB", "inf", "inf", "inf", "inf", "1"}));
    EXPECT_EQ(rowTexts(dipoles, 5), blankRow(7));

    refresh(CoordinateFormat::Utm);
    // The word is repeated for each coordinate column of the form, so UTM shows it three times
    // where latitude and longitude show it twice.
    EXPECT_EQ(rowTexts(dipoles, 4), (Row{"4", "CB", "inf", "inf", "inf", "inf", "inf", "1"}));
}

struct RemoteCase {
    double x;
    double y;
    // An empty third entry does not mean an empty cell. It marks a finite position, whose
    // coordinate cells are compared with the electrode's own coordinate text.
    Row cells; // columns 2 to 5 of the CB row
};

TEST_F(SheetTest, InfinityIsJudgedPerCoordinate)
{
    makeGrid(5.0, 5.0);
    // A position of 9999 or more reads "inf" in its own metre column, and one such value makes
    // both coordinate cells "inf". The finite values from 0 up follow (x - 1) * 5, so 9998.9 gives
    // 49989.50 and 0.6 gives -2.00. The negative ones follow x * 5, so 0 and -1 both give -5.00.
    const RemoteCase cases[] = {
        {9999.0, 4, {"inf", "15.00", "inf", "inf"}},
        {9998.9, 4, {"49989.50", "15.00", "", ""}},
        {4, 9999.0, {"15.00", "inf", "inf", "inf"}},
        {3, 4, {"10.00", "15.00", "", ""}},
        {1, 4, {"0.00", "15.00", "", ""}},
        {0, 4, {"-5.00", "15.00", "", ""}},
        {-1, 4, {"-5.00", "15.00", "", ""}},
        {-2, 4, {"-10.00", "15.00", "", ""}},
        {0.6, 4, {"-2.00", "15.00", "", ""}},
    };
    // Each case becomes a dipole of its own in one survey, with its CA on a separate grid row, so
    // a single refresh covers them all.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        dipole(static_cast<int>(i) + 1, GridPos{2, 3.0 + static_cast<double>(i)}, GridPos{cases[i].x, cases[i].y}, {},
               true);
    bind();
    sheet.refresh();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::PrintToString(cases[i].x) + ", " + testing::PrintToString(cases[i].y));
        // Each dipole takes two rows below the header, CA then CB. The CB row of case i is 2 * i +
        // 2: row 2 for the first case, row 18 for the ninth.
        const int row = 2 * static_cast<int>(i) + 2;
        const Row cells = rowTexts(dipoles, row);
        EXPECT_EQ(cells[1], "CB");
        EXPECT_EQ(cells[2], cases[i].cells[0]);
        EXPECT_EQ(cells[3], cases[i].cells[1]);
        if (cases[i].cells[2] == "inf") {
            EXPECT_EQ(cells[4], "inf");
            EXPECT_EQ(cells[5], "inf");
        } else {
            const QStringList parts = coordinateParts(grid.getDipoles()[i].electrode(1));
            EXPECT_EQ(cells[4], parts[0].toStdString());
            EXPECT_EQ(cells[5], parts[1].toStdString());
        }
    }
}

TEST_F(SheetTest, DipoleWithOnlyCAPlaced)
{
    dipole(6, GridPos{2, 4}, std::nullopt, {7});
    bind();
    sheet.refresh();
    ASSERT_EQ(dipoles.rowCount(), 4);
    EXPECT_EQ(dipoles.cell(2, 1).toStdString(), "5.00");
    // A CB that was not placed differs from a remote one: its cells are empty, not "inf", and its
    // row is still there.
    EXPECT_EQ(rowTexts(dipoles, 2), (Row{"6", "CB", "", "", "", "", "7"}));
}

// A form without a text (MGRS is shown as nothing) leaves the coordinate cells empty, and the
// survey numbers are still written.
TEST_F(SheetTest, CoordinateTextWithTooFewPartsLeavesCellsEmpty)
{
    receiverAt(1, 3, 3, {2});
    dipole(1, GridPos{2, 8}, GridPos{6, 8}, {2});
    bind(CoordinateFormat::Mgrs);
    sheet.refresh();
    // The layout keeps two coordinate columns although there is no text for them. The survey
    // numbers stay in the last column and do not move up into the empty cells.
    EXPECT_EQ(rowTexts(dipoles, 1), (Row{"1", "CA", "5.00", "70.00", "", "", "2"}));
    EXPECT_EQ(rowTexts(receivers, 1), (Row{"1", "P1", "10.00", "10.00", "", "", "2"}));
}

} // namespace
