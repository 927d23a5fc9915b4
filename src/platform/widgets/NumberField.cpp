// Number fields that keep the number as typed or say why a key was refused.
#include "platform/widgets/NumberField.h"

#include "platform/text/NumberText.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolTip>

#include <algorithm>

namespace {

// The message is copied into the handler, while the edit is held by reference. With `owner` as
// context, the connection ends when either the edit or the owner is destroyed.
void showRefusalOn(QLineEdit& edit, QWidget& owner, const QString& refusal)
{
    QObject::connect(&edit, &QLineEdit::inputRejected, &owner, [&edit, refusal] {
        QToolTip::showText(edit.mapToGlobal(QPoint(0, edit.height())), refusal, &edit);
    });
}

} // namespace

QString numberFieldText(double value, const NumberFieldRule& rule)
{
    QString text = numbertext::pattern(value, std::max(2, rule.fractionDigits));
    const QString separator = numbertext::userDecimalSeparator();
    // The exponent form of a huge value has nothing to trim.
    if (!text.contains(separator) || text.contains(QLatin1Char('E')))
        return text;
    // Only reached with a separator in the text; without that check above, 100 would shrink to 1.
    // Here "10.50" becomes "10.5", and "20.00" becomes "20.", whose separator goes next.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(separator))
        text.chop(separator.size());
    return text;
}

QString numberFieldRefusal(const QString& field, const NumberFieldRule& rule)
{
    QString text = QStringLiteral("%1 takes %2 of up to %3 digits")
                       .arg(field, rule.fractionDigits > 0 ? QStringLiteral("numbers") : QStringLiteral("whole numbers"))
                       .arg(rule.wholeDigits);
    if (rule.fractionDigits > 0)
        text += QStringLiteral(", and up to %1 more after the decimal separator \"%2\"")
                    .arg(rule.fractionDigits)
                    .arg(numbertext::userDecimalSeparator());
    if (rule.sign)
        text += QStringLiteral(", with a minus sign before them when below 0");
    return text + QLatin1Char('.');
}

void takeTypedNumbers(QLineEdit& edit, const NumberFieldRule& rule, const QString& field)
{
    // With a sign, 4 whole and 2 fraction digits and a point, the pattern is
    // -?[0-9]{0,4}(\.[0-9]{0,2})?. Each part may be empty, so the field can be cleared, and "-" or
    // "12." passes too: whoever reads the text must still check that it is a number.
    QString pattern = rule.sign ? QStringLiteral("-?") : QString();
    pattern += QStringLiteral("[0-9]{0,%1}").arg(rule.wholeDigits);
    if (rule.fractionDigits > 0) {
        pattern += QStringLiteral("(%1[0-9]{0,%2})?")
                       .arg(QRegularExpression::escape(numbertext::userDecimalSeparator()))
                       .arg(rule.fractionDigits);
    }
    // The validator matches the whole text, so the pattern needs no anchors. The edit is its
    // parent and deletes it.
    edit.setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), &edit));
    showRefusalOn(edit, edit, numberFieldRefusal(field, rule));
}

// Adds the message alone; which keys are refused stays with the box.
void showRefusedKeys(QAbstractSpinBox& box, const QString& refusal)
{
    // The spin box's own edit runs its validator and says when it refused a key.
    if (auto* edit = box.findChild<QLineEdit*>())
        showRefusalOn(*edit, box, refusal);
}
