#pragma once

#include "platform/prompt/Prompt.h"
#include "platform/widgets/QtPrompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// The program's own prompt with its real file dialogs, in place of the test's while it lives.
class RealDialogs {
public:
    RealDialogs(Prompt& scripted, QWidget* parent) : kept(scripted), real(parent) { setPrompt(&real); }
    ~RealDialogs() { setPrompt(&kept); }
    QtPrompt& prompt() { return real; }

private:
    Prompt& kept;
    QtPrompt real;
};

// Runs `answer` on the next file dialog shown modally; gives up after about five seconds, and the
// dialog then stays open for the test's own end (`answered` tells).
inline void answerNextFileDialog(std::function<void(QFileDialog&)> answer, bool* answered = nullptr)
{
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, answer, answered] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog && ++*ticks < 500)
            return;
        timer->stop();
        timer->deleteLater();
        if (answered)
            *answered = dialog != nullptr;
        if (dialog)
            answer(*dialog);
    });
    timer->start(10);
}

// As a user would: picks the file type at `index` in the dialog's list.
inline void chooseFileType(QFileDialog& dialog, int index)
{
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    while (types && types->currentIndex() < index)
        QTest::keyClick(types, Qt::Key_Down);
    while (types && types->currentIndex() > index)
        QTest::keyClick(types, Qt::Key_Up);
}

// Types `name` into the dialog's file name field, over what it offered.
inline void typeFileName(QFileDialog& dialog, const QString& name)
{
    if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        // Typing in the field drops the file the dialog had selected for its preset name; without a
        // focused field (no active window here) the dialog keeps it, so it goes first.
        if (auto* files = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView")))
            files->clearSelection();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, name);
    }
}

// The file type the dialog shows selected.
inline QString shownFileType(QFileDialog& dialog)
{
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    return types ? types->currentText() : QString();
}

// The dialog's Cancel button.
inline void cancelFileDialog(QFileDialog& dialog)
{
    QMetaObject::invokeMethod(&dialog, "reject", Qt::DirectConnection);
}

// The dialog's Save or Open button, as a user would press it.
inline void confirmFileDialog(QFileDialog& dialog)
{
    QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
}
