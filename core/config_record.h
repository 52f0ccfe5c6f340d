#pragma once
// The configuration record "VELLOMAR.CFG", 4567 bytes, little-endian, no padding.
//
//    0    1 version            1001   80 list_hatchcmd
//    1  148 ListKeeper         1081   36 ann_areatag
//  149    1 defbit             1117    2 ann_HMB
//  150    1 optionbit          1119   65 originline
//  151    1 errorbit           1184   66 filespath
//  152    1 replybit           1250   66 rulepath
//  153    1 purgebit           1316  148 OtherListKeeper
//  154    2 WarnPeriod         1464  148 SubmitFrom
//  156    2 PurgePeriod        1612   35 AnnounceFrom
//  158    2 UpdatePeriod       1647   35 process_name
//  160    1 ruletype           1682   35 modupd_str
//  161    1 otherbit           1717   35 query_str
//  162    1 mailertype         1752   35 cook_str
//  163   66 mailpath           1787   80 deletefile
//  229   66 rcvdpath           1867    2 MaxWarnings
//  295   66 secure             1869    1 wings
//  361   80 database           1870 2481 defaults (an ECHO, not interpreted)
//  441   80 logfile            4351    2 coloring
//  521   80 uplinkfile         4353  148 InternetGateway
//  601   80 upl_hatchcmd       4501   66 cookpath
//  681   80 helpfile
//  761   80 editcmd
//  841   80 listfile
//  921   80 list_archivecmd
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/echo_record.h"

namespace vellomar {

inline constexpr std::size_t kConfigSize = 4567;
inline constexpr std::size_t kConverterConfigSize = 4501;  // what the v2 to v3 converter writes
inline constexpr std::size_t kGroupSize = 2099;
inline constexpr const char* kConfigFileName = "VELLOMAR.CFG";

// defbit
inline constexpr std::uint8_t kDefNewActive = 0x01, kDefSendReply = 0x02, kDefAnnounceNew = 0x04,
                              kDefAnnounceUpdates = 0x08, kDefAnnounceDeletions = 0x10,
                              kDefKeepNetmail = 0x20, kDefForward = 0x40, kDefRequirePasswords = 0x80;
// otherbit
inline constexpr std::uint8_t kOtherTouchRules = 0x01, kOtherHtmlHrefs = 0x02,
                              kOtherIgnoreModRul = 0x04, kOtherIgnoreAttached = 0x08,
                              kOtherNotifyAll = 0x10;
// replybit
inline constexpr std::uint8_t kReplyPrivate = 0x01, kReplyCrash = 0x02, kReplyKillSent = 0x04,
                              kReplyHold = 0x08;

struct CFG {
  std::uint8_t version = 0;
  NODE ListKeeper;
  std::uint8_t defbit = 0, optionbit = 0, errorbit = 0, replybit = 0, purgebit = 0;
  std::uint16_t WarnPeriod = 0, PurgePeriod = 0, UpdatePeriod = 0;
  // ruletype: how rule files go to the outside list keeper, 1 as a file attach, 2 as the text
  // of a MOD RUL message. The editor's "Submit ruletext:" question (2 yes, 1 no) reads it as
  // "texts with forwarded listings or not"; the rule submission's meaning is the one that holds.
  std::uint8_t ruletype = 0, otherbit = 0, mailertype = 0;
  FixedText<66> mailpath, rcvdpath, secure;
  FixedText<80> database, logfile, uplinkfile, upl_hatchcmd, helpfile, editcmd, listfile,
      list_archivecmd, list_hatchcmd;
  FixedText<36> ann_areatag;
  std::uint16_t ann_HMB = 0;
  FixedText<65> originline;
  FixedText<66> filespath, rulepath;
  NODE OtherListKeeper, SubmitFrom;
  FixedText<35> AnnounceFrom, process_name, modupd_str, query_str, cook_str;
  FixedText<80> deletefile;
  std::uint16_t MaxWarnings = 0;
  std::uint8_t wings = 0;
  std::array<std::uint8_t, kEchoSize> defaults{};
  std::array<std::uint8_t, 2> coloring{};
  NODE InternetGateway;
  FixedText<66> cookpath;

