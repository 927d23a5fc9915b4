#pragma once

#include "platform/process/ProgressSink.h"

#include <QElapsedTimer>
#include <QPointer>

#include <memory>

class QAbstractButton;
class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

// A task's progress for the user: once the task has run for `delay` milliseconds, a busy cursor
// and a modal bar over the parent window, which a shorter task never shows.
class ProgressWindow : public ProgressSink {
public:
    explicit ProgressWindow(QWidget* parent, int delayMs = 500);
    ~ProgressWindow() override;

    void begin(const QString& task) override;
    void advance(double fraction) override;
    void end() override;

    // A job of several tasks (a save writes one file after the other) shares one window, which has
    // a Cancel button: it shows once the job has lasted the delay, each task puts its name on it, and
    // it goes at endJob(). While it shows, the window answers its button a few times a second.
    void beginJob();
    void endJob();
    // Cancel was pressed during the job in force. Asking lets the window show and answer.
    bool cancelled() override;

    // The window while it shows, null otherwise, and its bar.
    QDialog* shownWindow() const { return window.get(); }
    QProgressBar* bar() const { return progressBar; }

    // The bar's range: advance() gives it fraction * steps.
    static constexpr int steps = 1000;

    QAbstractButton* cancelButton() const { return cancel; }

private:
    void show();
    // Shows the window once the delay is over and lets it paint and answer now and then.
    void poll(bool first);

    QPointer<QWidget> parent;
    int delay;
    QString label;
    QElapsedTimer clock;
    QElapsedTimer sincePaint;
    static constexpr int paintInterval = 100;
    bool running = false;
    bool inJob = false;
    bool cancelPressed = false;
    std::unique_ptr<QDialog> window;
    QLabel* taskLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QAbstractButton* cancel = nullptr;
};

// One job on a progress window for as long as it lives: a command's long work, ended however the
// command ends.
class ProgressJob {
public:
    explicit ProgressJob(ProgressWindow& window) : window(window) { window.beginJob(); }
    ~ProgressJob() { window.endJob(); }
    ProgressJob(const ProgressJob&) = delete;
    ProgressJob& operator=(const ProgressJob&) = delete;

private:
    ProgressWindow& window;
};
