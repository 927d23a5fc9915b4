#pragma once

#include "platform/prompt/Prompt.h"

class QFileDialog;
class QMessageBox;
class QWidget;

// The prompt of the running program: message boxes, the system's file dialogs and the desktop's
// handler for files and web addresses.
class QtPrompt : public Prompt {
public:
    // Dialogs are centred on the active window, or on `fallbackParent` when none is active.
    explicit QtPrompt(QWidget* fallbackParent = nullptr);

    void setFallbackParent(QWidget* parent) { fallback = parent; }

    void showMessage(const QString& text) override;
    void showError(const QString& text, const QString& detail) override;
    SaveChoice askSaveChanges(const QString& text) override;
    bool askYesNo(const QString& text) override;
    bool askYesNo(const QString& text, const QString& caption) override;
    QString openFileName(const QString& title, const QStringList& filters) override;
    QString saveFileName(const QString& title, const QStringList& filters, const QString& defaultSuffix,
                         const QString& presetName, bool confirmOverwrite) override;
    QString saveFileName(const QString& title, const QStringList& filters, const QString& defaultSuffix,
                         const QString& presetName, bool confirmOverwrite, int& typeIndex) override;
    QString existingFolder(const QString& title) override;
    bool openWithShell(const QString& target) override;

    // The least width of a box whose title is `title`, so that the title is not cut.
    static int titleWidth(const QString& title);

private:
    QWidget* parentWidget() const;
    void startIn(QFileDialog& dialog, const QString& presetName) const;
    static void fitTitle(QMessageBox& box);

    QWidget* fallback;
};
