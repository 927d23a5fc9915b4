// printf-style number forms in the C locale for the file writers.
#include "files/CPrintf.h"

#include "files/TextSink.h"
#include "platform/text/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace cprintf {

namespace {

// Enough for the widest double in fixed notation (309 integer digits) with many decimals.
constexpr std::size_t wideBuffer = 400;

// Formats with std::to_chars, which ignores the locale, into a stack buffer, and allocates only
// when that is too small. The format pack passes straight through: a notation and a precision from
// appendFixed() and appendGeneral(), a notation alone from shortest().
template <class Out, class... Format>
void appendChars(Out& out, double value, Format... format)
{
    char buffer[wideBuffer];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
    if (res.ec == std::errc()) {
        out.append(buffer, static_cast<std::size_t>(res.ptr - buffer));
        return;
    }
    // Only huge values with very many decimals get here.
    std::string big(4096, '\0');
    // A value near 1e308 with 100 decimals needs 309 + 1 + 100 = 410 characters, more than
    // wideBuffer holds, and is written here.
    const auto res2 = std::to_chars(big.data(), big.data() + big.size(), value, format...);
    if (res2.ec != std::errc())
        throw std::logic_error("number too long for its format");
    out.append(big.data(), static_cast<std::size_t>(res2.ptr - big.data()));
}

template <class Out>
void appendNonFinite(Out& out, double value)
{
    // signbit rather than a comparison with zero, since a NaN compares false with everything and
    // would lose its "-".
    if (std::signbit(value))
        out += '-';
    out += std::isnan(value) ? "nan" : "inf";
}

template <class Out>
void appendFixed(Out& out, double value, int decimals)
{
    if (!std::isfinite(value)) {
        appendNonFinite(out, value);
        return;
    }
    char buffer[32];
    // A null end means the quick writer declined the value; nothing has been appended yet, so the
    // general route below starts clean.
    if (const char* end = numbertext::writePrintfFixed(buffer, value, decimals)) {
        out.append(buffer, static_cast<std::size_t>(end - buffer));
        return;
    }
    appendChars(out, value, std::chars_format::fixed, decimals);
}

template <class Out>
void appendGeneral(Out& out, double value, int significant)
{
    if (!std::isfinite(value)) {
        appendNonFinite(out, value);
        return;
    }
    char buffer[32];
    // Handles short decimals without the slower conversion; 32 bytes cover the 22 characters it
    // may write. Everything else, scientific notation included, is left to to_chars below.
    if (const char* end = writeShortGeneral(buffer, value, significant)) {
        out.append(buffer, static_cast<std::size_t>(end - buffer));
        return;
    }
    appendChars(out, value, std::chars_format::general, significant);
}

[[noreturn]] void badTemplate(std::string_view tmpl, const char* what)
{
    throw std::logic_error(std::string("template \"") + std::string(tmpl.substr(0, 60)) + "\": " + what);
}

// Hands out the next argument and advances the caller's `next`, which is why it is taken by
// reference. Both checks come before the step, so the end is never dereferenced.
const Arg& take(std::string_view tmpl, const Arg*& next, const Arg* end, Arg::Kind kind)
{
    if (next == end)
        badTemplate(tmpl, "too few arguments");
    if (next->kind != kind)
        badTemplate(tmpl, "argument of the wrong kind");
    return *next++;
}

} // namespace

