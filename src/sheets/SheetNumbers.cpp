#include "sheets/SheetNumbers.h"

#include "platform/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr double generalFrom = 1e18;

// |value| written with `decimals` decimals and '.', rounded half away from zero on the exact
// value. A value exactly halfway between two results has no more than decimals + 1 binary
// fraction digits (it is j / 2^(decimals + 1) with j odd); every other value is rounded
// correctly by to_chars, which then cannot meet a tie.
std::size_t magnitudeText(double a, int decimals, char* buf, std::size_t size)
{
    const double w = std::ldexp(a, decimals + 1);
    if (w < 9007199254740992.0 && w == std::floor(w) && std::fmod(w, 2.0) == 1.0) {
        std::uint64_t scaled = static_cast<std::uint64_t>(w);
        for (int i = 0; i < decimals; ++i)
            scaled *= 5;
        const std::uint64_t rounded = (scaled + 1) / 2; // a x 10^decimals, up from the half
        char digits[32];
        const auto r = std::to_chars(digits, digits + sizeof digits, rounded);
        const std::size_t n = static_cast<std::size_t>(r.ptr - digits);
        const std::size_t d = static_cast<std::size_t>(decimals);
        // At least one integer digit: pad with zeros in front.
        const std::size_t padded = n < d + 1 ? d + 1 : n;
        std::size_t pos = 0;
        for (std::size_t i = 0; i < padded; ++i) {
            if (i == padded - d && d > 0)
                buf[pos++] = '.';
            buf[pos++] = i < padded - n ? '0' : digits[i - (padded - n)];
        }
        return pos;
    }
    const auto r = std::to_chars(buf, buf + size, a, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        throw std::runtime_error("number text too long");
    return static_cast<std::size_t>(r.ptr - buf);
}

bool isZeroText(const char* text, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] != '0' && text[i] != '.')
            return false;
    }
    return true;
}

} // namespace

SheetNumberFormat::SheetNumberFormat() : separator(numbertext::userDecimalSeparator()) {}

SheetNumberFormat::SheetNumberFormat(QString decimalSeparator) : separator(std::move(decimalSeparator)) {}

std::string SheetNumberFormat::patternText(double value, int decimals)
{
    if (decimals < 0 || decimals > 4)
        throw std::invalid_argument("pattern decimals out of range");
    if (!std::isfinite(value) || std::fabs(value) >= generalFrom)
        return numbertext::general(value, '.');
    char buf[64];
    const std::size_t n = magnitudeText(std::fabs(value), decimals, buf + 1, sizeof buf - 1);
    if (std::signbit(value) && !isZeroText(buf + 1, n)) {
        buf[0] = '-';
        return std::string(buf, n + 1);
    }
    return std::string(buf + 1, n);
}

QString SheetNumberFormat::pattern(double value, int decimals) const
{
    if (!std::isfinite(value) || std::fabs(value) >= generalFrom) {
        QString text = QString::fromLatin1(numbertext::general(value, '.'));
        if (separator != QLatin1String("."))
            text.replace(QLatin1Char('.'), separator);
        return text;
    }
    const std::string text = patternText(value, decimals);
    if (separator.size() == 1) {
        const QChar sep = separator.front();
        QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
        QChar* d = out.data();
        for (std::size_t i = 0; i < text.size(); ++i)
            d[i] = text[i] == '.' ? sep : QChar(QLatin1Char(text[i]));
        return out;
    }
    QString out = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    out.replace(QLatin1Char('.'), separator);
    return out;
}
