#pragma once
// The one number format of stored composite values: floats written in the shortest text that reads
// back to the same value, with a '.' whatever the user's locale, and parsed the same way.

#include <string>
#include <string_view>
#include <vector>

std::string float_text(float v);
bool parse_float_text(std::string_view text, float& out);
bool parse_int_text(std::string_view text, int& out);
// Splits at every separator; "a__b" gives three parts, "" gives one empty part.
std::vector<std::string_view> split_text(std::string_view text, char separator);
