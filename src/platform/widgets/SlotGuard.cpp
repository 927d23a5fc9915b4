// Catches, logs and shows a failed command so no exception leaves a slot.
#include "platform/widgets/SlotGuard.h"

#include "logging/NorvaneLogger.h"
#include "platform/prompt/Prompt.h"

#include <QString>

void reportCommandFailure(const char* name, const std::exception* error, bool alreadyShown)
{
    const char* text = error ? error->what() : "unknown error";
    try {
        NorvaneLogger::error() << name << " : " << text << std::endl;
        if (!alreadyShown)
            prompt().showMessage(QString::fromUtf8(text));
    } catch (...) {
        // Nothing is left to report the failure with.
    }
}
