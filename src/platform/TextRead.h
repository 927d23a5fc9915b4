#pragma once

#include <istream>
#include <string>

// Each byte through std::tolower (only A to Z change in the C locale).
std::string toLower(std::string text);

// The text up to the next delimiter (consumed, not returned), or up to the end of the input.
std::string readUntilDelimiter(std::istream& in, const std::string& delimiter);
