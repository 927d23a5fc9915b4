#include "platform/NumberText.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

// |value| rounded half away from zero at the decimal place 10^-k, as an integer digit string:
// the rounded magnitude is digits x 10^-k. Zero gives "".
struct Rounded {
    std::string digits;
    int k = 0;
};

// Significant digits and exponent of a scientific text "d.ddddde[+-]xx".
void splitScientific(std::string_view text, std::string& mantissa, int& exponent)
{
    mantissa.clear();
    std::size_t i = 0;
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] != '.')
            mantissa.push_back(text[i]);
    }
    exponent = 0;
    if (i < text.size()) {
        std::string_view exp = text.substr(i + 1);
        if (!exp.empty() && exp.front() == '+')
            exp.remove_prefix(1);
        std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
    }
}

void scientificDigits(double a, int precision, std::string& mantissa, int& exponent)
{
    char buf[1200];
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, precision);
    splitScientific(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), mantissa, exponent);
}

void incrementDigits(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it == '9') {
            *it = '0';
        } else {
            ++*it;
            return;
        }
    }
    digits.insert(digits.begin(), '1');
}

// The exact decimal expansion of a double has at most 767 significant digits.
constexpr int exactPrecision = 800;
constexpr int firstPrecision = 24;
constexpr int minimumGuard = 8;

// |value| (finite, > 0) rounded half away from zero; `place` gives the last kept decimal place
// from the power of ten e of the first significant digit: the rounded value is digits x 10^-k
// with k = place(e).
template <class Place>
Rounded roundWith(double a, Place place)
{
    Rounded r;
    std::string s;
    int e = 0;
    scientificDigits(a, firstPrecision, s, e);
    r.k = place(e);
    int keep = e + 1 + r.k; // digits kept, counted from the first significant one
    if (keep + minimumGuard > firstPrecision + 1) {
        int e2 = 0;
        scientificDigits(a, keep + minimumGuard, s, e2);
        if (e2 != e) {
            e = e2;
            r.k = place(e);
            keep = e + 1 + r.k;
            scientificDigits(a, std::max(keep, 0) + minimumGuard, s, e2);
        }
    }
    if (keep < 0)
        return r; // below a tenth of the last place: rounds to zero
    const std::string_view tail = std::string_view(s).substr(static_cast<std::size_t>(keep));
    bool up = !tail.empty() && tail.front() >= '5';
    // A tail of 5 then zeros may be a correctly rounded 4999...: decide on the exact expansion.
    if (up && tail.find_first_not_of('0', 1) == std::string_view::npos) {
        std::string exact;
        int ee = 0;
        scientificDigits(a, exactPrecision, exact, ee);
        up = exact.size() > static_cast<std::size_t>(keep) && exact[static_cast<std::size_t>(keep)] >= '5';
    }
    r.digits = s.substr(0, static_cast<std::size_t>(keep));
    if (up)
        incrementDigits(r.digits);
    const auto first = r.digits.find_first_not_of('0');
    r.digits = first == std::string::npos ? std::string() : r.digits.substr(first);
    return r;
}

// Rounded at the decimal place 10^-k.
Rounded roundAt(double a, int k)
{
    if (a == 0.0)
        return Rounded{{}, k};
    return roundWith(a, [k](int) { return k; });
}

// digits x 10^-k written with exactly `decimals` decimals (k <= decimals).
std::string plainText(std::string digits, int k, int decimals, bool negative, char sep)
{
    if (digits.empty())
        negative = false;
    digits.append(static_cast<std::size_t>(decimals - k), '0');
    if (digits.size() < static_cast<std::size_t>(decimals) + 1)
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    std::string out;
    if (negative)
        out.push_back('-');
    const std::size_t intLen = digits.size() - static_cast<std::size_t>(decimals);
    out.append(digits, 0, intLen);
    if (decimals > 0) {
        out.push_back(sep);
        out.append(digits, intLen, std::string::npos);
    }
    return out;
}

std::string specialText(double v)
{
    if (std::isnan(v))
        return "NAN";
    return v < 0 ? "-INF" : "INF";
}

QString localised(const std::string& text)
{
    QString out = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    const QString sep = numbertext::userDecimalSeparator();
    if (sep != QLatin1String("."))
        out.replace(QLatin1Char('.'), sep);
    return out;
}

} // namespace

namespace numbertext {

std::string general(double value, char sep)
{
    if (!std::isfinite(value))
        return specialText(value);
    const double a = std::fabs(value);
    if (a == 0.0)
        return "0";
    const int significant = 15;
    Rounded r = roundWith(a, [](int e) { return significant - 1 - e; });
    while (!r.digits.empty() && r.digits.back() == '0') {
        r.digits.pop_back();
        --r.k;
    }
    if (r.digits.empty())
        return "0";
    const int n = static_cast<int>(r.digits.size());
    const int x = n - r.k - 1; // power of ten of the leading digit
    std::string out;
    if (value < 0)
        out.push_back('-');
    if (x < -4 || x >= 15) {
        out.push_back(r.digits[0]);
        if (n > 1) {
            out.push_back(sep);
            out.append(r.digits, 1, std::string::npos);
        }
        out.push_back('E');
        if (x < 0)
            out.push_back('-');
        out += std::to_string(std::abs(x));
        return out;
    }
    return out + plainText(r.digits, r.k, r.k > 0 ? r.k : 0, false, sep);
}

std::string pattern(double value, int decimals, char sep)
{
    if (!std::isfinite(value))
        return specialText(value);
    const Rounded r = roundAt(std::fabs(value), decimals);
    return plainText(r.digits, r.k, decimals, value < 0, sep);
}

std::string fixed(double value, int precision, int digits, char sep)
{
    if (!std::isfinite(value))
        return specialText(value);
    const double a = std::fabs(value);
    if (a == 0.0)
        return plainText({}, digits, digits, false, sep);
    const Rounded r = roundWith(a, [&](int e) { return std::min(digits, precision - 1 - e); });
    const int intDigits = static_cast<int>(r.digits.size()) - r.k;
    if (intDigits <= precision)
        return plainText(r.digits, r.k, digits, value < 0, sep);

    // Too many integer digits: the exponent form, `precision` significant digits and an
    // exponent of at least `digits` digits.
    Rounded m = roundWith(a, [&](int e) { return precision - 1 - e; });
    int x = static_cast<int>(m.digits.size()) - m.k - 1;
    m.digits.resize(static_cast<std::size_t>(precision), '0');
    std::string out;
    if (value < 0)
        out.push_back('-');
    out.push_back(m.digits[0]);
    if (precision > 1) {
        out.push_back(sep);
        out.append(m.digits, 1, std::string::npos);
    }
    out.push_back('E');
    out.push_back(x < 0 ? '-' : '+');
    std::string exp = std::to_string(std::abs(x));
    if (static_cast<int>(exp.size()) < digits)
        exp.insert(0, static_cast<std::size_t>(digits) - exp.size(), '0');
    return out + exp;
}

QString general(double value)
{
    return localised(general(value, '.'));
}

QString pattern(double value, int decimals)
{
    return localised(pattern(value, decimals, '.'));
}

QString fixed(double value, int precision, int digits)
{
    return localised(fixed(value, precision, digits, '.'));
}

QString userDecimalSeparator()
{
    return QLocale().decimalPoint();
}

} // namespace numbertext

QString intToText(int n)
{
    return QString::number(n);
}
