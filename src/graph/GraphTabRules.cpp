// The graph tab's rules without a window: point size, survey-number filter and in-target caption.
#include "graph/GraphTabRules.h"

#include <stdexcept>

namespace graphtab {

int pointSizeIndexForPosition(int position)
{
    return position == 0 ? 3 : position - 1;
}

int surveyNumberFilter(const QString& text)
{
    if (text == QLatin1String("All"))
        return -1;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // toInt accepts surrounding blanks; the whole text must be the number.
    if (!ok || text.trimmed() != text)
        throw std::invalid_argument(("'" + text + "' is not a valid integer value").toStdString());
    return value;
}

QString inTargetCaption(bool targetShown, std::int64_t inTarget, std::int64_t total)
{
    if (!targetShown)
        return QString(26, QLatin1Char(' '));
    return QStringLiteral("   ") + QString::number(inTarget) + QStringLiteral(" / ") + QString::number(total) +
           QStringLiteral(" inside target");
}

QString shownPointsHeader(std::int64_t shown, std::int64_t total)
{
    if (shown >= total)
        return QString();
    return QStringLiteral("The graph shows %1 of %2 measure points.").arg(shown).arg(total);
}

} // namespace graphtab
