// The injectable prompt every modal question and shell opening goes through.
#include "platform/prompt/Prompt.h"

#include <QFileInfo>

#include <stdexcept>

namespace {
// Not owned: whoever installs a prompt keeps it alive while it is set. Null means none, and
// prompt() then throws.
Prompt* current = nullptr;
} // namespace

Prompt& prompt()
{
    if (!current)
        throw std::logic_error("no prompt installed");
    return *current;
}

void setPrompt(Prompt* p)
{
    current = p;
}

QString Prompt::saveFileName(const QString& title, const QStringList& filters, const QString& defaultSuffix,
                             const QString& presetName, bool confirmOverwrite, int&)
{
    return saveFileName(title, filters, defaultSuffix, presetName, confirmOverwrite);
}

void Prompt::noteChosen(const QString& chosen, bool isFolder)
{
    // A cancelled dialog gives an empty text, which leaves the remembered folder as it was.
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    // Choosing the file "/data/a.tom" remembers "/data".
    folder = isFolder ? info.absoluteFilePath() : info.absolutePath();
}
