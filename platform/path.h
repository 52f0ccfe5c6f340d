#pragma once
// Pure path and name helpers: no file system access.
#include <string>
#include <string_view>
#include <vector>

namespace vellomar {

bool is_path_separator(char c);  // '\' or '/'
// Splits at either separator; a leading separator gives an empty first component, a trailing
// one an empty last component ("MAIL\" gives "MAIL" and "").
std::vector<std::string> split_path(std::string_view path);
// The part after the last separator (or after a drive prefix "C:").
std::string_view file_name_part(std::string_view path);
// The part up to and including the last separator ("" when there is none; "C:" for "C:X"),
// so that folder_part + file_name_part is the whole path.
std::string_view folder_part(std::string_view path);
// DOS separators turned into "/"; nothing else changes.
std::string to_host_separators(std::string_view path);
// "*" any run (also empty), "?" exactly one character, letters compared without case.
// As on DOS, a pattern ending in ".*" also matches a name without any dot ("*.*" matches all).
bool wildcard_match(std::string_view pattern, std::string_view name);
// Equal texts, A-Z and a-z counted the same; every other byte must be equal.
bool equal_ignoring_case(std::string_view a, std::string_view b);
// `text` begins with `prefix`, compared as equal_ignoring_case does.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);
// A bare file name from outside: not empty, no separator, no "..", no drive prefix,
// no control character, no ":".
bool is_plain_file_name(std::string_view name);

}  // namespace vellomar
