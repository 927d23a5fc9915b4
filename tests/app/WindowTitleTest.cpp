// The title bar through the main window: the open survey's file and the mark of unsaved changes.
#include "support/GridViewFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QWindow>

#include <functional>

namespace {

class WindowTitleTest : public GridViewTest {
protected:
    // What the window hands the window manager.
    QString title() { return main->windowHandle()->title(); }

    QString saveAs(const QString& name)
    {
        const QString where = folder.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(where));
        prompt.paths.push_back(where);
        child<QAction>("Saveas1")->trigger();
        return where + QLatin1Char('/') + QString::fromStdString(main->session().values().parameters.nameText()) +
               QStringLiteral(".tom");
    }

    // A receiver electrode (P1) at node (col, row), placed by a double click.
    void placeElectrode(int col = 2, int row = 2)
    {
        choose(PlacementMode::PotentialElectrode);
        dblClick(col, row);
    }

    void nameGrid(const QString& name)
    {
        dialogChild<QLineEdit>("GridNameEdt")->setText(name);
        dialog->GridNameEdtExit();
    }
};

// Each step a surveyor takes, and the title after it: the caption alone without a grid; the file's
// name with the caption after it; a "*" while the survey differs from its file, gone when an edit
// is taken back or the survey saved.
TEST_F(WindowTitleTest, NamesTheOpenSurveyAndMarksUnsavedChanges)
{
    const QString caption = QStringLiteral(" \u2014 Kelve Ravazeru");
    stop(false);
    start();
    EXPECT_EQ(title(), QStringLiteral("Kelve Ravazeru")) << "no survey yet";

    open();
    EXPECT_EQ(title(), QStringLiteral("Untitled") + caption) << "a new grid holds nothing to save";
    placeElectrode();
    EXPECT_EQ(title(), QStringLiteral("Untitled*") + caption) << "an edit";
    child<QAction>("Undo")->trigger();
    EXPECT_EQ(title(), QStringLiteral("Untitled") + caption) << "the edit undone";
    child<QAction>("Redo")->trigger();
    EXPECT_EQ(title(), QStringLiteral("Untitled*") + caption) << "and redone";

    nameGrid(QStringLiteral("Site A"));
    const QString siteA = saveAs(QStringLiteral("a"));
    ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    EXPECT_EQ(title(), QStringLiteral("Site A.tom") + caption) << "saved";

    struct Step {
        const char* name;
        std::function<void()> act;
        bool unsaved;
    };
    const Step steps[] = {
        {"a target corner typed", [&] { child<QLineEdit>("XAnomalyEdit")->setText(QStringLiteral("30")); }, true},
        {"typed back", [&] { child<QLineEdit>("XAnomalyEdit")->setText(QStringLiteral("0")); }, false},
        {"a placement", [&] { placeElectrode(4, 3); }, true},
        {"undone", [&] { child<QAction>("Undo")->trigger(); }, false},
        {"the grid resized", [&] {
             setDialogGrid(8, 5, 50, 50);
             createGrid();
         }, true},
        {"undone", [&] { child<QAction>("Undo")->trigger(); }, false},
        {"the grid renamed", [&] { nameGrid(QStringLiteral("Site B")); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(title(), QStringLiteral("Site A.tom") + QLatin1String(step.unsaved ? "*" : "") + caption);
        EXPECT_EQ(main->isWindowModified(), main->session().hasUnsavedChanges());
    }

    saveAs(QStringLiteral("b"));
    EXPECT_EQ(title(), QStringLiteral("Site B.tom") + caption) << "saved under the new name";

    prompt.paths.push_back(siteA);
    child<QAction>("LoadgridAction")->trigger();
    ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    EXPECT_EQ(title(), QStringLiteral("Site A.tom") + caption) << "the other survey opened";
    placeElectrode(5, 4);
    EXPECT_EQ(title(), QStringLiteral("Site A.tom*") + caption);

    // The positions the save wrote beside the file, imported into the saved survey: the import is a
    // step of the survey, and the mark tells whether it changed anything.
    child<QAction>("Undo")->trigger();
    ASSERT_EQ(title(), QStringLiteral("Site A.tom") + caption);
    prompt.paths.push_back(QFileInfo(siteA).path() + QStringLiteral("/Site A.kml"));
    child<QAction>("Importpositionsfromkml1")->trigger();
    ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    const bool unsaved = main->session().hasUnsavedChanges();
    EXPECT_EQ(title(), QStringLiteral("Site A.tom") + QLatin1String(unsaved ? "*" : "") + caption) << "imported";
    EXPECT_EQ(main->isWindowModified(), unsaved);
}

// An open that mends what a cut save left opens the survey its file holds: no mark, and the next
// open has nothing to ask, also while the message on the mending is shown.
TEST_F(WindowTitleTest, AnOpenThatMendsACutSaveMarksNothingAndAsksNothingAfter)
{
    const QString caption = QStringLiteral(" \u2014 Kelve Ravazeru");
    placeElectrode();
    nameGrid(QStringLiteral("Site A"));
    const QString siteA = saveAs(QStringLiteral("a"));
    ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front().toStdString();
    // Another survey, changed, stands open when the cut folder is opened.
    open();
    placeElectrode(4, 3);
    ASSERT_TRUE(main->session().hasUnsavedChanges());
    // What a save cut before it replaced anything leaves: its new survey file beside the old one.
    {
        QFile left(siteA + QStringLiteral(".kelve-new-Ab12Cd"));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        ASSERT_EQ(left.write("cut"), 3);
    }
    bool markedWhileTold = true;
    prompt.onMessage = [&] { markedWhileTold = main->isWindowModified(); };
    prompt.saveAnswers = {Prompt::SaveChoice::Discard};
    prompt.paths.push_back(siteA);
    child<QAction>("LoadgridAction")->trigger();
    prompt.onMessage = nullptr;
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages.front().startsWith(QStringLiteral("The last save of this folder was cut short")))
        << prompt.messages.front().toStdString();
    EXPECT_FALSE(QFileInfo::exists(siteA + QStringLiteral(".kelve-new-Ab12Cd")));
    EXPECT_FALSE(markedWhileTold) << "the title is marked while the mending is told";
    EXPECT_EQ(title(), QStringLiteral("Site A.tom") + caption);
    EXPECT_FALSE(main->session().hasUnsavedChanges());

    const std::size_t asked = prompt.saveQuestions.size();
    prompt.paths.push_back(siteA);
    child<QAction>("LoadgridAction")->trigger();
    EXPECT_EQ(prompt.saveQuestions.size(), asked) << "nothing to save";
    EXPECT_EQ(title(), QStringLiteral("Site A.tom") + caption);
}

} // namespace
