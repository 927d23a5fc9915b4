#pragma once

#include "platform/ProgressSink.h"

#include <QElapsedTimer>
#include <QPointer>

#include <memory>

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

    // The window while it shows, null otherwise, and its bar.
    QDialog* shownWindow() const { return window.get(); }
    QProgressBar* bar() const { return progressBar; }

    // The bar's range: advance() gives it fraction * steps.
    static constexpr int steps = 1000;

private:
    void show();

    QPointer<QWidget> parent;
    int delay;
    QString label;
    QElapsedTimer clock;
    QElapsedTimer sincePaint;
    static constexpr int paintInterval = 100;
    bool running = false;
    std::unique_ptr<QDialog> window;
    QProgressBar* progressBar = nullptr;
};
