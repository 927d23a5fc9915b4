// The progress window shows a long task's bar over its parent and goes when the task ends; a task
// shorter than its delay shows nothing.
#include "platform/widgets/ProgressWindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

namespace {

TEST(ProgressWindowTest, ALongTaskShowsItsNameAndBarUntilItEnds)
{
    QWidget parent;
    parent.show();
    // No delay: every task counts as long.
    ProgressWindow progress(&parent, 0);
    progress.begin(QStringLiteral("Creating the grid..."));
    EXPECT_EQ(progress.shownWindow(), nullptr);
    progress.advance(0.0);
    QDialog* window = progress.shownWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isModal());
    EXPECT_EQ(window->parentWidget(), &parent);
    EXPECT_EQ(window->findChild<QLabel*>()->text(), QStringLiteral("Creating the grid..."));
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    progress.advance(0.4);
    EXPECT_EQ(progress.bar()->value(), 400);
    progress.advance(1.0);
    EXPECT_EQ(progress.bar()->value(), ProgressWindow::steps);
    progress.end();
    EXPECT_EQ(progress.shownWindow(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // After the task nothing shows again.
    progress.advance(0.5);
    EXPECT_EQ(progress.shownWindow(), nullptr);
}

TEST(ProgressWindowTest, ATaskShorterThanTheDelayShowsNothing)
{
    QWidget parent;
    ProgressWindow progress(&parent, 60 * 60 * 1000);
    progress.begin(QStringLiteral("Resizing the grid..."));
    for (double f : {0.0, 0.5, 1.0}) {
        progress.advance(f);
        EXPECT_EQ(progress.shownWindow(), nullptr);
    }
    progress.end();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ProgressWindowTest, AJobKeepsOneWindowAcrossItsTasksAndAnswersCancel)
{
    QWidget parent;
    parent.show();
    ProgressWindow progress(&parent, 0);
    progress.beginJob();
    progress.begin(QStringLiteral("Writing the survey file ..."));
    EXPECT_FALSE(progress.cancelled());
    QDialog* window = progress.shownWindow();
    ASSERT_NE(window, nullptr) << "asking whether to stop shows the window once the delay is over";
    ASSERT_NE(progress.cancelButton(), nullptr);
    progress.advance(0.5);
    progress.end();
    EXPECT_EQ(progress.shownWindow(), window) << "the job's window stays between its tasks";

    progress.begin(QStringLiteral("Writing the KML document ..."));
    EXPECT_EQ(window->findChild<QLabel*>()->text(), QStringLiteral("Writing the KML document ..."));
    EXPECT_EQ(progress.bar()->value(), 0);
    // A click that waits in the event queue is taken while the task asks.
    QMetaObject::invokeMethod(progress.cancelButton(), "click", Qt::QueuedConnection);
    QElapsedTimer waited;
    waited.start();
    bool stopped = false;
    while (!stopped && waited.elapsed() < 30000)
        stopped = progress.cancelled();
    EXPECT_TRUE(stopped);
    progress.end();
    progress.endJob();
    EXPECT_EQ(progress.shownWindow(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The next job starts uncancelled; a window outside a job has no Cancel button.
    progress.beginJob();
    progress.begin(QStringLiteral("Writing the GPX file ..."));
    EXPECT_FALSE(progress.cancelled());
    progress.end();
    progress.endJob();
    progress.begin(QStringLiteral("Creating the grid..."));
    progress.advance(0.1);
    ASSERT_NE(progress.shownWindow(), nullptr);
    EXPECT_EQ(progress.cancelButton(), nullptr);
    progress.end();
}

} // namespace
