#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// The general number form (15 significant digits, half away from zero, trailing zeros dropped,
// E notation below 1E-4 and from 1E15 on) worked out the long way, to check the fast formatter
// against: glibc prints a double's exact decimal expansion, which is rounded here by hand.
// Finite values only.
inline std::string exactGeneralText(double value, char sep)
{
    if (value == 0.0)
        return "0";
    static char buf[1200];
    std::snprintf(buf, sizeof buf, "%.1100e", std::fabs(value));
    const std::string text(buf);
    const std::size_t e = text.find('e');
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    int x = std::atoi(text.c_str() + e + 1);

    const int significant = 15;
    const bool up = digits[significant] >= '5';
    digits.resize(significant);
    if (up) {
        int i = significant - 1;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
            digits[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++x;
        } else {
            ++digits[static_cast<std::size_t>(i)];
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    const int n = static_cast<int>(digits.size());
    if (x < -4 || x >= 15) {
        out += digits[0];
        if (n > 1)
            out += sep + digits.substr(1);
        out += 'E';
        if (x < 0)
            out += '-';
        return out + std::to_string(std::abs(x));
    }
    if (x < 0)
        return out + '0' + sep + std::string(static_cast<std::size_t>(-x - 1), '0') + digits;
    if (n <= x + 1)
        return out + digits + std::string(static_cast<std::size_t>(x + 1 - n), '0');
    return out + digits.substr(0, static_cast<std::size_t>(x + 1)) + sep + digits.substr(static_cast<std::size_t>(x + 1));
}
