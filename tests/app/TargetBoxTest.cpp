// The target box: its edits, Define Target and the footprint on the grid.
#include "support/GridViewFixture.h"

#include "files/SurveyFile.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QItemSelectionModel>
#include <QMenu>
#include <QLocale>

#include <functional>
#include <set>

namespace {

class TargetBoxTest : public GridViewTest {
protected:
    // The cells of a grid image filled with the target's yellow (judged at their centre).
    std::set<std::pair<int, int>> yellowCells()
    {
        const QImage image = gridImage();
        std::set<std::pair<int, int>> cells;
        for (int col = 0; col < grid()->colCount(); ++col)
            for (int row = 0; row < grid()->rowCount(); ++row) {
                const QRect r = grid()->cellRect(col, row);
                if (!r.isEmpty() && image.pixel(r.center()) == qRgb(255, 255, 0))
                    cells.insert({col, row});
            }
        return cells;
    }
    // Pixels of the target's yellow anywhere on the header row and column.
    int yellowHeaderPixels()
    {
        const QImage image = gridImage();
        int count = 0;
        auto scan = [&](const QRect& cell) {
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    if (image.rect().contains(x, y) && image.pixel(x, y) == qRgb(255, 255, 0))
                        ++count;
        };
        for (int col = 0; col < grid()->colCount(); ++col)
            scan(grid()->cellRect(col, 0));
        for (int row = 1; row < grid()->rowCount(); ++row)
            scan(grid()->cellRect(0, row));
        return count;
    }
    void selectRange(int left, int top, int right, int bottom)
    {
        const QAbstractItemModel* m = grid()->model();
        grid()->selectionModel()->select(QItemSelection(m->index(top - 1, left - 1), m->index(bottom - 1, right - 1)),
                                         QItemSelectionModel::ClearAndSelect);
    }
    void showTarget() { child<QCheckBox>("ShowAnomalyCheckBox")->click(); }
};

std::set<std::pair<int, int>> block(int colFrom, int colTo, int rowFrom, int rowTo)
{
    std::set<std::pair<int, int>> cells;
    for (int c = colFrom; c <= colTo; ++c)
        for (int r = rowFrom; r <= rowTo; ++r)
            cells.insert({c, r});
    return cells;
}

} // namespace

TEST_F(TargetBoxTest, EachEditDrivesItsOwnField)
{
    struct Field {
        const char* edit;
        double (Anomaly::*read)() const;
        const char* typed;
        double value;
    };
    // Distinct values, so that an edit wired to another field shows.
    const Field fields[] = {
        {"XAnomalyEdit", &Anomaly::getX, "11", 11},
        {"YAnomalyEdit", &Anomaly::getY, "22", 22},
        {"TopAnomalyEdit", &Anomaly::getTop, "33", 33},
        {"WidthAnomalyEdit", &Anomaly::getWidth, "44", 44},
        {"HeightAnomalyEdit", &Anomaly::getHeight, "55", 55},
        {"DepthAnomalyEdit", &Anomaly::getDepth, "0066", 66},
    };
    for (const Field& f : fields) {
        QLineEdit* edit = child<QLineEdit>(f.edit);
        EXPECT_EQ(edit->text(), "0");
        edit->selectAll();
        QTest::keyClicks(edit, f.typed);
    }
    for (const Field& f : fields)
        EXPECT_EQ((main->session().target().*f.read)(), f.value) << f.edit;
    EXPECT_EQ(main->session().target().getShow(), 0);
    EXPECT_TRUE(main->session().history().isEmpty()) << "target edits are not recorded";

    // Typing keeps a number: a sign only first, four digits, two decimals, no letter; clearing means 0.
    QLineEdit* x = child<QLineEdit>("XAnomalyEdit");
    x->clear();
    EXPECT_EQ(main->session().target().getX(), 0.0);
    QTest::keyClicks(x, "1-2.3a45");
    EXPECT_EQ(x->text(), "12.34");
    EXPECT_EQ(main->session().target().getX(), 12.34);

    // Text written by code is not limited and is read in the user's locale.
    child<QLineEdit>("YAnomalyEdit")->setText(QLocale().toString(12.5));
    EXPECT_EQ(main->session().target().getY(), 12.5);
    child<QLineEdit>("YAnomalyEdit")->setText("-120000");
    EXPECT_EQ(main->session().target().getY(), -120000.0);

    // A text that is no number is reported; the field keeps its value.
    child<QLineEdit>("DepthAnomalyEdit")->setText("abc");
    EXPECT_EQ(main->session().target().getDepth(), 66.0);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0], "'abc' is not a valid floating point value");
}

