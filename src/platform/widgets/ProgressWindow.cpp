// The progress of a long task shown as a busy cursor and a modal bar once it has lasted a while.
#include "platform/widgets/ProgressWindow.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ProgressWindow::ProgressWindow(QWidget* parentWindow, int delayMs)
    : parent(parentWindow)
    , delay(delayMs)
{
}

ProgressWindow::~ProgressWindow()
{
    end();
}

void ProgressWindow::begin(const QString& task)
{
    end();
    label = task;
    running = true;
    clock.start();
}

void ProgressWindow::advance(double fraction)
{
    if (!running)
        return;
    const bool first = !window;
    if (first) {
        if (clock.elapsed() < delay)
            return;
        show();
    }
    const double share = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    progressBar->setValue(static_cast<int>(std::lround(share * steps)));
    // Enough events for the window to show and paint itself, a few times a second: each round
    // repaints whatever changed behind it too. Input waits until the task is over, the model being
    // in the middle of a change.
    if (first || sincePaint.elapsed() >= paintInterval) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sincePaint.start();
    }
}

void ProgressWindow::show()
{
    window = std::make_unique<QDialog>(parent.data(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setWindowTitle(QApplication::applicationDisplayName());
    window->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(new QLabel(label, window.get()));
    progressBar = new QProgressBar(window.get());
    progressBar->setRange(0, steps);
    progressBar->setMinimumWidth(320);
    layout->addWidget(progressBar);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    window->show();
}

void ProgressWindow::end()
{
    running = false;
    if (!window)
        return;
    window->hide();
    progressBar = nullptr;
    window.reset();
    QApplication::restoreOverrideCursor();
}
