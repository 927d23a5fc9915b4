#pragma once

#include "platform/settings/SettingsValues.h"

#include <QDialog>

class Prompt;
class QLineEdit;

namespace Ui {
class TSettingsFrm;
}

// The settings dialog: the map service's host and key, the home and support pages, the update
// manifest and key, and the KML icon base. OK checks every value as the program uses it and
// writes them all through the settings store; a value not of its kind, or a file that cannot be
// written, is shown and the dialog stays open with nothing written. The key sits in a password
// field and never reaches a message or the log.
class TSettingsFrm : public QDialog {
    Q_OBJECT
public:
    TSettingsFrm(QWidget* parent, Prompt& prompt);
    ~TSettingsFrm() override;

    // The values in the fields now.
    SettingsValues values() const;
    void setValues(const SettingsValues& values);

    // OK: true when the values were written and the dialog accepted.
    bool OkButtonClick();

signals:
    // The Help button: the main window opens this dialog's help page.
    void helpRequested();

private:
    QLineEdit* editOf(const QString& settingName) const;
    // The labels of every group as wide as the widest, so that all fields start at one x.
    void alignGroupFields();

    Ui::TSettingsFrm* ui;
    Prompt& ask;
};
