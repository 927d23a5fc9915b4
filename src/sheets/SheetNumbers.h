#pragma once

#include <QString>

#include <string>

// The sheets' number texts: the "0.0" and "0.00" patterns of numbertext, made without its
// general-purpose digit strings so that a refresh of a million cells stays fast. The results
// are those of numbertext::pattern (half away from zero on the exact binary value, no minus sign
// on a value that rounds to zero); a value of 1E18 or more, and one that is not finite, is written
// in numbertext's general form instead.
class SheetNumberFormat {
public:
    // The user's decimal separator (numbertext::userDecimalSeparator), read once.
    SheetNumberFormat();
    explicit SheetNumberFormat(QString decimalSeparator);

    // decimals from 0 to 4.
    QString pattern(double value, int decimals) const;

    // The same text with '.' as the separator.
    static std::string patternText(double value, int decimals);

private:
    QString separator;
};
