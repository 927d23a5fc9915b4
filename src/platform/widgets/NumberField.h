#pragma once

#include <QString>

class QAbstractSpinBox;
class QLineEdit;

// What a number field takes as it is typed: how many digits before the user's decimal separator,
// how many after it (none: whole numbers only), and whether a minus sign may lead.
struct NumberFieldRule {
    int wholeDigits = 4;
    int fractionDigits = 0;
    bool sign = false;
};

// The text a field of `rule` shows for a value the survey holds, the same whichever way the value
// was set: its own decimals up to the field's typed ones (at least two), no trailing zeros, in the
// user's decimal separator; so 12.7, 10.25, 20 and 60.43 for 60.4317.
QString numberFieldText(double value, const NumberFieldRule& rule);
// What a field of `rule` takes, in words: "Size X takes numbers of up to 4 digits, and up to 2
// more after the decimal separator \".\"."
QString numberFieldRefusal(const QString& field, const NumberFieldRule& rule);
// Makes `edit` take what `rule` allows, as typed, in the user's decimal separator. A key it refuses
// shows why beside the field (numberFieldRefusal of `field`), so that no number is kept other than
// the one typed. Text written by code is not limited.
void takeTypedNumbers(QLineEdit& edit, const NumberFieldRule& rule, const QString& field);
// The same for a key a spin box refuses.
void showRefusedKeys(QAbstractSpinBox& box, const QString& refusal);
