// The echo database is a file a keeper may have copied, cut short or damaged. The input is
// that file: it is opened, its version checked when it claims the right one, its tag index
// built, and its records found, read in turn and rewritten in place.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/database.h"
#include "core/echo_record.h"
#include "fuzz/fuzz_support.h"
#include "core/context.h"

namespace vellomar {
namespace {

// Runs one input through the database code from opening to rewriting, with a failed requirement
// marking a broken promise. The input bytes double as the expected result: they are written out as
// the database, and records read from it are turned back into bytes and compared with them. A
// version mismatch ends the run early; otherwise the index must be built before the lookups, which
// compare against it. The lookups, the scan and the final rewrite share the context's current echo
// and open database, so each step sets the record or position it needs.
constexpr const char* kDatabaseName = "ECHOES.DAT";
constexpr std::uint32_t kRecordsLookedUp = 6;  // enough for duplicates and case twins

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The sizes are compared first because std::equal is given no end for b and would read past a
// shorter one.
bool same_tag(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

// Does no bounds check: n must be below the number of whole records, or the span runs past the
// file.
std::span<const std::uint8_t> record_bytes(std::string_view file, std::uint32_t n) {
  return {reinterpret_cast<const std::uint8_t*>(file.data()) + std::size_t{n} * kEchoSize, kEchoSize};
}

void check_record_loaded(const Context& ctx, std::string_view file, std::uint32_t n) {
  const std::vector<std::uint8_t> written = write_echo_record(ctx.current_echo);
  const std::span<const std::uint8_t> stored = record_bytes(file, n);
  fuzzing::require(std::equal(written.begin(), written.end(), stored.begin(), stored.end()),
                   "the current echo holds the record's bytes");
}

// With 2 records both are looked up, with 100 only the first 6. An empty database skips the loop,
// and reading record 0 must then fail.
void look_up(Context& ctx, std::string_view file, std::uint32_t count) {
  for (std::uint32_t i = 0; i < std::min(count, kRecordsLookedUp); ++i) {
    fuzzing::require(read_echo(ctx, i) == 0, "a whole record is read");
    check_record_loaded(ctx, file, i);
    fuzzing::require(ctx.current_echo.areatag == ctx.db.tags.index[i], "the index holds the record's tag");
    const std::string tag = ctx.db.tags.index[i].str();
    fuzzing::require(find_echo(ctx, tag) == 0, "a tag from the index is found");
    // Only the tag is compared, since with duplicates the search may stop at a different record
    // than i.
    fuzzing::require(same_tag(ctx.current_echo.areatag.view(), tag), "the found echo has the tag looked for");
  }
  const ECHO before = ctx.current_echo;
  fuzzing::require(read_echo(ctx, count) != 0, "there is no record behind the last");
  fuzzing::require(ctx.current_echo == before, "a failed read leaves the current echo");
  fuzzing::require(find_echo(ctx, std::nullopt) != 0, "no prompt outside the menus, so nothing found");
}

void scan_all(Context& ctx, std::string_view file, std::uint32_t count) {
  // The lookups have read at other places, so the sequential scan needs the position put back to
  // the first record.
  fuzzing::require(ctx.db.seek_record(0), "the database can be rewound");
  for (std::uint32_t i = 0; i < count; ++i) {
    fuzzing::require(read_next_echo(ctx) == 0, "the scan reads every whole record");
    if (i < kRecordsLookedUp) check_record_loaded(ctx, file, i);
  }
  fuzzing::require(read_next_echo(ctx) != 0, "the scan ends at the last whole record");
}

}  // namespace
}  // namespace vellomar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  testing::TestContext& t = fuzzing::fresh_context();
  Context& ctx = *t.ctx;
  const std::string_view file = fuzzing::as_text(data, size);
  t.write(kDatabaseName, file);

  fuzzing::require(open_database(ctx, kDatabaseName) == 0, "an existing database opens");
  const MaybeEnd checked = check_database_version(ctx);
  // An empty file counts as the right version, and testing size first keeps data[0] from being
  // read when there is no byte.
  const bool right_version = size == 0 || data[0] == kRecordVersion;
  // Exactly one of the two must be true: the run ended, or the version was right.
  fuzzing::require(checked.ended() != right_version, "only another version ends the run");
  if (checked.ended()) {
    fuzzing::require(checked.ending().code() == kWrongDatabaseVersionCode, "a wrong version ends with code 13");
    fuzzing::require(!ctx.db.is_open(), "a wrong version closes the database");
    return 0;
  }
  fuzzing::require(ctx.db.is_open(), "the version check keeps a right database open");
  const std::uint32_t count = record_count(ctx);
  // Integer division drops the remainder: two records and 5 extra bytes give 2.
  fuzzing::require(count == size / kEchoSize, "a partial record at the end is not counted");
  fuzzing::require(build_tag_index(ctx) == 0, "the index is built from a readable file");
  fuzzing::require(ctx.db.tags.count() == count && ctx.db.tags.keys.size() == count &&
                       ctx.db.tags.picks.size() == count,
                   "one index element per record");

  look_up(ctx, file, count);
  scan_all(ctx, file, count);
  // Without this guard, count - 1 would wrap around to the largest 32-bit number.
  if (count > 0) {
    fuzzing::require(read_echo(ctx, count - 1) == 0 && rewrite_current(ctx) == 0, "the last record is rewritten");
    ctx.db.close();
    // Compares the whole file, so a partial record at the end must survive the rewrite too.
    fuzzing::require(t.read(kDatabaseName) == file, "rewriting a record as read keeps the file's bytes");
  }
  return 0;
}
