#pragma once
// kestrel: rewrites version 2 files (configuration and its database, group file, the
// moderator program's configuration and its database, a database by name) as version 3.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "converters/conversion_frame.h"
#include "converters/v2_records.h"
#include "core/config_record.h"
#include "core/echo_record.h"
#include "platform/file_system.h"

namespace vellomar {

// A version 2 node into a cleared version 3 NODE.
NODE nodecopy(const v2Node& from);
ECHO v3_echo_from(const v2echo& from);
GROUP v3_group_from(const v2group& from);
// `quorven`: the moderator program's configuration, which keeps fewer of the fields.
CFG v3_config_from(const v2Config& from, bool quorven);

// The version 3 configuration file holds the first 4501 bytes of CFG (no cookpath).
std::vector<std::uint8_t> write_v3_config(const CFG& c);

Outcome ver3_database(FileSystem& fs, ConverterOutput& out, const std::string& path);
Outcome ver3_groups(FileSystem& fs, ConverterOutput& out);
Outcome ver3_config(FileSystem& fs, ConverterOutput& out);
Outcome ver3_quorven(FileSystem& fs, ConverterOutput& out);

// The whole program: `args` are the words after the program name. Returns the exit code.
int run_kestrel(FileSystem& fs, ConverterOutput& out, const std::vector<std::string>& args);

}  // namespace vellomar