TEST_F(TargetBoxTest, FootprintFollowsTheFieldsWhileTheTargetIsShown)
{
    // 50 m spacing: column c stands for (c - 1) x 50 m.
    struct Case {
        const char* x;
        const char* width;
        const char* y;
        const char* height;
        std::set<std::pair<int, int>> cells;
    };
    const Case cases[] = {
        {"0", "100", "0", "0", block(1, 3, 1, 1)},
        {"25", "100", "50", "50", block(1, 3, 2, 3)},
        {"50", "0", "0", "0", block(2, 2, 1, 1)},
        {"49.9", "0", "0", "0", block(1, 1, 1, 1)},
        {"-30", "60", "0", "0", block(1, 1, 1, 1)},
        // Below 0 m the box reaches no header cell: the row and column labels stay readable.
        {"-60", "10", "100", "0", {}},
        {"-60", "100", "-60", "100", block(1, 1, 1, 1)},
        {"-120", "10", "0", "0", {}},
    };
    EXPECT_TRUE(yellowCells().empty());
    showTarget();
    EXPECT_EQ(main->session().target().getShow(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " " + c.width + " " + c.y + " " + c.height);
        child<QLineEdit>("XAnomalyEdit")->setText(QLocale().toString(QString::fromLatin1(c.x).toDouble()));
        child<QLineEdit>("WidthAnomalyEdit")->setText(c.width);
        child<QLineEdit>("YAnomalyEdit")->setText(c.y);
        child<QLineEdit>("HeightAnomalyEdit")->setText(c.height);
        EXPECT_EQ(yellowCells(), c.cells);
        EXPECT_EQ(yellowHeaderPixels(), 0);
    }

    // Hidden again: no fill, whatever the box holds.
    child<QLineEdit>("XAnomalyEdit")->setText("0");
    child<QLineEdit>("WidthAnomalyEdit")->setText("100");
    showTarget();
    EXPECT_TRUE(yellowCells().empty());
    // Checked by code (as a survey file does) the footprint shows as well.
    child<QAction>("ShowTargetAction")->setChecked(true);
    EXPECT_TRUE(child<QCheckBox>("ShowAnomalyCheckBox")->isChecked());
    EXPECT_EQ(main->session().target().getShow(), 1);
    EXPECT_EQ(yellowCells(), block(1, 3, 1, 1));
}

TEST_F(TargetBoxTest, ElectrodesArePaintedOverTheFootprint)
{
    choose(PlacementMode::Pole);
    dblClick(4, 4);
    dblClick(6, 5); // the selection moves to this pole
    choose(PlacementMode::Kelver);
    dblClick(2, 3); // P1 (2, 2), P2 (2, 3), P3 (3, 3), selected
    showTarget();
    child<QLineEdit>("WidthAnomalyEdit")->setText("250");
    child<QLineEdit>("HeightAnomalyEdit")->setText("250");
    const QImage image = gridImage();
    auto colours = [&](int col, int row) {
        std::set<QRgb> seen;
        const QRect r = grid()->cellRect(col, row).adjusted(1, 1, -1, -1);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                seen.insert(image.pixel(x, y));
        return seen;
    };
    // The selected receiver's highlight covers its cells; the unselected pole keeps yellow around its symbol.
    EXPECT_FALSE(colours(2, 3).count(qRgb(255, 255, 0)));
    EXPECT_GT(colours(2, 3).size(), 2u);
    EXPECT_TRUE(colours(4, 4).count(qRgb(255, 255, 0)));
    EXPECT_GT(colours(4, 4).size(), 3u);
    EXPECT_EQ(colours(5, 5), (std::set<QRgb>{qRgb(255, 255, 0)}));
}

