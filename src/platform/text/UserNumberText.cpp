// Numbers typed by or shown to the user, in the user's decimal separator.
#include "platform/text/UserNumberText.h"

#include <QLocale>

namespace {

QLocale userLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    return locale;
}

} // namespace

bool userTextToDouble(const QString& text, double& value)
{
    bool ok = false;
    const double v = userLocale().toDouble(text.trimmed(), &ok);
    if (ok)
        value = v;
    return ok;
}

bool userTextToInteger(const QString& text, long long& value)
{
    bool ok = false;
    const qlonglong v = userLocale().toLongLong(text.trimmed(), &ok);
    if (ok)
        value = v;
    return ok;
}
