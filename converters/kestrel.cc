/*
 * Turns version 2 databases, group files and configurations into version 3. The first command line
 * word picks a ver3_ function, which pairs a FileKind with convert_file or, for a configuration,
 * with convert_config_and_database. The frame does the version check, the backup and the
 * replacement, and calls the kind's convert function on one old record image at a time. That
 * function decodes the image into a version 2 structure, maps it field by field and encodes the
 * result. A configuration run goes on to the database that the newly written configuration names.
 */
#include "converters/kestrel.h"

#include <algorithm>

#include "converters/field_copy.h"
#include "platform/path.h"

namespace vellomar {
namespace {

constexpr const char* kConfigName = "VELLOMAR.CFG";
constexpr const char* kGroupFileName = "VELLOMAR.GRP";
constexpr const char* kQuorvenName = "QUORVEN.CFG";

// Passes the year alone through normalize_year; day and month stay as they are in the copy.
date normalized(date d) {
  d.da_year = static_cast<std::int16_t>(normalize_year(d.da_year));
  return d;
}

template <typename Record, typename Read>
Record read_exactly(std::span<const std::uint8_t> image, Read read) {
  // The image has the full record size even for a short configuration: convert_file pads that with
  // zeros first, and leaves out an incomplete record at the end of a database or group file.
  Record record{};
  (void)read(image, record);  // the frame hands over whole records only
  return record;
}

// The frame compares the version with the first byte of the file, so the first record speaks for
// the whole database. Later records are converted without a check of their own, and v3_echo_from
// stamps the new version on each.
FileKind database_kind() {
  FileKind k;
  k.record_size = kV2EchoSize;
  k.new_version = kRecordVersion;
  k.old_version = kV2Version;
  k.already = "\nThis is already a version 3 database";
  k.not_old = "\nThis isn't a version 2 database";
  k.converting = "\nConverting database %s to version 3";
  k.backup_line = "\nSaving backup of version 2 as VELLOMAR.V2D";
  // A fixed name, not derived from the database's path: a second database converted from the same
  // directory ends with kBackupTaken until the first backup is renamed or deleted.
  k.backup_name = "VELLOMAR.V2D";
  k.backup_taken = "\nBackup file already created - \nDelete or rename VELLOMAR.V2D";
  k.what = "version 2 database";
  k.convert = [](std::span<const std::uint8_t> image) {
    return write_echo_record(v3_echo_from(read_exactly<v2echo>(image, read_v2_echo)));
  };
  return k;
}

FileKind groups_kind() {
  FileKind k;
  k.record_size = kV2GroupSize;
  k.new_version = kRecordVersion;
  k.old_version = kV2Version;
  k.already = "\nThis is already a version 3 group database";
  k.not_old = "\nThis isn't a version 2 group database";
  k.converting = "\nConverting group database to version 3";
  k.backup_line = "\nSaving backup of version 2 as VELLOMAR.V2G";
  k.backup_name = "VELLOMAR.V2G";
  k.backup_taken = "\nBackup file already created - \nDelete or rename VELLOMAR.V2G";
  k.what = "version 2 group database";
  k.convert = [](std::span<const std::uint8_t> image) {
    return write_group_record(v3_group_from(read_exactly<v2group>(image, read_v2_group)));
  };
  return k;
}

FileKind config_kind(bool quorven) {
  FileKind k;
  k.record_size = kV2ConfigSize;
  k.single_record = true;
  // What the version 1 to 2 converter wrote is shorter than the record and is taken too.
  k.shortest_single = kV2ShortConfigSize;
  k.new_version = kRecordVersion;
  k.old_version = kV2Version;
  k.converting = "\nConverting configuration file to version 3";
  k.what = "version 2 configuration file";
  if (quorven) {
    k.already = "\nThis is already a version 3 quorven configuration file";
    k.not_old = "\nThis isn't a version 2 quorven configuration file";
    k.backup_line = "\nSaving backup of version 2 as QUORVEN.V2C";
    k.backup_name = "QUORVEN.V2C";
    k.backup_taken = "\nBackup file already created - \nDelete or rename QUORVEN.V2C";
  } else {
    k.already = "\nThis is already a version 3 configuration file";
    k.not_old = "\nThis isn't a version 2 configuration file";
    k.backup_line = "\nSaving backup of version 2 as VELLOMAR.V2C";
    k.backup_name = "VELLOMAR.V2C";
    k.backup_taken = "\nBackup file already created - \nDelete or rename VELLOMAR.V2C";
  }
  // The flag is captured by value because the function is called after config_kind has returned; a
  // reference to the parameter would dangle by then.
  k.convert = [quorven](std::span<const std::uint8_t> image) {
    return write_v3_config(v3_config_from(read_exactly<v2Config>(image, read_v2_config), quorven));
  };
  return k;
}

// The database field of a converted configuration file (4501 bytes, or any length).
std::string database_of_v3(const std::string& bytes) {
  // Shorter files are filled up with zeros and longer ones cut, so the reader gets kConfigSize
  // bytes either way. An empty name as the result ends the run after the configuration, which
  // still counts as converted.
  std::vector<std::uint8_t> image(kConfigSize, 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
  CFG c;
  (void)read_config_record(image, c);
  return c.database.str();
}

}  // namespace

NODE nodecopy(const v2Node& from) {
  NODE to;
  to.zone = from.zone;
  to.net = from.net;
  to.node = from.node;
  to.point = from.point;
  copy_text_cut(to.domain, from.domain, 23);
  // The name is cut to 35 characters, but the email below is taken from the uncut old name. An
  // address of 40 characters thus loses its last 5 in the name field without passing that loss on
  // to the email.
  copy_text_cut(to.name, from.name, 35);
  // Version 2 had no email field; an Internet address was kept in the name.
  if (from.name.view().find('@') != std::string_view::npos) to.email.assign_clean(from.name.view());
  return to;
}

ECHO v3_echo_from(const v2echo& from) {
  ECHO to;
  to.version = kRecordVersion;
  copy_text(to.areatag, from.areatag);
  copy_text(to.ShortDesc, from.ShortDesc);
  copy_text(to.Restr, from.Restr);
  to.Msgr = nodecopy(from.Msgr);
  for (std::size_t i = 0; i < 3; ++i) to.Mod[i] = nodecopy(from.Mod[i]);
  to.RestFlag = from.RestFlag;
  to.ActiveStatus = from.ActiveStatus;
  to.creation = normalized(from.creation);
  to.update = normalized(from.update);
  to.deletion = normalized(from.deletion);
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
  // Trimming comes after copying because a cut can itself leave a blank at the end. "ABC  "
  // becomes "ABC" with zeros behind it, and a field of nothing but blanks becomes empty. The other
  // texts keep their trailing blanks.
  drop_trailing_blanks(to.areatag);
  drop_trailing_blanks(to.ShortDesc);
  drop_trailing_blanks(to.Msgr.name);
  for (std::size_t i = 0; i < 3; ++i) drop_trailing_blanks(to.Mod[i].name);
  return to;
}

GROUP v3_group_from(const v2group& from) {
  GROUP to;
  to.version = kRecordVersion;
  copy_text(to.network, from.network);
  to.zone = from.zone;
  copy_text(to.ShortDesc, from.ShortDesc);
  copy_text(to.Infofile, from.Infofile);
  copy_text(to.Adfile, from.Adfile);
  to.ActiveStatus = from.ActiveStatus;
  copy_text(to.abbr, from.abbr);
  copy_text(to.ann_areatag, from.ann_areatag);
  copy_text(to.listfile, from.listfile);
  copy_text(to.uplinkfile, from.uplinkfile);
  to.ListKeeper = nodecopy(from.ListKeeper);
  // Just the first contact is filled in here; and unlike v3_echo_from, this conversion trims no
  // blanks.
  to.Contact[0] = nodecopy(from.Contact[0]);
  return to;
}

CFG v3_config_from(const v2Config& from, bool quorven) {
  CFG to;
  to.version = kRecordVersion;
  to.ListKeeper = nodecopy(from.ListKeeper);
  to.OtherListKeeper = nodecopy(from.OtherListKeeper);
  to.SubmitFrom = nodecopy(from.SubmitFrom);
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
  // This copy also steers the run: database_of_v3 reads it back from the written file to find the
  // database to convert next.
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
  if (!quorven) {  // the moderator program has no use for these
    to.ruletype = from.ruletype;
    to.otherbit = from.otherbit;
    to.mailertype = from.mailertype;
    to.ann_HMB = from.ann_HMB;
    copy_text(to.AnnounceFrom, from.AnnounceFrom);
    copy_text(to.deletefile, from.deletefile);
  }
  return to;
}

std::vector<std::uint8_t> write_v3_config(const CFG& c) {
  std::vector<std::uint8_t> bytes = write_config_record(c);
  // Cuts the encoded record or extends it with zeros to the length the converter writes;
  // database_of_v3 copes with a length other than kConfigSize.
  bytes.resize(kConverterConfigSize);
  return bytes;
}

Outcome ver3_database(FileSystem& fs, ConverterOutput& out, const std::string& path) {
  return convert_file(fs, out, database_kind(), path);
}

Outcome ver3_groups(FileSystem& fs, ConverterOutput& out) {
  return convert_file(fs, out, groups_kind(), kGroupFileName);
}

// The database is reached only if the configuration was converted in this same run. With a
// configuration already at version 3 the run stops there, and the database has to be named on the
// command line.
Outcome ver3_config(FileSystem& fs, ConverterOutput& out) {
  return convert_config_and_database(fs, out, config_kind(false), kConfigName, database_of_v3, database_kind());
}

// Shares the database kind, and so its backup name, with ver3_config. If both configurations name
// the same database, the second run finds it already at version 3 and keeps its own converted
// configuration. If they name different ones, the taken backup name makes the second run put its
// configuration back.
Outcome ver3_quorven(FileSystem& fs, ConverterOutput& out) {
  return convert_config_and_database(fs, out, config_kind(true), kQuorvenName, database_of_v3, database_kind());
}

// Anything but the two keywords is taken as a database path, so a database file called "groups"
// needs a path such as "./groups". Arguments after the first are not looked at.
int run_kestrel(FileSystem& fs, ConverterOutput& out, const std::vector<std::string>& args) {
  Outcome outcome;
  if (args.empty()) {
    outcome = ver3_config(fs, out);
  } else if (equal_ignoring_case(args[0], "GROUPS")) {
    outcome = ver3_groups(fs, out);
  } else if (equal_ignoring_case(args[0], "QUORVEN")) {
    outcome = ver3_quorven(fs, out);
  } else {
    outcome = ver3_database(fs, out, args[0]);
  }
  out.write("\n");  // the shell's prompt starts on a line of its own
  // For a configuration run that reached the database, this is the database's outcome: a missing
  // database gives 1 although the configuration stays converted, and a taken backup name gives 0.
  return exit_code_for(outcome);
}

}  // namespace vellomar