TEST_F(TargetBoxTest, DefineTargetTakesTheSelectedCells)
{
    struct Case {
        double spacingX;
        double spacingY;
        int left, top, right, bottom;
        QString x, y, width, height;
    };
    const Case cases[] = {
        {50, 25, 3, 2, 5, 2, "100", "25", "100", "0"},
        {2.5, 50, 4, 1, 6, 1, "7", "0", "5", "0"},
        {50, 50, 1, 1, 1, 1, "0", "0", "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacingX);
        open(8, 6, c.spacingX, c.spacingY);
        child<QLineEdit>("TopAnomalyEdit")->setText("7");
        child<QLineEdit>("DepthAnomalyEdit")->setText("9");
        selectRange(c.left, c.top, c.right, c.bottom);
        child<QAction>("DefineTarget")->trigger();
        EXPECT_EQ(child<QLineEdit>("XAnomalyEdit")->text(), c.x);
        EXPECT_EQ(child<QLineEdit>("YAnomalyEdit")->text(), c.y);
        EXPECT_EQ(child<QLineEdit>("WidthAnomalyEdit")->text(), c.width);
        EXPECT_EQ(child<QLineEdit>("HeightAnomalyEdit")->text(), c.height);
        EXPECT_EQ(main->session().target().getX(), c.x.toDouble());
        EXPECT_EQ(main->session().target().getHeight(), c.height.toDouble());
        EXPECT_EQ(main->session().target().getTop(), 7.0);
        EXPECT_EQ(main->session().target().getDepth(), 9.0);
        EXPECT_EQ(main->session().target().getShow(), 0);
    }

    // A right click on the grid opens the menu and leaves the selection as it is.
    open();
    selectRange(2, 2, 4, 3);
    const QPoint at = grid()->visualRect(grid()->model()->index(4, 4)).center();
    QTest::mouseClick(grid()->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, grid()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid()->viewport(), &menu);
    EXPECT_TRUE(main->PopupMenuGrid->isVisible());
    main->PopupMenuGrid->hide();
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(grid()->selectionRange(left, top, right, bottom));
    EXPECT_EQ(std::tie(left, top, right, bottom), std::make_tuple(2, 2, 4, 3));
    showTarget();
    child<QAction>("DefineTarget")->trigger();
    EXPECT_EQ(yellowCells(), block(2, 4, 2, 3));
}

// Every target field shows the value the box holds, written one way however it was set (typed,
// saved and opened again, opened from a file, undone, redone): the value's decimals up to two, no
// trailing zeros, in the user's separator. A text showing fewer decimals is never stored back.
TEST_F(TargetBoxTest, FieldsShowTheValuesTheBoxHoldsHoweverTheyWereSet)
{
    struct Field {
        const char* edit;
        double (Anomaly::*read)() const;
        const char* typed;
        const char* shown; // after a save, an open, Undo or Redo
        double held;       // from a file: more decimals than the field takes
        const char* heldShown;
    };
    const Field fields[] = {
        {"XAnomalyEdit", &Anomaly::getX, "12.7", "12.7", 60.4317, "60.43"},
        {"YAnomalyEdit", &Anomaly::getY, "10.25", "10.25", -12.3449, "-12.34"},
        {"WidthAnomalyEdit", &Anomaly::getWidth, "20.00", "20", 1234.5678, "1234.57"},
        {"HeightAnomalyEdit", &Anomaly::getHeight, "0.50", "0.5", 0.004, "0"},
        {"TopAnomalyEdit", &Anomaly::getTop, "3", "3", 2.996, "3"},
        {"DepthAnomalyEdit", &Anomaly::getDepth, "", "0", 7.1, "7.1"},
    };
    const QLocale saved;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        auto local = [&](const char* text) { return QString::fromLatin1(text).replace(QLatin1Char('.'), locale.decimalPoint()); };
        auto expectShown = [&](bool held, const char* when) {
            for (const Field& f : fields) {
                EXPECT_EQ(child<QLineEdit>(f.edit)->text(), local(held ? f.heldShown : f.shown)) << f.edit << ' ' << when;
                const double value = held ? f.held : QString::fromLatin1(f.shown).toDouble();
                EXPECT_EQ((main->session().target().*f.read)(), value) << f.edit << ' ' << when;
            }
        };
        const QString where = folder.path() + QStringLiteral("/") + locale.name();
        ASSERT_TRUE(QDir().mkpath(where));
        const QString tom = where + QStringLiteral("/Position.tom");
        auto openFile = [&](const QString& path) {
            prompt.paths.push_back(path);
            child<QAction>("LoadgridAction")->trigger();
        };

        open();
        for (const Field& f : fields)
            child<QLineEdit>(f.edit)->setText(local(f.typed));
        prompt.paths.push_back(where);
        child<QAction>("Saveas1")->trigger();
        ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        expectShown(false, "after a save");
        openFile(tom);
        expectShown(false, "after an open");
        dblClick(2, 3);
        dblClick(4, 3);
        for (const char* step : {"Undo", "Redo"}) {
            child<QAction>(step)->trigger();
            expectShown(false, step);
        }

        // A file whose box holds more decimals than the fields show.
        SurveyDocument document = main->session().document(CoordinateFormat::LatLongDecimal);
        document.target = Anomaly{fields[0].held, fields[1].held, fields[2].held, fields[3].held, fields[5].held,
                                  fields[4].held, 1};
        ASSERT_TRUE(writeSurveyFile(document, tom.toStdString()).written());
        openFile(tom);
        ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
        expectShown(true, "opened");
        EXPECT_FALSE(main->session().hasUnsavedChanges()) << "the texts shown are not stored back";
        child<QAction>("SaveGridAction")->trigger();
        expectShown(true, "saved and opened again");
        ASSERT_EQ(readSurveyFile(tom.toStdString()).document->target, document.target) << "the file keeps the box";
        dblClick(5, 4);
        child<QAction>("Undo")->trigger();
        expectShown(true, "undone");
        ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    }
    QLocale::setDefault(saved);
}

