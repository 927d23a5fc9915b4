// The survey-number dialog and the edit buttons that run it.
#include "support/GridViewFixture.h"

#include "support/ManyPairs.h"

#include "dialogs/SurveyNumberFrm.h"
#include "model/CurrentDipole.h"
#include "model/Kelver.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <optional>

namespace {

// Drives the survey-number dialog through its own buttons and compares the list box, the returned
// set and the messages collected in prompt. The first tests build the dialog over a holder and
// stay clear of the main window. The grid tests place receivers and dipoles, open the dialog with
// the edit buttons and then look at the model, the info labels and the undo history. Typed input
// comes from answer(), which replaces the dialog's askNumber and so has to run before AddButton is
// clicked.
std::vector<QString> lines(const TSurveyNumberFrm& dialog)
{
    // Texts are kept in row order, so comparing with a literal vector checks the sorting as well
    // as the content.
    std::vector<QString> texts;
    for (int i = 0; i < childOf<QListWidget>(dialog, "ListBox1")->count(); ++i)
        texts.push_back(childOf<QListWidget>(dialog, "ListBox1")->item(i)->text());
    return texts;
}

// Answers the dialog's input query from a list: a text to confirm, or nullopt to cancel.
void answer(TSurveyNumberFrm& dialog, std::deque<std::optional<QString>> answers)
{
    // The queue moves into the closure, and mutable lets a call pop from it: successive clicks on
    // AddButton use successive answers.
    dialog.askNumber = [answers = std::move(answers)](QString& text) mutable {
        EXPECT_EQ(text, "0") << "the query comes preset to 0";
        // A used-up queue counts as a cancel, so a click more than there are answers adds nothing.
        if (answers.empty())
            return false;
        // Copied before pop_front, which destroys the front element.
        const std::optional<QString> a = answers.front();
        answers.pop_front();
        if (!a)
            return false;
        text = *a;
        return true;
    };
}

} // namespace

