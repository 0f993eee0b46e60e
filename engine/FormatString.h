#pragma once

#include <string>

// printf-style formatting into a std::string (UTF-8 in, UTF-8 out). An
// invalid format yields the empty string.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
