// Byte-text helpers of the file readers.
#include "platform/TextRead.h"

#include <cctype>

std::string toLower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string readUntilDelimiter(std::istream& in, const std::string& delimiter)
{
    const char last = delimiter.back();
    const std::size_t n = delimiter.size();
    std::string result;
    std::string piece;
    while (std::getline(in, piece, last)) {
        result += piece;
        if (in.eof())
            break; // the input ended before the delimiter
        result.push_back(last);
        if (result.size() >= n && result.compare(result.size() - n, n, delimiter) == 0) {
            result.resize(result.size() - n);
            break;
        }
    }
    return result;
}
