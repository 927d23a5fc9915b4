// The progress window shows a long task's bar over its parent and goes when the task ends; a task
// shorter than its delay shows nothing.
#include "platform/widgets/ProgressWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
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

} // namespace