// The value times 10^k rounds to an integer of at most P digits, so it lies within 2^-53 of that
// decimal, far nearer than any rounding boundary of P digits: printf writes the decimal, trailing
// zeros dropped.
char* writeShortGeneral(char* out, double value, int significant)
{
    static constexpr double powers[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    const double a = std::fabs(value);
    if (significant < 1 || significant > 15)
        return nullptr;
    // Zero is settled before the range test, which would refuse it.
    if (a == 0.0) {
        if (std::signbit(value))
            *out++ = '-';
        *out++ = '0';
        return out;
    }
    // Written as negated comparisons so that a NaN is refused along with the values out of range.
    if (!(a >= 1e-4) || !(a < 1e15))
        return nullptr;
    // Looks for the fewest decimals that make the value whole: 2.5 fails at k = 0 and gives 25 at
    // k = 1, written as "2.5".
    for (int k = 0; k <= 4; ++k) {
        const double scaled = a * powers[k];
        // From 2^53 on every double is whole, so the floor test below would prove nothing.
        if (scaled >= 9007199254740992.0)
            return nullptr;
        if (scaled != std::floor(scaled))
            continue;
        std::uint64_t n = static_cast<std::uint64_t>(scaled);
        int decimals = k;
        // Rounding in the product can skip the smallest k: 0.57 * 100 gives 56.99999999999999, but
        // 0.57 * 1000 gives 570, cut back here to 57 with 2 decimals.
        while (decimals > 0 && n % 10 == 0) {
            n /= 10;
            --decimals;
        }
        char digits[20];
        char* const end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        const int count = static_cast<int>(end - digits);
        // Every digit of n is significant; at most P of them also keeps the leading one below 10^P.
        if (count > significant)
            return nullptr;
        if (std::signbit(value))
            *out++ = '-';
        if (decimals == 0)
            return std::copy(digits, end, out);
        // No digit falls before the point: 0.05 has n = 5, count 1 and decimals 2, so one zero is
        // filled in after "0.".
        if (decimals >= count) {
            *out++ = '0';
            *out++ = '.';
            out = std::fill_n(out, decimals - count, '0');
            return std::copy(digits, end, out);
        }
        out = std::copy(digits, end - decimals, out);
        *out++ = '.';
        return std::copy(end - decimals, end, out);
    }
    // More than 4 decimals would be needed, as for 1.0 / 3.
    return nullptr;
}

std::string fixed(double value, int decimals)
{
    std::string out;
    appendFixed(out, value, decimals);
    return out;
}

std::string general(double value, int significant)
{
    std::string out;
    appendGeneral(out, value, significant);
    return out;
}

std::string zeroPadded(long long value, int width)
{
    char buffer[32];
    // Negated as unsigned, because the lowest long long has no positive counterpart and negating
    // it signed would overflow.
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    const std::string_view digits(buffer, static_cast<std::size_t>(res.ptr - buffer));
    std::string out;
    if (value < 0)
        out += '-';
    const int signWidth = value < 0 ? 1 : 0;
    const int pad = width - signWidth - static_cast<int>(digits.size());
    // A number already as wide as `width` gets no zeros and is never cut.
    if (pad > 0)
        out.append(static_cast<std::size_t>(pad), '0');
    out += digits;
    return out;
}

std::string shortest(double value)
{
    std::string out;
    if (!std::isfinite(value)) {
        appendNonFinite(out, value);
        return out;
    }
    // Without a precision, to_chars picks the fewest digits that read back as the same double.
    appendChars(out, value, std::chars_format::fixed);
    return out;
}

namespace {

// One template filler for both outputs, so a string and a streamed file get the same bytes.
template <class Out>
void fill(Out& out, std::string_view tmpl, std::initializer_list<Arg> args)
{
    // Text is appended as the template is walked, so when a later conversion throws, `out` keeps
    // what came before it.
    const Arg* next = args.begin();
    const Arg* const end = args.end();
    std::size_t i = 0;
    while (i < tmpl.size()) {
        const std::size_t percent = tmpl.find('%', i);
        if (percent == std::string_view::npos) {
            out.append(tmpl.substr(i));
            break;
        }
        out.append(tmpl.substr(i, percent - i));
        std::size_t j = percent + 1;
        if (j >= tmpl.size())
            badTemplate(tmpl, "a lone % at the end");
        const char c = tmpl[j];
        if (c == '%') {
            out += '%';
        } else if (c == 's') {
            out.append(take(tmpl, next, end, Arg::Kind::Text).text);
        } else if (c == 'd') {
            char buffer[24];
            const long long value = take(tmpl, next, end, Arg::Kind::Integer).integer;
            const auto res = std::to_chars(buffer, buffer + sizeof buffer, value);
            out.append(buffer, static_cast<std::size_t>(res.ptr - buffer));
        } else if (c == 'f') {
            appendFixed(out, take(tmpl, next, end, Arg::Kind::Real).real, 6);
        } else if (c == 'g') {
            appendGeneral(out, take(tmpl, next, end, Arg::Kind::Real).real, 6);
        } else if (c == '.') {
            int decimals = 0;
            std::size_t k = j + 1;
            const auto res = std::from_chars(tmpl.data() + k, tmpl.data() + tmpl.size(), decimals);
            k = static_cast<std::size_t>(res.ptr - tmpl.data());
            // For "%.2f", from_chars stops at the "f" and k points to it. "%.f" is refused for
            // having no digits. The limit of 100 decimals keeps any double within the larger
            // buffer of appendChars().
            if (res.ec != std::errc() || k >= tmpl.size() || tmpl[k] != 'f' || decimals > 100)
                badTemplate(tmpl, "unknown precision");
            appendFixed(out, take(tmpl, next, end, Arg::Kind::Real).real, decimals);
            // Moves to the "f", so that the step below resumes after the whole conversion.
            j = k;
        } else {
            badTemplate(tmpl, "unknown conversion");
        }
        i = j + 1;
    }
    if (next != end)
        badTemplate(tmpl, "too many arguments");
}

} // namespace

void appendf(std::string& out, std::string_view tmpl, std::initializer_list<Arg> args)
{
    fill(out, tmpl, args);
}

void appendf(TextSink& out, std::string_view tmpl, std::initializer_list<Arg> args)
{
    fill(out, tmpl, args);
}

void appendFixed(TextSink& out, double value, int decimals)
{
    // The explicit template argument selects the template above; a plain call would prefer this
    // overload and recurse forever. The std::string overload below needs it for the same reason.
    appendFixed<TextSink>(out, value, decimals);
}

void appendFixed(std::string& out, double value, int decimals)
{
    appendFixed<std::string>(out, value, decimals);
}

} // namespace cprintf
