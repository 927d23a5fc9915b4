#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

class TextSink;

// printf-style templates and number forms in the C locale, for the file writers. Nothing here
// reads the process locale: numbers always carry ".", whatever Qt or setlocale did.
namespace cprintf {

// "%.Nf": fixed notation with `decimals` decimals, rounded on the exact binary value with ties to
// even (so "%.0f" gives 2 for 2.5 and 14 for 13.5); a negative zero keeps its "-" as printf does;
// "nan", "-nan", "inf", "-inf" as glibc writes them.
std::string fixed(double value, int decimals);

// "%g" with `significant` digits (printf's default 6): trailing zeros dropped, scientific
// notation "1e+08" below 1e-4 or from 10^significant on.
std::string general(double value, int significant = 6);

// "%0*d": at least `width` digits, the zeros between the sign and the digits ("-007" for -7, 4).
std::string zeroPadded(long long value, int width);

// The shortest fixed-notation decimal that reads back as the same double: "2.5", "150",
// "0.30000000000000004".
std::string shortest(double value);

// One argument of a template.
class Arg {
public:
    Arg(double v) : kind(Kind::Real), real(v) {}
    template <std::integral T>
    Arg(T v) : kind(Kind::Integer), integer(static_cast<long long>(v))
    {
    }
    Arg(std::string_view v) : kind(Kind::Text), text(v) {}
    Arg(const char* v) : kind(Kind::Text), text(v) {}
    Arg(const std::string& v) : kind(Kind::Text), text(v) {}

    enum class Kind { Real, Integer, Text };
    Kind kind;
    double real = 0.0;
    long long integer = 0;
    std::string_view text;
};

// Appends `tmpl` with its conversions filled in order. Conversions: "%s" text, "%d" integer,
// "%f" and "%.Nf" real, "%g" real, "%%". A conversion without a matching argument, an argument
// of the wrong kind, an unknown conversion or an argument left over throws std::logic_error.
void appendf(std::string& out, std::string_view tmpl, std::initializer_list<Arg> args);
// The same into a streamed document.
void appendf(TextSink& out, std::string_view tmpl, std::initializer_list<Arg> args);
// fixed(value, decimals) into a streamed document, or at the end of a text.
void appendFixed(TextSink& out, double value, int decimals);
void appendFixed(std::string& out, double value, int decimals);
// general(value, significant) written at `out` when the value is zero or a decimal of at most
// `significant` digits (up to 15) and 4 decimals, from 1e-4 up to below 10^significant, as most
// lengths and spacings are: the end of the text (at most 22 characters); nullptr, and nothing
// written, for any other value.
char* writeShortGeneral(char* out, double value, int significant = 6);

inline std::string format(std::string_view tmpl, std::initializer_list<Arg> args)
{
    std::string out;
    appendf(out, tmpl, args);
    return out;
}

} // namespace cprintf
