// Number texts as the program shows and writes them.
#include "platform/text/NumberText.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// plainText of a non-negative value, appended without the copies.
void appendPlainText(std::string& out, std::string_view digits, int k, int decimals, char sep)
{
    const std::size_t zeros = static_cast<std::size_t>(decimals - k);
    const std::size_t total = digits.size() + zeros;
    const std::size_t wanted = static_cast<std::size_t>(decimals) + 1;
    const std::size_t lead = total < wanted ? wanted - total : 0;
    const std::size_t intLen = lead + total - static_cast<std::size_t>(decimals);
    std::size_t written = 0;
    const auto put = [&](char c) {
        if (written++ == intLen)
            out.push_back(sep);
        out.push_back(c);
    };
    for (std::size_t i = 0; i < lead; ++i)
        put('0');
    for (const char c : digits)
        put(c);
    for (std::size_t i = 0; i < zeros; ++i)
        put('0');
}

std::string specialText(double v)
{
    if (std::isnan(v))
        return "NAN";
    return v < 0 ? "-INF" : "INF";
}

// The '.' text with the given separator put in.
QString localised(const std::string& text, const QString& sep)
{
    if (sep.size() == 1) {
        const QChar c = sep.front();
        QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
        QChar* d = out.data();
        for (std::size_t i = 0; i < text.size(); ++i)
            d[i] = text[i] == '.' ? c : QChar(QLatin1Char(text[i]));
        return out;
    }
    QString out = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    out.replace(QLatin1Char('.'), sep);
    return out;
}

// Decimals for which the tie test below fits 64-bit integers.
constexpr int maxFastDecimals = 4;

// |value| (below 1E18) with `decimals` decimals, rounded half away from zero on the exact value.
// A value exactly halfway between two results has no more than decimals + 1 binary fraction
// digits (it is j / 2^(decimals + 1) with j odd); to_chars rounds every other value correctly.
std::size_t fastMagnitudeText(double a, int decimals, char sep, char* buf, std::size_t size)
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
        const auto d = static_cast<std::size_t>(decimals);
        const std::size_t padded = n < d + 1 ? d + 1 : n; // at least one integer digit
        std::size_t pos = 0;
        for (std::size_t i = 0; i < padded; ++i) {
            if (d > 0 && i == padded - d)
                buf[pos++] = sep;
            buf[pos++] = i < padded - n ? '0' : digits[i - (padded - n)];
        }
        return pos;
    }
    const auto r = std::to_chars(buf, buf + size, a, std::chars_format::fixed, decimals);
    std::size_t n = static_cast<std::size_t>(r.ptr - buf);
    if (sep != '.') {
        for (std::size_t i = 0; i < n; ++i) {
            if (buf[i] == '.')
                buf[i] = sep;
        }
    }
    return n;
}

constexpr std::uint64_t powersOfTen[] = {1,         10,         100,         1'000,         10'000,
                                         100'000,   1'000'000,  10'000'000,  100'000'000, 1'000'000'000};

bool isZeroText(const char* text, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] >= '1' && text[i] <= '9')
            return false;
    }
    return true;
}

// The significant digits of the shortest text that reads back as `a` (finite, > 0), when there
// are at most 15: the exact value then lies closer to that text than half a unit of the 15th
// digit, so rounding it there, whichever way ties go, gives the same digits. False otherwise.
bool shortestDigits(double a, Rounded& r)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    const char* p = buf;
    const char* const end = res.ptr;
    r.digits.clear();
    for (; p != end && *p != 'e'; ++p) {
        if (*p != '.')
            r.digits.push_back(*p);
    }
    if (r.digits.size() > 15 || p == end)
        return false;
    int exponent = 0;
    const char* e = p + 1;
    if (e != end && *e == '+')
        ++e;
    std::from_chars(e, end, exponent);
    r.k = static_cast<int>(r.digits.size()) - 1 - exponent;
    return true;
}

constexpr std::size_t wholeDigitsRoom = 24;

// A whole number below 1E15 (the grid's labels, ids) is its digits: nothing to round, and no
// separator. The end of its digits in `digits`, or null for any other value.
const char* wholeNumberDigits(double value, char (&digits)[wholeDigitsRoom])
{
    const double a = std::fabs(value);
    if (!(a < 1e15 && a == std::floor(a)))
        return nullptr;
    return std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value)).ptr;
}

} // namespace

