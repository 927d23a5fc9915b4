#pragma once

#include <QObject>
#include <QString>

class QDialog;

// Keeps every dialog of the program at least as wide as the title the window manager shows for it
// (the dialog's own title, a dash and the program's name), so that no title is cut. Dialogs of a
// fixed, designed size are left as they are. Watches the whole application once installed.
class DialogTitles : public QObject {
    Q_OBJECT
public:
    explicit DialogTitles(QObject* parent = nullptr);

    // The title as the window manager shows it.
    static QString shownTitle(const QDialog& dialog);
    // Widens `dialog` to its title; nothing when it is wide enough or of a fixed size.
    static void fit(QDialog& dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
