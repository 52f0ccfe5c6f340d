#pragma once
// The record, database, configuration, group and history builders of the tests: the bytes
// of records laid back to back as the files hold them, the records read back from such
// bytes, and the node (person and address) most tests need.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/config_record.h"
#include "core/echo_record.h"
#include "core/history.h"

namespace vellomar::testing {

namespace detail {
template <typename Record, typename Range, typename Write>
std::string images_of(const Range& records, Write write) {
  std::string bytes;
  for (const Record& r : records) {
    const std::vector<std::uint8_t> image = write(r);
    bytes.append(image.begin(), image.end());
  }
  return bytes;
}
// Every whole record of `bytes`, in file order; a record that does not read fails the test.
template <typename Record, typename Read>
std::vector<Record> records_of(std::string_view bytes, std::size_t size, Read read) {
  std::vector<Record> out;
  for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
    Record r;
    EXPECT_TRUE(read(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, size), r))
        << "record at byte " << at;
    out.push_back(r);
  }
  return out;
}
}  // namespace detail

// One echo record's bytes.
inline std::string echo_image(const ECHO& e) {
  const std::vector<std::uint8_t> image = write_echo_record(e);
  return {image.begin(), image.end()};
}
// An echo database: the records back to back, then `tail` (a partial record, say).
template <typename Range>
std::string database_bytes(const Range& echoes, std::string_view tail = {}) {
  return detail::images_of<ECHO>(echoes, write_echo_record) + std::string(tail);
}
inline std::string database_bytes(std::initializer_list<ECHO> echoes, std::string_view tail = {}) {
  return database_bytes<std::initializer_list<ECHO>>(echoes, tail);
}
inline std::vector<ECHO> database_records(std::string_view bytes) {
  return detail::records_of<ECHO>(bytes, kEchoSize, [](std::span<const std::uint8_t> b, ECHO& e) {
    return read_echo_record(b, e);
  });
}
// Record n (from 0) of a database's bytes.
inline ECHO database_record(std::string_view bytes, std::size_t n) {
  ECHO e;
  EXPECT_GE(bytes.size(), (n + 1) * kEchoSize) << "no record " << n;
  if (bytes.size() < (n + 1) * kEchoSize) return e;
  EXPECT_TRUE(read_echo_record(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()) + n * kEchoSize, kEchoSize), e));
  return e;
}

// A history file.
template <typename Range>
std::string history_bytes(const Range& entries) {
  return detail::images_of<HISTENTRY>(entries, write_history_entry);
}
inline std::string history_bytes(std::initializer_list<HISTENTRY> entries) {
  return history_bytes<std::initializer_list<HISTENTRY>>(entries);
}
inline std::vector<HISTENTRY> history_entries(std::string_view bytes) {
  return detail::records_of<HISTENTRY>(bytes, kHistEntrySize, [](std::span<const std::uint8_t> b, HISTENTRY& h) {
    return read_history_entry(b, h);
  });
}

// The group database.
template <typename Range>
std::string group_bytes(const Range& groups) {
  return detail::images_of<GROUP>(groups, write_group_record);
}
inline std::string group_bytes(std::initializer_list<GROUP> groups) {
  return group_bytes<std::initializer_list<GROUP>>(groups);
}
inline std::vector<GROUP> group_records(std::string_view bytes) {
  return detail::records_of<GROUP>(bytes, kGroupSize, [](std::span<const std::uint8_t> b, GROUP& g) {
    return read_group_record(b, g);
  });
}

// The configuration file.
inline std::string config_bytes(const CFG& c) {
  const std::vector<std::uint8_t> image = write_config_record(c);
  return {image.begin(), image.end()};
}

// A person at an address (zone:net/node.point), with a domain and a mail address if given.
inline NODE node_of(std::string_view name, int zone, int net, int node, int point = 0, std::string_view domain = "",
                    std::string_view email = "") {
  NODE n{};
  n.name.assign(name);
  n.email.assign(email);
  n.domain.assign(domain);
  n.zone = static_cast<std::uint16_t>(zone);
  n.net = static_cast<std::uint16_t>(net);
  n.node = static_cast<std::uint16_t>(node);
  n.point = static_cast<std::uint16_t>(point);
  return n;
}

}  // namespace vellomar::testing