namespace numbertext {

// magnitude = m / 2^s exactly, so its fraction times 10^decimals is an integer over 2^s (below
// 2^83) and the tie is decided on the exact remainder.
char* writeExactFixed(char* out, double magnitude, int decimals, char sep, Ties ties)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    // Subnormals are m / 2^1074.
    const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int s = biased == 0 ? 1074 : 1075 - biased; // at least 3 below 1E15
    const std::uint64_t whole = s < 64 ? m >> s : 0;
    const std::uint64_t rest = s < 64 ? m & ((std::uint64_t{1} << s) - 1) : m;
    const std::uint64_t scale = powersOfTen[decimals];
    std::uint64_t integer = whole;
    std::uint64_t decimal = 0;
    if (s < 128) {
        using u128 = unsigned __int128;
        const u128 scaled = static_cast<u128>(rest) * scale;
        decimal = static_cast<std::uint64_t>(scaled >> s);
        const u128 remainder = scaled - (static_cast<u128>(decimal) << s);
        const u128 half = static_cast<u128>(1) << (s - 1);
        const bool odd = decimals == 0 ? (integer & 1) != 0 : (decimal & 1) != 0;
        const bool tieUp = ties == Ties::AwayFromZero || odd;
        if (remainder > half || (remainder == half && tieUp)) {
            if (++decimal == scale) {
                decimal = 0;
                ++integer;
            }
        }
    }
    out = std::to_chars(out, out + 20, integer).ptr;
    if (decimals > 0) {
        *out++ = sep;
        for (int i = decimals - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + decimal % 10);
            decimal /= 10;
        }
        out += decimals;
    }
    return out;
}

char* writePrintfFixed(char* out, double value, int decimals)
{
    if (decimals < 0 || decimals > exactFixedDecimals || !(std::fabs(value) < exactFixedLimit))
        return nullptr;
    if (std::signbit(value))
        *out++ = '-';
    return writeExactFixed(out, std::fabs(value), decimals, '.', Ties::ToEven);
}

void appendGeneral(std::string& out, double value, char sep)
{
    if (!std::isfinite(value)) {
        out += specialText(value);
        return;
    }
    char digits[wholeDigitsRoom];
    if (const char* end = wholeNumberDigits(value, digits)) {
        out.append(digits, static_cast<std::size_t>(end - digits));
        return;
    }
    const double a = std::fabs(value);
    const int significant = 15;
    Rounded r;
    if (!shortestDigits(a, r))
        r = roundWith(a, [](int e) { return significant - 1 - e; });
    while (!r.digits.empty() && r.digits.back() == '0') {
        r.digits.pop_back();
        --r.k;
    }
    if (r.digits.empty()) {
        out += '0';
        return;
    }
    const int n = static_cast<int>(r.digits.size());
    const int x = n - r.k - 1; // power of ten of the leading digit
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
        return;
    }
    appendPlainText(out, r.digits, r.k, r.k > 0 ? r.k : 0, sep);
}

std::string general(double value, char sep)
{
    std::string out;
    appendGeneral(out, value, sep);
    return out;
}

void appendPattern(std::string& out, double value, int decimals, char sep)
{
    // Magnitudes of 18 integer digits and more take the general form, as the pattern routine does.
    if (!std::isfinite(value) || std::fabs(value) >= 1e18) {
        appendGeneral(out, value, sep);
        return;
    }
    if (decimals < 0 || decimals > maxFastDecimals) {
        out += detail::exactPattern(value, decimals, sep);
        return;
    }
    char buf[64];
    const double a = std::fabs(value);
    const std::size_t n = a < exactFixedLimit
                              ? static_cast<std::size_t>(writeExactFixed(buf + 1, a, decimals, sep, Ties::AwayFromZero) -
                                                         (buf + 1))
                              : fastMagnitudeText(a, decimals, sep, buf + 1, sizeof buf - 1);
    if (std::signbit(value) && !isZeroText(buf + 1, n)) {
        buf[0] = '-';
        out.append(buf, n + 1);
        return;
    }
    out.append(buf + 1, n);
}

std::string pattern(double value, int decimals, char sep)
{
    std::string out;
    appendPattern(out, value, decimals, sep);
    return out;
}

namespace detail {

std::string exactPattern(double value, int decimals, char sep)
{
    if (!std::isfinite(value))
        return specialText(value);
    const Rounded r = roundAt(std::fabs(value), decimals);
    return plainText(r.digits, r.k, decimals, value < 0, sep);
}

} // namespace detail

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
    return UserNumbers().general(value);
}

QString pattern(double value, int decimals)
{
    return UserNumbers().pattern(value, decimals);
}

QString fixed(double value, int precision, int digits)
{
    return UserNumbers().fixed(value, precision, digits);
}

UserNumbers::UserNumbers() : separator(userDecimalSeparator()) {}

UserNumbers::UserNumbers(QString decimalSeparator) : separator(std::move(decimalSeparator)) {}

QString UserNumbers::general(double value) const
{
    char digits[wholeDigitsRoom];
    if (const char* end = wholeNumberDigits(value, digits))
        return QString::fromLatin1(digits, end - digits);
    return localised(numbertext::general(value, '.'), separator);
}

QString UserNumbers::pattern(double value, int decimals) const
{
    return localised(numbertext::pattern(value, decimals, '.'), separator);
}

QString UserNumbers::fixed(double value, int precision, int digits) const
{
    return localised(numbertext::fixed(value, precision, digits, '.'), separator);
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
