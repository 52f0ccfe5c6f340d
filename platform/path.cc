/*
 * Takes DOS-style paths apart and compares names as text, with both slashes counting as
 * separators. folder_part measures what file_name_part returns, so the two cut at the same place.
 * The comparisons fold letters through lower, and wildcard_match may run glob_match a second time
 * with the final ".*" cut off. file_name_part and folder_part return views into the caller's text,
 * which must outlive them.
 */
#include "platform/path.h"

#include <cctype>

namespace vellomar {

namespace {

// Only A-Z fold, whatever the locale: tags, words and DOS names are compared that way.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool has_drive_prefix(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// Classic glob with one backtrack point: on a mismatch the last "*" takes one more character.
bool glob_match(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (star != std::string_view::npos) {
      // Retry just after the star, one name character further on. "*ab" on "aab" fails at the
      // second "a" with n = 1, goes back to p = 1, n = 1 and then matches. star_n grows at each
      // retry, so the loop ends.
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool is_path_separator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The pass at i == path.size() emits the last component; an empty path therefore gives one empty
  // part.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_path_separator(path[i])) {
      parts.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string_view file_name_part(std::string_view path) {
  std::size_t start = has_drive_prefix(path) ? 2 : 0;
  for (std::size_t i = start; i < path.size(); ++i) {
    if (is_path_separator(path[i])) start = i + 1;
  }
  return path.substr(start);
}

std::string_view folder_part(std::string_view path) {
  return path.substr(0, path.size() - file_name_part(path).size());
}

std::string to_host_separators(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (glob_match(pattern, name)) return true;
  // DOS lets "NAME.*" (and so "*.*") match a name that has no extension at all.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    // "README.*" on "README" fails above for want of a dot, then matches here as "README".
    return glob_match(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (has_drive_prefix(name)) return false;
  // Two dots in a row are refused anywhere, so "A..B" fails too.
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the < 0x20 test as
    // control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (is_path_separator(c) || c == ':' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace vellomar