TEST_F(AppTest, SurveyNumberDialogAddsAndRemovesOnItsWorkingCopy)
{
    // A row gives the starting set, one answer per click and the lines expected after the last
    // click. Since refused has a default, rows without a refusal leave it out.
    struct Case {
        const char* name;
        std::set<int> start;
        std::deque<std::optional<QString>> answers;
        std::vector<QString> shown;
        // The answers refused, each with the reason.
        std::vector<QString> refused = {};
    };
    // In the order row the answers 5, 12, 3 must show as 3, 5, 12; sorted as text, 12 would come
    // first. The limits are tried from both sides: 2147483647 is taken, 2147483648 is refused.
    const Case cases[] = {
        {"nothing to start with", {}, {}, {}},
        {"the preset 0 confirmed", {4, 7}, {QString("0")}, {"0", "4", "7"}},
        {"numeric order, not text order", {}, {QString("5"), QString("12"), QString("3")}, {"3", "5", "12"}},
        {"a number already there", {2, 10}, {QString("10")}, {"2", "10"}},
        {"negative numbers", {0, 3}, {QString("-7")}, {"-7", "0", "3"}},
        {"cancelled", {1}, {std::nullopt}, {"1"}},
        {"letters, fractions, empty, too large",
         {1},
         {QString("abc"), QString("1.5"), QString(""), QString("2147483648")},
         {"1"},
         {"abc", "1.5", "", "2147483648"}},
        {"largest and smallest int", {}, {QString("2147483647"), QString("-2147483648")}, {"-2147483648", "2147483647"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // prompt belongs to the fixture and outlives the loop pass, so refusals of an earlier row
        // would otherwise be counted in this one.
        prompt.messages.clear();
        const Kelver holder(5, c.start);
        TSurveyNumberFrm dialog(nullptr, &holder);
        EXPECT_EQ(lines(dialog).size(), c.start.size());
        answer(dialog, c.answers);
        // At least one click is made: with no answers max(0, 1) gives 1, and that click meets the
        // empty queue and is cancelled.
        for (std::size_t i = 0; i < std::max<std::size_t>(c.answers.size(), 1); ++i)
            childOf<QPushButton>(dialog, "AddButton")->click();
        EXPECT_EQ(lines(dialog), c.shown);
        // The expected set is derived from the expected lines, so the list box and
        // getSurveyNumbers() are held to the same numbers.
        std::set<int> expected;
        for (const QString& t : c.shown)
            expected.insert(t.toInt());
        EXPECT_EQ(dialog.getSurveyNumbers(), expected);
        // One message per refused answer, in the order typed; the empty text is quoted as "" like
        // the others.
        std::vector<QString> refusals;
        for (const QString& answer : c.refused)
            refusals.push_back(QStringLiteral("\"%1\" is no survey number: a survey number is a whole number from "
                                              "-2147483648 to 2147483647.")
                                   .arg(answer));
        EXPECT_EQ(prompt.messages, refusals);
    }
}

TEST_F(AppTest, SurveyNumberDialogAddsNoMoreThanAHolderMayCarry)
{
    // Fills the set with 0 to maxSurveyNumbers - 1. The 5000 typed later lies outside that range,
    // so it is a new number and would make the set grow; a number already there would not test the
    // bound.
    std::set<int> full;
    for (int n = 0; n < static_cast<int>(maxSurveyNumbers); ++n)
        full.insert(n);
    const Kelver holder(5, full);
    TSurveyNumberFrm dialog(nullptr, &holder);
    answer(dialog, {QString("5000")});
    childOf<QPushButton>(dialog, "AddButton")->click();
    EXPECT_EQ(dialog.getSurveyNumbers(), full);
    // Asserted, not just expected, because front() on an empty vector is undefined.
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages.front(), QStringLiteral("A receiver or dipole carries at most 1000 survey numbers."));
}

TEST_F(AppTest, SurveyNumberDialogRemovesTheSelectedLine)
{
    CurrentDipole holder(2, std::set<int>{3, 8, 21});
    TSurveyNumberFrm dialog(nullptr, &holder);
    EXPECT_EQ(childOf<QLabel>(dialog, "Panel2")->text(), "Survey number Current dipole 2");
    EXPECT_EQ(dialog.windowTitle(), "Edit survey number");
    // The picture is taken only when the environment variable names a folder; otherwise the dialog
    // is worked without being shown.
    if (const QByteArray dir = qgetenv("KELVE_SCREENSHOT_DIR"); !dir.isEmpty()) {
        dialog.show();
        // Lets the pending show and paint events run before the widget is grabbed.
        QApplication::processEvents();
        dialog.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("survey_number_dialog.png")));
        dialog.hide();
    }
    // No row has been selected yet, so this click has to leave the three lines as they are.
    childOf<QPushButton>(dialog, "RemoveButton")->click();
    EXPECT_EQ(lines(dialog), (std::vector<QString>{"3", "8", "21"}));
    // Rows count from 0: row 1 of 3, 8, 21 is the 8.
    childOf<QListWidget>(dialog, "ListBox1")->setCurrentRow(1);
    childOf<QPushButton>(dialog, "RemoveButton")->click();
    EXPECT_EQ(lines(dialog), (std::vector<QString>{"3", "21"}));
    EXPECT_EQ(dialog.getSurveyNumbers(), (std::set<int>{3, 21}));
    // The holder passed in is only read.
    EXPECT_EQ(holder.getSurveyNumbers(), (std::set<int>{3, 8, 21}));

    // An empty set is a valid start, and the heading follows the kind of holder and its id.
    const Kelver receiver(4, std::set<int>{});
    TSurveyNumberFrm other(nullptr, &receiver);
    EXPECT_EQ(childOf<QLabel>(other, "Panel2")->text(), "Survey number Kelver 4");
}

