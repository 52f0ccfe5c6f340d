#pragma once
// The database file steps that PACK and SORT share: opening another database by name, putting a
// finished work file in the database's place without a moment in which the real name lacks a
// complete file, and reopening the database afterwards. Everything the housekeeping commands
// do to the open database itself goes through here.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/echo_record.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace vellomar {

struct Context;

inline constexpr const char* kPackWorkFile = "echolist.upd";
inline constexpr const char* kSortWorkFile = "echolist.srt";
inline constexpr const char* kDatabaseBackup = "echolist.bak";

// The file's records are read a block of this many at a time (a little over 128 KiB: a block
// much larger than that no longer stays in the processor's cache between its read and write).
inline constexpr std::uint32_t kRecordsPerBlock = 53;
// A new database starts on its way to the disk every this many bytes while it is written, so
// that the sync before it takes the real name has little left to wait for.
inline constexpr std::size_t kWriteBehindBytes = std::size_t{4} << 20;

// The stored areatag of a record image: the text up to its terminator.
std::string_view stored_areatag(std::span<const std::uint8_t> image);

// Reads the `wanted` whole records from record `first` on of the open database into `block`,
// which holds them back to back; `got` is how many were read. A block that cannot be read
// whole is read again a record at a time, so that `got` counts every record before the one
// that fails, as in a pass that reads one record at a time. False when got < wanted.
bool read_records(Context& ctx, std::uint32_t first, std::uint32_t wanted, std::vector<std::uint8_t>& block,
                  std::uint32_t& got);
// As read_records, the records given where the database's read buffer holds them, or else
// in `scratch`: a pass that only looks at them and writes them elsewhere saves copying each
// block. `records` is valid until the next operation on the database.
bool view_records(Context& ctx, std::uint32_t first, std::uint32_t wanted, std::vector<std::uint8_t>& scratch,
                  std::span<const std::uint8_t>& records, std::uint32_t& got);

// Opens `path` (an existing file, for reading and writing) in place of the open database; the
// path is the database for the rest of the run (the configuration's `database` in memory too).
// False when it cannot be opened: the database that was open then stays open, so the run can
// go on with it.
bool open_other_database(Context& ctx, const std::string& path);

// Copies the bytes behind the last whole record of the open database (a record cut short,
// say by a full disk) to the end of `work`, so that rewriting the database loses nothing
// that was in it; `carried` is their number. The reads and searches ignore them as before.
Status carry_partial_record(Context& ctx, File& work, std::size_t& carried);

// Says on the console that `carried` bytes at the end of the database are no whole record
// and stayed at its end; nothing when there are none.
void report_partial_record(Context& ctx, std::size_t carried);

// Closes the database and puts the finished, synced `work` file under the database's name:
// the old file is kept as `backup` (a hard link, or a copy), the work file renamed over the
// real name (atomic), and the backup removed. On a failure the real name still holds the old
// database and the work file stays behind.
Status replace_database(Context& ctx, const std::string& work, const std::string& backup);

// Opens the database again for reading and writing, or creates it empty when that fails.
// False when both fail.
bool reopen_database(Context& ctx);

}  // namespace vellomar
