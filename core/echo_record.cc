/*
 * Converts dates, NODEs and echo records to their stored bytes and back, and handles the addresses
 * and dates kept in them. One field list per type serves the reader, the writer and the
 * compile-time size check, so a field added without its size constant stops the build.
 * parse_address and format_address turn text into a NODE and back, and age_in_days relies on
 * normalize_year for a four-digit year.
 */
#include "core/echo_record.h"

#include <cstdio>

namespace vellomar {
namespace {

constexpr auto kDateFields = [](auto& io, auto& d) { date_fields(io, d); };
constexpr auto kNodeFields = [](auto& io, auto& n) { node_fields(io, n); };
constexpr auto kEchoFields = [](auto& io, auto& e) { echo_fields(io, e); };

static_assert(encoded_size<date>(kDateFields) == kDateSize, "date field list and stored size disagree");
static_assert(encoded_size<NODE>(kNodeFields) == kNodeSize, "NODE field list and stored size disagree");
static_assert(encoded_size<ECHO>(kEchoFields) == kEchoSize, "ECHO field list and stored size disagree");

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The number behind a point's '.': leading white space and a sign allowed, digits up to the
// first non-digit. Kept in 16 bits, as the field holds it.
std::uint16_t leading_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint16_t value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    // Each step wraps modulo 65536, so "65537" gives 1.
    value = static_cast<std::uint16_t>(value * 10 + (text[i] - '0'));
  }
  // The negation wraps as well: "-1" gives 65535.
  return negative ? static_cast<std::uint16_t>(-value) : value;
}

}  // namespace

bool read_date(std::span<const std::uint8_t> image, date& d) {
  return read_fixed_record(image, d, kDateSize, kDateFields);
}
bool read_node(std::span<const std::uint8_t> image, NODE& n) {
  return read_fixed_record(image, n, kNodeSize, kNodeFields);
}
bool read_echo_record(std::span<const std::uint8_t> image, ECHO& e) {
  return read_fixed_record(image, e, kEchoSize, kEchoFields);
}
std::vector<std::uint8_t> write_date(const date& d) { return write_fixed_record(d, kDateFields); }
std::vector<std::uint8_t> write_node(const NODE& n) { return write_fixed_record(n, kNodeFields); }
std::vector<std::uint8_t> write_echo_record(const ECHO& e) { return write_fixed_record(e, kEchoFields); }

int parse_address(std::string_view text, NODE& n, std::uint16_t default_zone) {
  n.zone = n.net = n.node = n.point = 0;
  text = text.substr(0, text.find('\0'));  // the text ends at a terminator, as it would in C
  if (text.empty()) return 0;
  n.zone = default_zone;
  n.domain.clear();
  if (is_letter(text[0])) {  // a bare name stands in place of an address
    n.domain.assign(text);
    return 0;
  }
  if (const std::size_t dot = text.find('.'); dot != std::string_view::npos) {
    n.point = leading_number(text.substr(dot + 1));
  }
  if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
    n.domain.assign(text.substr(at + 1));
  }
  // Digits collect here until a separator tells which field they belong to. In
  // "2:250/100.5@fidonet", ':' stores zone 2, '/' stores net 250, and '.' stores node 100 and ends
  // the loop. "250/100" keeps the default zone. Other characters are skipped without resetting the
  // number.
  std::uint16_t acc = 0;
  for (std::size_t i = 0;; ++i) {
    const char c = i < text.size() ? text[i] : '\0';
    if (is_digit(c)) {
      acc = static_cast<std::uint16_t>(acc * 10 + (c - '0'));
    } else if (c == ':') {
      n.zone = acc;
      acc = 0;
    } else if (c == '/') {
      n.net = acc;
      acc = 0;
    } else if (c == '\0' || c == '\r' || c == '\n' || c == ' ' || c == '.' || c == '@') {
      n.node = acc;
      break;
    }
  }
  return 0;
}

std::string format_address(const NODE& n) {
  // With net 0 the numbers are left out, which suits the bare names that parse_address puts in the
  // domain.
  if (n.net == 0) return n.domain.str();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d:%d/%d", n.zone, n.net, n.node);
  std::string text = buffer;
  if (n.point != 0) {
    std::snprintf(buffer, sizeof buffer, ".%d", n.point);
    text += buffer;
  }
  if (!n.domain.empty()) {
    text += '@';
    text += n.domain.view();
  }
  return text;
}

int normalize_year(int year) {
  if (year < 100) year += 1900;
  // 79 becomes 1979 and then 2079; a year from 1980 on passes unchanged, so normalizing twice is
  // harmless.
  if (year < 1980) year += 100;
  return year;
}

std::int16_t age_in_days(const date& today, const date& d) {
  // Only d is normalized, so today must carry its full year. From 30 January 98 to 1 March 2024
  // this gives 9490 + 60 - 29 = 9521; a later d gives a negative count.
  const int days = 365 * (today.da_year - normalize_year(d.da_year)) + 30 * (today.da_mon - d.da_mon) +
                   (today.da_day - d.da_day);
  return static_cast<std::int16_t>(days);  // wraps as the 16-bit original did
}

}  // namespace vellomar
