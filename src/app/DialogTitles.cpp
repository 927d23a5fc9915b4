// Dialogs as wide as the titles the window manager shows for them.
#include "app/DialogTitles.h"

#include "platform/widgets/QtPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>

#include <algorithm>

DialogTitles::DialogTitles(QObject* parent) : QObject(parent)
{
    QApplication::instance()->installEventFilter(this);
}

QString DialogTitles::shownTitle(const QDialog& dialog)
{
    // The platform adds the program's name after an em dash unless the title is that name.
    const QString title = dialog.windowTitle();
    const QString program = QGuiApplication::applicationDisplayName();
    if (program.isEmpty() || title == program)
        return title;
    if (title.isEmpty())
        return program;
    return title + QStringLiteral(" \u2014 ") + program;
}

void DialogTitles::fit(QDialog& dialog)
{
    if (dialog.minimumWidth() == dialog.maximumWidth())
        return;
    const int need = QtPrompt::titleWidth(shownTitle(dialog));
    if (dialog.width() >= need)
        return;
    dialog.setMinimumWidth(std::min(need, dialog.maximumWidth()));
    dialog.resize(dialog.minimumWidth(), dialog.height());
}

bool DialogTitles::eventFilter(QObject* watched, QEvent* event)
{
    // The show event comes before the window is mapped: the width is right from the start.
    if (event->type() == QEvent::Show) {
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
            fit(*dialog);
    }
    return QObject::eventFilter(watched, event);
}
