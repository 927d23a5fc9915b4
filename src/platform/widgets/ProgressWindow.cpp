// The progress of a long task shown as a busy cursor and a modal bar once it has lasted a while.
#include "platform/widgets/ProgressWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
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
    label = task;
    running = true;
    if (inJob) {
        // The job's window stays and shows the new task from its start.
        if (window) {
            taskLabel->setText(label);
            progressBar->setValue(0);
        }
        return;
    }
    end();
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
    poll(first);
}

void ProgressWindow::poll(bool first)
{
    // Enough events for the window to show and paint itself, a few times a second: each round
    // repaints whatever changed behind it too. Outside a job input waits until the task is over, the
    // model being in the middle of a change; a job's window takes its Cancel button's click (the
    // window is modal, so nothing else can be clicked).
    if (first || sincePaint.elapsed() >= paintInterval) {
        QCoreApplication::processEvents(inJob ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        sincePaint.start();
    }
}

void ProgressWindow::show()
{
    window = std::make_unique<QDialog>(parent.data(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setWindowTitle(QApplication::applicationDisplayName());
    window->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(window.get());
    taskLabel = new QLabel(label, window.get());
    layout->addWidget(taskLabel);
    progressBar = new QProgressBar(window.get());
    progressBar->setRange(0, steps);
    progressBar->setMinimumWidth(320);
    layout->addWidget(progressBar);
    if (inJob) {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, window.get());
        cancel = buttons->button(QDialogButtonBox::Cancel);
        QObject::connect(cancel, &QAbstractButton::clicked, window.get(), [this] {
            cancelPressed = true;
            cancel->setEnabled(false);
        });
        layout->addWidget(buttons);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    window->show();
}

void ProgressWindow::end()
{
    running = false;
    if (inJob || !window)
        return;
    window->hide();
    taskLabel = nullptr;
    progressBar = nullptr;
    cancel = nullptr;
    window.reset();
    QApplication::restoreOverrideCursor();
}

void ProgressWindow::beginJob()
{
    inJob = false;
    end();
    inJob = true;
    cancelPressed = false;
    clock.start();
}

void ProgressWindow::endJob()
{
    inJob = false;
    end();
}

bool ProgressWindow::cancelled()
{
    if (inJob && running) {
        const bool first = !window;
        if (first && clock.elapsed() >= delay)
            show();
        if (window)
            poll(first);
    }
    return cancelPressed;
}
