#pragma once

#include "platform/text/VersionBlock.h"

#include <QDialog>

#include <functional>

class Prompt;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The about box: product name, version caption, copyright and comment lines of the program's
// version block, its logo and icon, and links to the support page and the web site. Built
// afresh for each showing; it keeps nothing but its controls and the web address they show.
class TAboutBoxFrm : public QDialog {
    Q_OBJECT
public:
    using BlockReader = std::function<VersionBlock()>;

    // Fills the controls from the block `readBlock` gives (read once); the links go through
    // `prompt`, which also shows an error met while filling.
    TAboutBoxFrm(QWidget* owner, Prompt& prompt, BlockReader readBlock = readProgramVersionBlock);
    ~TAboutBoxFrm() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void openSupportPage();
    void openWebSite();

    Prompt& prompt;
    BlockReader readBlock;
    QFrame* panel;
    QLabel* ProgramIcon;
    QLabel* Version;
    QLabel* ProductName;
    QLabel* Copyright;
    QLabel* emailLabel;
    QLabel* webLabel;
    QLabel* contactFormLink;
    QLabel* webAddressLink;
    QLabel* appIcon;
    QPlainTextEdit* commentsMemo;
    QPushButton* okButton;
    // The web address of the settings, whole, as the web link opens it.
    QString webAddress;
};