TEST_F(GridViewTest, EditButtonsStoreTheDialogsSetWhicheverWayItCloses)
{
    // The spin box value becomes the survey number of the receiver placed next, as the 3 in the
    // info label shows; SpinEdit2 does the same for the dipole.
    child<QSpinBox>("SpinEdit1")->setValue(3);
    dblClick(2, 3);
    choose(PlacementMode::Pole);
    child<QSpinBox>("SpinEdit2")->setValue(6);
    dblClick(5, 2);
    EXPECT_EQ(child<QLabel>("InfoNumSurveyKr")->text(), "3");
    EXPECT_EQ(child<QLabel>("InfoNumSurveyIn")->text(), "6");
    // Read after both placements, so that the later difference counts the two dialog edits alone.
    const std::size_t recorded = main->session().history().undoCount();

    int runs = 0;
    QString heading;
    // Stands in for the modal run: it is handed the dialog, works it and returns. It captures runs
    // and heading by reference and is used by both button clicks below.
    main->surveyNumberDialogRunner = [&](TSurveyNumberFrm& dialog) {
        ++runs;
        heading = childOf<QLabel>(dialog, "Panel2")->text();
        answer(dialog, {QString("9")});
        childOf<QPushButton>(dialog, "AddButton")->click();
        dialog.reject(); // the close box
    };
    child<QToolButton>("EditKrSurveyNumber")->click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(heading, "Survey number Kelver 1");
    // The 9 joins the 3 although the dialog ended with reject(): the result code does not decide
    // whether the set is stored.
    EXPECT_EQ(model().getKelverById(1).getSurveyNumbers(), (std::set<int>{3, 9}));
    EXPECT_EQ(child<QLabel>("InfoNumSurveyKr")->text(), "3,9");

    child<QToolButton>("EditInSurveyNumber")->click();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(heading, "Survey number Current dipole 1");
    EXPECT_EQ(model().getDipoleById(1).getSurveyNumbers(), (std::set<int>{6, 9}));
    EXPECT_EQ(child<QLabel>("InfoNumSurveyIn")->text(), "6,9");
    EXPECT_EQ(main->session().history().undoCount(), recorded + 2) << "each survey-number edit is a step";

    // Without a selected receiver or dipole the buttons do nothing.
    child<QAction>("ClearGridAction")->trigger();
    child<QToolButton>("EditKrSurveyNumber")->click();
    child<QToolButton>("EditInSurveyNumber")->click();
    // The count stays at 2, so neither click got as far as running a dialog.
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(GridViewTest, TheDialogRunsModallyAndItsCloseBoxKeepsTheEdits)
{
    // No spin box is set here; the receiver gets number 0, which is why 0 appears in the sets
    // below.
    dblClick(2, 3);
    bool seen = false;
    // The button click further down blocks inside the dialog's own event loop. The steps that work
    // the dialog must therefore be queued first; the zero timer fires once that loop runs.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TSurveyNumberFrm*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves just this lambda, not the test, so seen tells the test body
        // whether the dialog was found.
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->parent(), main.get());
        answer(*dialog, {QString("9")});
        childOf<QPushButton>(*dialog, "AddButton")->click();
        dialog->close();
    });
    child<QToolButton>("EditKrSurveyNumber")->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(model().getKelverById(1).getSurveyNumbers(), (std::set<int>{0, 9}));
    EXPECT_EQ(child<QLabel>("InfoNumSurveyKr")->text(), "0,9");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Ok ends it the same way.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TSurveyNumberFrm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Row 0 holds the 0 of {0, 9}, so removing it leaves {9}.
        childOf<QListWidget>(*dialog, "ListBox1")->setCurrentRow(0);
        childOf<QPushButton>(*dialog, "RemoveButton")->click();
        childOf<QPushButton>(*dialog, "OkButton")->click();
    });
    child<QToolButton>("EditKrSurveyNumber")->click();
    EXPECT_EQ(model().getKelverById(1).getSurveyNumbers(), (std::set<int>{9}));
}

