#pragma once
// plover: rewrites version 1 files (configuration and its database, group file, the
// moderator program's configuration and its database, a database by name) as version 2,
// which kestrel then takes to version 3.
#include <cstdint>
#include <string>
#include <vector>

#include "converters/conversion_frame.h"
#include "converters/v1_records.h"
#include "converters/v2_records.h"
#include "platform/file_system.h"

namespace vellomar {

// A version 1 name and address into a cleared v2Node.
v2Node addrcpy(const FixedText<36>& name, const v1::NetAddress& address);
v2Node addrcpy(const FixedText<35>& name, const v1::NetAddress& address);
v2echo v2_echo_from(const v1::echo& from);
v2group v2_group_from(const v1::group& from);
v2Config v2_config_from(const v1::Config& from);

// A version 2 configuration file as this converter writes it: 3528 bytes.
std::vector<std::uint8_t> write_short_v2_config(const v2Config& c);

Outcome ver2_database(FileSystem& fs, ConverterOutput& out, const std::string& path);
Outcome ver2_groups(FileSystem& fs, ConverterOutput& out);
Outcome ver2_config(FileSystem& fs, ConverterOutput& out);
Outcome ver2_quorven(FileSystem& fs, ConverterOutput& out);

// The whole program: `args` are the words after the program name. Returns the exit code.
int run_plover(FileSystem& fs, ConverterOutput& out, const std::vector<std::string>& args);

}  // namespace vellomar