// The target and the grid name typed after an edit are kept when that edit is undone: Undo takes
// back the placement only, and the next save goes under the name typed.
TEST_F(TargetBoxTest, UndoOfAPlacementKeepsTheTargetAndNameTypedAfterIt)
{
    choose(PlacementMode::Kelver);
    dblClick(2, 3);
    child<QLineEdit>("XAnomalyEdit")->setText(QStringLiteral("123"));
    auto* name = dialogChild<QLineEdit>("GridNameEdt");
    name->setText(QStringLiteral("SiteB"));
    dialog->GridNameEdtExit();
    showTarget();

    child<QAction>("Undo")->trigger();
    EXPECT_TRUE(model().isCellEmpty(2, 3));
    EXPECT_EQ(main->session().target().getX(), 123.0);
    EXPECT_EQ(child<QLineEdit>("XAnomalyEdit")->text(), "123");
    EXPECT_EQ(main->session().values().parameters.nameText(), "SiteB");
    EXPECT_EQ(name->text(), "SiteB");
    EXPECT_TRUE(child<QAction>("ShowTargetAction")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("ShowAnomalyCheckBox")->isChecked());

    child<QAction>("Redo")->trigger();
    EXPECT_FALSE(model().isCellEmpty(2, 3));
    EXPECT_EQ(main->session().target().getX(), 123.0);
    EXPECT_EQ(main->session().values().parameters.nameText(), "SiteB");
}
