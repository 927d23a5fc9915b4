#pragma once

#include "platform/prompt/Prompt.h"

#include <deque>
#include <functional>
#include <vector>

// A prompt that records what was shown and answers from queues filled by the test. An empty
// answer queue answers "no" / cancel.
class ScriptedPrompt : public Prompt {
public:
    ScriptedPrompt() { setPrompt(this); }
    ~ScriptedPrompt() override { setPrompt(nullptr); }

    void showMessage(const QString& text) override
    {
        messages.push_back(text);
        if (onMessage)
            onMessage();
    }
    void showError(const QString& text, const QString& detail) override
    {
        messages.push_back(text);
        details.push_back(detail);
        if (onMessage)
            onMessage();
    }
    // Without a scripted answer the changes are discarded, so that tests about something else
    // go on as before.
    SaveChoice askSaveChanges(const QString& text) override
    {
        saveQuestions.push_back(text);
        if (saveAnswers.empty())
            return SaveChoice::Discard;
        const SaveChoice a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
    bool askYesNo(const QString& text) override
    {
        questions.push_back(text);
        if (yesNoAnswers.empty())
            return false;
        const bool a = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return a;
    }
    bool askYesNo(const QString& text, const QString& caption) override
    {
        questionCaptions.push_back(caption);
        return askYesNo(text);
    }
    QString openFileName(const QString& title, const QStringList& filters) override
    {
        dialogs.push_back(title + QStringLiteral(" | ") + filters.join(QStringLiteral(";;")));
        return nextPath(false);
    }
    QString saveFileName(const QString& title, const QStringList& filters, const QString& defaultSuffix,
                         const QString& presetName, bool confirmOverwrite) override
    {
        dialogs.push_back(title + QStringLiteral(" | ") + filters.join(QStringLiteral(";;")) + QStringLiteral(" | ") +
                          defaultSuffix + QStringLiteral(" | ") + presetName +
                          (confirmOverwrite ? QStringLiteral(" | confirm") : QString()));
        return nextPath(false);
    }
    QString existingFolder(const QString& title) override
    {
        dialogs.push_back(title);
        return nextPath(true);
    }
    bool openWithShell(const QString& target) override
    {
        opened.push_back(target);
        return shellResult;
    }

    std::vector<QString> messages;
    // Run while a message or error is shown, as the user sees the windows behind it.
    std::function<void()> onMessage;
    std::vector<QString> questions;
    std::vector<QString> questionCaptions; // of the questions asked with a caption
    std::vector<QString> saveQuestions;
    std::vector<QString> dialogs;
    // The folder each file dialog opened in (dialogFolder() when it was asked).
    std::vector<QString> dialogFolders;
    std::vector<QString> opened;
    // The reasons given with the messages of showError, in order.
    std::vector<QString> details;
    std::deque<bool> yesNoAnswers;
    std::deque<SaveChoice> saveAnswers;
    std::deque<QString> paths;
    bool shellResult = true;

private:
    // The next scripted answer; like a real dialog, a confirmed one is where the next dialogs open.
    QString nextPath(bool isFolder)
    {
        dialogFolders.push_back(dialogFolder());
        if (paths.empty())
            return QString();
        QString p = paths.front();
        paths.pop_front();
        noteChosen(p, isFolder);
        return p;
    }
};
