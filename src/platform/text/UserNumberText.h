#pragma once

#include <QString>

// Numbers typed by the user or shown to the user: the user's decimal separator, no grouping,
// blanks around the number allowed. False, and `value` untouched, for any other text.
bool userTextToDouble(const QString& text, double& value);
bool userTextToInteger(const QString& text, long long& value);
