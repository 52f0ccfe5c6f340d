/*
 * Converts version 1 files to version 2, one fixed-size record at a time. A FileKind describes
 * each sort of file: record size, versions, messages, backup name and a convert function for a
 * single record. The ver2_ functions hand that description to the shared conversion frame, and
 * run_plover picks one of them from the first argument. Each convert takes the same path: bytes to
 * a v1 struct, field by field to a version 2 struct, then back to bytes.
 */
#include "converters/plover.h"

#include <algorithm>

#include "converters/field_copy.h"
#include "platform/path.h"

namespace vellomar {
namespace {

constexpr const char* kConfigName = "VELLOMAR.CFG";
constexpr const char* kGroupFileName = "VELLOMAR.GRP";
constexpr const char* kQuorvenName = "QUORVEN.CFG";

// Joins a name and an address, stored apart in version 1, into one node. N is 35 or 36, and both
// fit the 36-byte name. The domain shrinks from 50 bytes to 24, so it is cut at 23 characters to
// leave room for the closing NUL.
template <std::size_t N>
v2Node copy_address(const FixedText<N>& name, const v1::NetAddress& address) {
  v2Node to;
  to.zone = address.zone;
  to.net = address.net;
  to.node = address.node;
  to.point = address.point;
  copy_text_cut(to.domain, address.domain, 23);
  copy_text(to.name, name);
  return to;
}

template <typename Record, typename Read>
Record read_exactly(std::span<const std::uint8_t> image, Read read) {
  Record record{};
  (void)read(image, record);  // the frame hands over whole records only
  return record;
}

FileKind database_kind() {
  FileKind k;
  k.record_size = v1::kEchoSize;
  k.new_version = kV2Version;
  k.old_version = 0;  // a version 1 echo starts with its area tag: any other first byte
  k.already = "This is already a version 2 database";
  k.converting = "\nConverting database %s to version 2";
  k.backup_line = "\nSaving backup of version 1 as VELLOMAR.V1D";
  k.backup_name = "VELLOMAR.V1D";
  k.backup_taken = "\nBackup file already created - \nDelete or rename VELLOMAR.V1D";
  k.what = "version 1 database";
  // 2000 bytes go in and 2001 come out, the first of them now the version number.
  k.convert = [](std::span<const std::uint8_t> image) {
    return write_v2_echo(v2_echo_from(read_exactly<v1::echo>(image, v1::read_echo)));
  };
  return k;
}

FileKind groups_kind() {
  FileKind k;
  k.record_size = v1::kGroupSize;
  k.new_version = kV2Version;
  k.already = "This is already a version 2 group database";
  k.converting = "\nConverting group database to version 2";
  k.backup_line = "\nSaving backup of version 1 as VELLOMAR.V1G";
  k.backup_name = "VELLOMAR.V1G";
  k.backup_taken = "\nBackup file already created - \nDelete or rename VELLOMAR.V1G";
  k.what = "version 1 group database";
  k.convert = [](std::span<const std::uint8_t> image) {
    return write_v2_group(v2_group_from(read_exactly<v1::group>(image, v1::read_group)));
  };
  return k;
}

// Both programs' configurations share one version 1 layout and one conversion; `quorven` changes
// only the backup's name and the messages about it.
FileKind config_kind(bool quorven) {
  FileKind k;
  k.record_size = v1::kConfigSize;
  k.single_record = true;
  k.shortest_single = v1::kConfigSize;
  k.new_version = kV2Version;
  k.already = "This is already a version 2 configuration file";
  k.converting = "\nConverting configuration file to version 2";
  k.what = "version 1 configuration file";
  if (quorven) {
    k.backup_line = "\nSaving backup of version 1 as QUORVEN.V1C";
    k.backup_name = "QUORVEN.V1C";
    k.backup_taken = "\nBackup file already created - \nDelete or rename QUORVEN.V1C";
  } else {
    k.backup_line = "\nSaving backup of version 1 as VELLOMAR.V1C";
    k.backup_name = "VELLOMAR.V1C";
    k.backup_taken = "\nBackup file already created - \nDelete or rename VELLOMAR.V1C";
  }
  k.convert = [](std::span<const std::uint8_t> image) {
    return write_short_v2_config(v2_config_from(read_exactly<v1::Config>(image, v1::read_config)));
  };
  return k;
}

// Finds the database's name in configuration bytes already in version 2 form. read_v2_config
// accepts 3633 bytes and nothing else, so a 3528-byte file is copied into a zeroed buffer and
// gains 105 zero bytes; longer input is cut. The name fills bytes 281 to 360, well inside the
// short form. Version 1 bytes would not do here, as their name starts at 306.
std::string database_of_v2(const std::string& bytes) {
  std::vector<std::uint8_t> image(kV2ConfigSize, 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
  v2Config c;
  (void)read_v2_config(image, c);
  return c.database.str();
}

}  // namespace

v2Node addrcpy(const FixedText<36>& name, const v1::NetAddress& address) { return copy_address(name, address); }
v2Node addrcpy(const FixedText<35>& name, const v1::NetAddress& address) { return copy_address(name, address); }

// Copies by field name, since the two layouts order and size their fields differently. Each text
// field copied here is at least as wide in version 2 (Restr grows from 26 to 72 bytes), so none
// needs cutting. Mod[3] and Mod[4] have no version 1 source and keep their initial values, as do
// OtherFlag, deletion and space.
v2echo v2_echo_from(const v1::echo& from) {
  v2echo to;
  to.version = kV2Version;
  copy_text(to.areatag, from.areatag);
  copy_text(to.ShortDesc, from.ShortDesc);
  copy_text(to.Restr, from.Restr);
  to.RestFlag = from.RestFlag;
  to.ActiveStatus = from.ActiveStatus;
  to.creation = from.creation;
  to.update = from.update;
  to.nodes = from.nodes;
  to.traffic = from.traffic;
  to.TrafficPeriod = from.TrafficPeriod;
  copy_text(to.OrigNetw, from.OrigNetw);
  copy_text(to.group, from.group);
  copy_text(to.distribution, from.distribution);
  copy_text(to.gates, from.gates);
  copy_text(to.RuleFile, from.RuleFile);
  copy_text(to.key, from.key);
  copy_text(to.password, from.password);
  copy_text(to.LongDesc, from.LongDesc);
  to.Msgr = addrcpy(from.Msgr, from.MsgrAddr);
  to.Mod[0] = addrcpy(from.Mod, from.ModAddr);
  to.Mod[1] = addrcpy(from.CoMod, from.CoModAddr);
  to.Mod[2] = addrcpy(from.Mod3, from.Mod3Addr);
  return to;
}

// network goes from 21 bytes to 18 and ShortDesc from 73 to 72, hence the cuts at 17 and 71, one
// short of each new width. Contact[1] is left as created, because version 1 holds a single
// contact.
v2group v2_group_from(const v1::group& from) {
  v2group to;
  to.version = kV2Version;
  copy_text(to.abbr, from.abbr);
  copy_text(to.ann_areatag, from.ann_areatag);
  copy_text(to.listfile, from.listfile);
  copy_text(to.uplinkfile, from.uplinkfile);
  copy_text_cut(to.network, from.network, 17);
  to.zone = from.zone;
  copy_text_cut(to.ShortDesc, from.ShortDesc, 71);
  copy_text(to.Infofile, from.Infofile);
  copy_text(to.Adfile, from.Adfile);
  to.ActiveStatus = from.ActiveStatus;
  to.ListKeeper = addrcpy(from.GroupListKeeper, from.GroupKeeperAddr);
  to.Contact[0] = addrcpy(from.Contact, from.ContactAddr);
  return to;
}

// Assigns nothing behind SubmitFrom, which lets write_short_v2_config drop the tail without losing
// a converted value.
v2Config v2_config_from(const v1::Config& from) {
  v2Config to;
  to.version = kV2Version;
  to.ListKeeper = addrcpy(from.ListKeeper, from.KeeperAddr);
  to.OtherListKeeper = addrcpy(from.OtherListKeeper, from.OtherKeeperAddr);
  to.SubmitFrom = addrcpy(from.SubmitFrom, from.SubmitFromAddr);
  to.defbit = from.defbit;
  to.optionbit = from.optionbit;
  to.errorbit = from.errorbit;
  to.replybit = from.replybit;
  to.purgebit = from.purgebit;
  to.WarnPeriod = from.WarnPeriod;
  to.PurgePeriod = from.PurgePeriod;
  to.UpdatePeriod = from.UpdatePeriod;
  copy_text(to.mailpath, from.mailpath);
  copy_text(to.rcvdpath, from.rcvdpath);
  copy_text(to.secure, from.secure);
  copy_text(to.database, from.database);
  copy_text(to.logfile, from.logfile);
  copy_text(to.uplinkfile, from.uplinkfile);
  copy_text(to.upl_hatchcmd, from.upl_hatchcmd);
  copy_text(to.helpfile, from.helpfile);
  copy_text(to.editcmd, from.editcmd);
  copy_text(to.listfile, from.listfile);
  copy_text(to.list_archivecmd, from.list_archivecmd);
  copy_text(to.list_hatchcmd, from.list_hatchcmd);
  copy_text(to.ann_areatag, from.ann_areatag);
  copy_text(to.originline, from.originline);
  copy_text(to.filespath, from.filespath);
  copy_text(to.rulepath, from.rulepath);
  return to;
}

std::vector<std::uint8_t> write_short_v2_config(const v2Config& c) {
  std::vector<std::uint8_t> bytes = write_v2_config(c);
  bytes.resize(kV2ShortConfigSize);
  return bytes;
}

Outcome ver2_database(FileSystem& fs, ConverterOutput& out, const std::string& path) {
  return convert_file(fs, out, database_kind(), path);
}

Outcome ver2_groups(FileSystem& fs, ConverterOutput& out) {
  return convert_file(fs, out, groups_kind(), kGroupFileName);
}

Outcome ver2_config(FileSystem& fs, ConverterOutput& out) {
  return convert_config_and_database(fs, out, config_kind(false), kConfigName, database_of_v2, database_kind());
}

Outcome ver2_quorven(FileSystem& fs, ConverterOutput& out) {
  return convert_config_and_database(fs, out, config_kind(true), kQuorvenName, database_of_v2, database_kind());
}

// Only the first word counts, and case does not matter for GROUPS and QUORVEN. Both are tested
// before the word is taken as a path, so `groups` selects the group file even if a database has
// that name.
int run_plover(FileSystem& fs, ConverterOutput& out, const std::vector<std::string>& args) {
  Outcome outcome;
  if (args.empty()) {
    outcome = ver2_config(fs, out);
  } else if (equal_ignoring_case(args[0], "GROUPS")) {
    outcome = ver2_groups(fs, out);
  } else if (equal_ignoring_case(args[0], "QUORVEN")) {
    outcome = ver2_quorven(fs, out);
  } else {
    outcome = ver2_database(fs, out, args[0]);
  }
  out.write("\n");  // the shell's prompt starts on a line of its own
  return exit_code_for(outcome);
}

}  // namespace vellomar