  void clear() { *this = CFG{}; }
  bool operator==(const CFG&) const = default;
};

template <typename Io, typename Cfg>
constexpr void config_fields(Io& io, Cfg& c) {
  io.u8(c.version);
  node_fields(io, c.ListKeeper);
  io.u8(c.defbit);
  io.u8(c.optionbit);
  io.u8(c.errorbit);
  io.u8(c.replybit);
  io.u8(c.purgebit);
  io.u16(c.WarnPeriod);
  io.u16(c.PurgePeriod);
  io.u16(c.UpdatePeriod);
  io.u8(c.ruletype);
  io.u8(c.otherbit);
  io.u8(c.mailertype);
  io.text(c.mailpath);
  io.text(c.rcvdpath);
  io.text(c.secure);
  io.text(c.database);
  io.text(c.logfile);
  io.text(c.uplinkfile);
  io.text(c.upl_hatchcmd);
  io.text(c.helpfile);
  io.text(c.editcmd);
  io.text(c.listfile);
  io.text(c.list_archivecmd);
  io.text(c.list_hatchcmd);
  io.text(c.ann_areatag);
  io.u16(c.ann_HMB);
  io.text(c.originline);
  io.text(c.filespath);
  io.text(c.rulepath);
  node_fields(io, c.OtherListKeeper);
  node_fields(io, c.SubmitFrom);
  io.text(c.AnnounceFrom);
  io.text(c.process_name);
  io.text(c.modupd_str);
  io.text(c.query_str);
  io.text(c.cook_str);
  io.text(c.deletefile);
  io.u16(c.MaxWarnings);
  io.u8(c.wings);
  io.bytes(c.defaults);
  io.bytes(c.coloring);
  node_fields(io, c.InternetGateway);
  io.text(c.cookpath);
}

// The group record "VELLOMAR.GRP", 2099 bytes, little-endian, no padding.
//
//    0    1 version          1771    1 ActiveStatus
//    1   18 network          1772    4 creation
//   19    2 zone  int16      1776    4 update
//   21   72 ShortDesc        1780   36 OrigNetw
//   93 1024 LongDesc         1816    6 abbr
// 1117   13 Infofile         1822   72 distribution
// 1130   13 Adfile           1894    4 nodes  int32
// 1143  296 Contact[2]       1898   36 ann_areatag
// 1439  148 ListKeeper       1934   80 listfile
// 1587  148 Empty            2014   80 uplinkfile
// 1735   36 password         2094    5 wings
struct GROUP {
  std::uint8_t version = 0;
  FixedText<18> network;
  std::int16_t zone = 0;
  FixedText<72> ShortDesc;
  FixedText<1024> LongDesc;
  FixedText<13> Infofile, Adfile;
  std::array<NODE, 2> Contact{};
  NODE ListKeeper, Empty;
  FixedText<36> password;
  std::int8_t ActiveStatus = 0;
  date creation, update;
  FixedText<36> OrigNetw;
  FixedText<6> abbr;
  FixedText<72> distribution;
  std::int32_t nodes = 0;
  FixedText<36> ann_areatag;
  FixedText<80> listfile, uplinkfile;
  std::array<std::uint8_t, 5> wings{};

  void clear() { *this = GROUP{}; }
  bool operator==(const GROUP&) const = default;
};

template <typename Io, typename Group>
constexpr void group_fields(Io& io, Group& g) {
  io.u8(g.version);
  io.text(g.network);
  io.i16(g.zone);
  io.text(g.ShortDesc);
  io.text(g.LongDesc);
  io.text(g.Infofile);
  io.text(g.Adfile);
  for (auto& c : g.Contact) node_fields(io, c);
  node_fields(io, g.ListKeeper);
  node_fields(io, g.Empty);
  io.text(g.password);
  io.i8(g.ActiveStatus);
  date_fields(io, g.creation);
  date_fields(io, g.update);
  io.text(g.OrigNetw);
  io.text(g.abbr);
  io.text(g.distribution);
  io.i32(g.nodes);
  io.text(g.ann_areatag);
  io.text(g.listfile);
  io.text(g.uplinkfile);
  io.bytes(g.wings);
}

bool read_config_record(std::span<const std::uint8_t> image, CFG& c);  // exactly 4567 bytes
std::vector<std::uint8_t> write_config_record(const CFG& c);
bool read_group_record(std::span<const std::uint8_t> image, GROUP& g);  // exactly 2099 bytes
std::vector<std::uint8_t> write_group_record(const GROUP& g);

}  // namespace vellomar
