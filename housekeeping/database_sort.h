#pragma once
// SORT: rewrites the echo database in area-tag order. The key of a record is the first 30
// characters of its areatag, compared byte by byte as unsigned characters with regard to case.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellomar {

struct Context;

inline constexpr std::size_t kSortKeyLength = 30;

struct SortKey {
  std::string key;           // at most kSortKeyLength bytes
  std::int64_t position = 0;  // the record's byte offset in the database
};

// The key of an areatag: its first 30 characters.
std::string sort_key(std::string_view areatag);

// Puts `table` in ascending key order, exactly as the keeper's exchange sort does (for each
// element, every later one that is smaller is exchanged with it). Distinct keys are sorted in
// O(n log n); only a table holding equal keys runs the exchange itself, since the order it
// leaves equal keys in is its own.
void sort_keys(std::vector<SortKey>& table);

// SORT [database]: `other_database` empty for the open one. Result 0, or 1 on a failure (the
// database under its real name is then the complete old one).
int sort_database(Context& ctx, std::string_view other_database);

}  // namespace vellomar
