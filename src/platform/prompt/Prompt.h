#pragma once

// The core (but this file) asks the user nothing: they return what happened and
// the window asks and shows (their sources are built with KELVE_ASKS_NOTHING).
#ifdef KELVE_ASKS_NOTHING
#error "this code asks the user nothing: return what happened and let the window ask"
#endif

#include <QString>
#include <QStringList>

// Every modal question the program asks and every outside program it opens goes through one
// prompt object, so that tests can read what was shown and answer it.
class Prompt {
public:
    virtual ~Prompt() = default;

    // What to do with changes that were not saved.
    enum class SaveChoice { Save, Discard, Cancel };

    // A message with an OK button.
    virtual void showMessage(const QString& text) = 0;
    // A failure: the short text, and the reason beneath it.
    virtual void showError(const QString& text, const QString& detail) = 0;
    // Save, Discard or Cancel; closing the question cancels.
    virtual SaveChoice askSaveChanges(const QString& text) = 0;
    // A yes/no question; true for yes.
    virtual bool askYesNo(const QString& text) = 0;
    // The same with its own caption and no icon.
    virtual bool askYesNo(const QString& text, const QString& caption) = 0;

    // File dialogs. Filters are Qt filter texts such as "Kelve Ravazeru file (*.tom)"; an empty
    // result means the user cancelled. A name typed without extension takes the one of the file
    // type selected, or `defaultSuffix` when that type names none. Each opens in the folder of
    // `presetName` when it names one, else in dialogFolder().
    virtual QString openFileName(const QString& title, const QStringList& filters) = 0;
    virtual QString saveFileName(const QString& title, const QStringList& filters, const QString& defaultSuffix,
                                 const QString& presetName, bool confirmOverwrite) = 0;
    // The same, preselecting the file type at position `typeIndex` (the first when the list has
    // none there); a type the user picks in the dialog becomes the new `typeIndex`, and a position
    // beyond the list stays as it was until then. Without an own dialog: the form above.
    virtual QString saveFileName(const QString& title, const QStringList& filters, const QString& defaultSuffix,
                                 const QString& presetName, bool confirmOverwrite, int& typeIndex);
    virtual QString existingFolder(const QString& title) = 0;

    // Where the file dialogs open: the open survey's folder, or the one a dialog was last
    // confirmed in, whichever came last. Empty until then (the dialog's own choice).
    const QString& dialogFolder() const { return folder; }
    // A dialog confirmed `chosen` (a file, or a folder when `isFolder`): the next ones open there.
    void noteChosen(const QString& chosen, bool isFolder);

    // Hands a local file or a web address to the desktop; false when nothing could open it.
    virtual bool openWithShell(const QString& target) = 0;

private:
    QString folder;
};

// The prompt of the running program (set by the main window; tests set their own).
Prompt& prompt();
void setPrompt(Prompt* prompt);
