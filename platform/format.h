#pragma once
// printf-style formatting of the program's own texts into a std::string. The format must
// be one of our literals; texts from files, records or messages go in as "%s" arguments.
#include <cstdarg>
#include <string>

namespace vellomar {

std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string vformat_text(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace vellomar
