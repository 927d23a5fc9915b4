// The one way a write's outcome reaches the user.
#include "app/ShowWriteOutcome.h"

#include "files/WriteOutcome.h"
#include "platform/prompt/Prompt.h"

bool showWriteOutcome(Prompt& prompt, const WriteOutcome& outcome)
{
    if (!outcome.message.isEmpty())
        prompt.showMessage(outcome.message);
    for (const QString& note : outcome.notes)
        prompt.showMessage(note);
    return outcome.written();
}