// Survey numbers changed in the dialog are a step of their own: undoing a later placement keeps
// them, and their own Undo takes them back.
TEST_F(GridViewTest, UndoOfALaterStepKeepsTheSurveyNumbersEdited)
{
    child<QSpinBox>("SpinEdit1")->setValue(3);
    dblClick(2, 3);
    main->surveyNumberDialogRunner = [&](TSurveyNumberFrm& dialog) {
        answer(dialog, {QString("9")});
        childOf<QPushButton>(dialog, "AddButton")->click();
        dialog.accept();
    };
    child<QToolButton>("EditKrSurveyNumber")->click();
    ASSERT_EQ(model().getKelverById(1).getSurveyNumbers(), (std::set<int>{3, 9}));
    // The history now holds three steps: placement, survey-number edit, placement.
    dblClick(4, 3);
    ASSERT_EQ(model().getKelverCount(), 2);

    // Takes back the second placement alone: the count falls from 2 to 1 while the set stays {3,
    // 9}.
    child<QAction>("Undo")->trigger();
    EXPECT_EQ(model().getKelverCount(), 1);
    EXPECT_EQ(model().getKelverById(1).getSurveyNumbers(), (std::set<int>{3, 9}));
    // The next undo reaches the edit, and {3, 9} becomes {3} again with the receiver still in
    // place.
    child<QAction>("Undo")->trigger();
    EXPECT_EQ(model().getKelverById(1).getSurveyNumbers(), (std::set<int>{3}));
    child<QAction>("Redo")->trigger();
    EXPECT_EQ(model().getKelverById(1).getSurveyNumbers(), (std::set<int>{3, 9}));
}

// A placement, or a change of survey numbers, that would take the survey past the measure points
// the program goes through is refused with the reason: nothing changes, so every survey the
// program saves opens again.
TEST_F(GridViewTest, EditsPastTheMeasurePointBoundAreRefused)
{
    open(1000, 400, 2, 2);
    // An empty result means the edit was accepted: 5000 receivers against 4999 dipoles is
    // 24,995,000 pairs, still within the bound.
    EXPECT_TRUE(main->session().edit([](KelverGrid& grid) { grid.assignKeepingDrawer(surveyOfManyPairs(5000, 4999)); }).isEmpty());
    const QString refusal = QStringLiteral("The survey has more than 50000000 measure points, the most the program "
                                           "goes through.");
    // Cells this far out have to be scrolled into view before the double click. Cells count from 1
    // and the item model from 0, so (970, 100) is index(99, 969).
    auto clickFarCell = [&](int col, int row) {
        grid()->scrollTo(grid()->model()->index(row - 1, col - 1));
        dblClick(col, row);
    };
    choose(PlacementMode::Kelver);
    child<QSpinBox>("SpinEdit1")->setValue(1);
    // 5001 x 4999 pairs pass; a receiver more on number 1 would not.
    clickFarCell(970, 100);
    ASSERT_TRUE(prompt.messages.empty());
    ASSERT_EQ(model().getKelverCount(), 5001);
    // Taken after the accepted placement, to show that the refused one adds no undo step.
    const std::size_t steps = main->session().history().undoCount();
    // This would make 5002 x 4999 = 25,004,998 pairs, against 24,999,999 before it.
    clickFarCell(980, 100);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages.front(), refusal);
    EXPECT_TRUE(model().isCellEmpty(980, 100));
    EXPECT_EQ(model().getKelverCount(), 5001);
    EXPECT_EQ(main->session().history().undoCount(), steps);

    // A receiver on number 2 lists nothing; giving it number 1 would.
    prompt.messages.clear();
    child<QSpinBox>("SpinEdit1")->setValue(2);
    clickFarCell(980, 100);
    ASSERT_TRUE(prompt.messages.empty());
    // The receiver just placed is the last in the list; its id is read instead of assumed.
    const std::int32_t id = model().getKelvers().back().getId();
    main->surveyNumberDialogRunner = [&](TSurveyNumberFrm& dialog) {
        answer(dialog, {QString("1")});
        childOf<QPushButton>(dialog, "AddButton")->click();
        dialog.accept();
    };
    child<QToolButton>("EditKrSurveyNumber")->click();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages.front(), refusal);
    // The 1 is a valid number and the dialog ended with accept(), yet the model keeps {2}: the
    // bound is checked on the whole survey, not on the number typed.
    EXPECT_EQ(model().getKelverById(id).getSurveyNumbers(), (std::set<int>{2}));
}
