// Colour texts as the settings keep them.
#include "platform/settings/ColourText.h"

#include <array>
#include <limits>

namespace {

struct NamedColour {
    ColourValue value;
    const char* name;
};

// Built unsigned and then cast, since the top bit is set: system(15) is the pattern 0xFF00000F,
// which as a signed ColourValue is -16777201.
constexpr ColourValue system(int index)
{
    return static_cast<ColourValue>(0xFF000000u | static_cast<unsigned>(index));
}

// The 52 named colours: 16 basic, 4 extra, the two special values and the system colours.
constexpr std::array<NamedColour, 52> namedColours{{
    {0x000000, "clBlack"},
    {0x000080, "clMaroon"},
    {0x008000, "clGreen"},
    {0x008080, "clOlive"},
    {0x800000, "clNavy"},
    {0x800080, "clPurple"},
    {0x808000, "clTeal"},
    {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},
    {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},
    {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},
    {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},
    {0xA4A0A0, "clMedGray"},
    {system(0), "clScrollBar"},
    {system(1), "clBackground"},
    {system(2), "clActiveCaption"},
    {system(3), "clInactiveCaption"},
    {system(4), "clMenu"},
    {system(5), "clWindow"},
    {system(6), "clWindowFrame"},
    {system(7), "clMenuText"},
    {system(8), "clWindowText"},
    {system(9), "clCaptionText"},
    {system(10), "clActiveBorder"},
    {system(11), "clInactiveBorder"},
    {system(12), "clAppWorkSpace"},
    {system(13), "clHighlight"},
    {system(14), "clHighlightText"},
    {system(15), "clBtnFace"},
    {system(16), "clBtnShadow"},
    {system(17), "clGrayText"},
    {system(18), "clBtnText"},
    {system(19), "clInactiveCaptionText"},
    {system(20), "clBtnHighlight"},
    {system(21), "cl3DDkShadow"},
    {system(22), "cl3DLight"},
    {system(23), "clInfoText"},
    {system(24), "clInfoBk"},
    {system(26), "clHotLight"},
    {system(27), "clGradientActiveCaption"},
    {system(28), "clGradientInactiveCaption"},
    {system(29), "clMenuHighlight"},
    {system(30), "clMenuBar"},
    {colourNone, "clNone"},
    {colourDefault, "clDefault"},
}};

} // namespace

QString colourToText(ColourValue colour)
{
    // Names win over digits: 0x000080 is written "clMaroon", never "$00000080". textToColour()
    // searches the same table, so either form reads back to the same value.
    for (const NamedColour& c : namedColours) {
        if (c.value == colour)
            return QString::fromLatin1(c.name);
    }
    // Cast to unsigned so that the digits show the 32-bit pattern of a negative value: system
    // colour 25, which has no name in the table, becomes "$FF000019".
    return QStringLiteral("$") +
           QStringLiteral("%1").arg(static_cast<std::uint32_t>(colour), 8, 16, QLatin1Char('0')).toUpper();
}

bool textToColour(const QString& text, ColourValue& colour)
{
    const QString t = text.trimmed();
    for (const NamedColour& c : namedColours) {
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            colour = c.value;
            return true;
        }
    }
    bool ok = false;
    // Held in 64 bits, so that a number too large for 32 bits is still seen whole and refused by
    // the range test below instead of wrapping into some other colour.
    qlonglong number = 0;
    QString digits = t;
    bool negative = false;
    // The sign comes off before the prefix is looked at, so "-$10" is read as hexadecimal 10 and
    // negated to -16.
    if (digits.startsWith(QLatin1Char('-'))) {
        negative = true;
        digits.remove(0, 1);
    } else if (digits.startsWith(QLatin1Char('+'))) {
        digits.remove(0, 1);
    }
    bool hexadecimal = true;
    if (digits.startsWith(QLatin1Char('$')))
        number = digits.mid(1).toLongLong(&ok, 16);
    else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        number = digits.mid(2).toLongLong(&ok, 16);
    else {
        hexadecimal = false;
        number = digits.toLongLong(&ok, 10);
    }
    if (!ok || digits.isEmpty())
        return false;
    if (negative)
        number = -number;
    // Hexadecimal texts name the 32-bit pattern, so "$FF00000F" is a system colour; decimal
    // texts stay within the signed range.
    const qlonglong highest = hexadecimal ? qlonglong(std::numeric_limits<std::uint32_t>::max())
                                          : qlonglong(std::numeric_limits<std::int32_t>::max());
    // The upper limit depends on the notation: "$FFFFFFFF" passes and ends as -1, while the same
    // number in decimal, 4294967295, exceeds 2147483647 and is refused. The lower limit,
    // -2147483648, holds for both.
    if (number > highest || number < std::numeric_limits<std::int32_t>::min())
        return false;
    // Going through 32 unsigned bits keeps the pattern, so "$FF00000F" (4278190095) and
    // "-16777201" give the same system colour.
    colour = static_cast<ColourValue>(static_cast<std::uint32_t>(number));
    return true;
}
