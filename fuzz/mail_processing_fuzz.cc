// A whole MSGS run over one message from outside: classification, the form, the password
// check, the database change and the replies. The first input byte picks the subject and
// the configuration switches; the rest is the message text after a fixed header. Promises:
// the run ends normally, the stored echo's password never reaches a log or a reply, and a
// message that is not an update or deletion for this node changes no record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/database.h"
#include "core/logs.h"
#include "fuzz/fuzz_support.h"
#include "netmail/mail_processing.h"
#include "core/message_header.h"

namespace vellomar {
namespace {

// The leak checks at the end search logs and replies for this exact text, so it has to be a string
// the program would not write by itself.
constexpr std::string_view kStoredPassword = "Zq7StoredPw";
// The order matters: the low three bits of the pick byte index this table, and the final check
// lets only entries 0 to 2 change the record. The eight entries cover every value of the mask
// 0x07.
constexpr const char* kSubjects[] = {"Moderator Update", "Moderator Deletion", "Re: MOD UPD", "Hello",
                                     "FOO.RUL", "Echolist query", "MOD RUL", "Fwd: Re: Moderator Update"};

std::string stored_database() {
  ECHO e{};
  e.version = kRecordVersion;
  e.areatag.assign("FOO");
  e.ShortDesc.assign("Stored");
  e.password.assign(kStoredPassword);
  e.Msgr.name.assign("Ann Moderator");
  e.Msgr.zone = 2;
  e.Msgr.net = 250;
  e.Msgr.node = 100;
  e.Mod[0] = e.Msgr;
  const std::vector<std::uint8_t> image = write_echo_record(e);
  return std::string(image.begin(), image.end());
}

// Bit 0x80 addresses the message to Sysop, bit 0x40 to node 1, and the low three bits choose the
// subject. A pick of 0x41 gives a "Moderator Deletion" to Echolist at node 1, which is not the
// keeper's node 999.
std::string message_file(std::uint8_t pick, std::string_view text) {
  MessageHeader h;
  h.from_name.assign("Fuzz Sender");
  h.to_name.assign((pick & 0x80) ? "Sysop" : "Echolist");
  h.subject.assign(kSubjects[pick & 0x07]);
  h.date_text.assign("21 Dec 26  09:15:00");
  h.orig_net = 250;
  h.orig_node = 7;
  h.dest_net = 8101;
  h.dest_node = (pick & 0x40) ? 1 : 999;
  const std::vector<std::uint8_t> head = write_message_header(h);
  return std::string(head.begin(), head.end()).append(text);
}

}  // namespace
}  // namespace vellomar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  if (size < 1) return 0;
  testing::TestContext& t = fuzzing::fresh_context();
  Context& ctx = *t.ctx;
  const std::uint8_t pick = data[0];
  const std::string_view text = fuzzing::as_text(data + 1, size - 1);
  ctx.cfg.ListKeeper.name.assign("Echo Keeper");
  ctx.cfg.ListKeeper.zone = 8;
  ctx.cfg.ListKeeper.net = 8101;
  ctx.cfg.ListKeeper.node = 999;
  ctx.cfg.mailpath.assign("MAIL\\");
  ctx.cfg.rcvdpath.assign("RCVD\\");
  ctx.cfg.logfile.assign("VELLOMAR.LOG");
  ctx.cfg.defbit = static_cast<std::uint8_t>(kDefSendReply | kDefKeepNetmail | ((pick & 0x08) ? kDefRequirePasswords : 0));
  ctx.cfg.otherbit = (pick & 0x10) ? kOtherNotifyAll : 0;

  // The test folder outlives each input, and fresh_context resets only what is in memory. Replies
  // left by an earlier input would otherwise be processed or searched as if this one had made
  // them.
  for (const char* folder : {"MAIL", "RCVD"}) {
    std::vector<DirEntry> old;
    (void)ctx.fs.make_directory(folder);
    (void)ctx.fs.find(std::string(folder) + "\\*.*", old);
    for (const DirEntry& e : old) (void)ctx.fs.remove(std::string(folder) + "\\" + e.name);
  }
  // The logs may still be open from the previous input, so they are closed before their files are
  // removed. An earlier message that itself held the password could otherwise leave it in a log
  // and fail this input's check.
  ctx.logs.activity.close();
  ctx.logs.error.close();
  (void)ctx.fs.remove("VELLOMAR.LOG");
  (void)ctx.fs.remove("ERROR.LOG");
  (void)open_activity_log(ctx);
  (void)open_error_log(ctx);
  // Kept after it is written out, as the final check compares the file with it byte for byte.
  const std::string database = stored_database();
  t.write("VELLOMAR.DAT", database);
  fuzzing::require(open_database(ctx, "VELLOMAR.DAT") == 0, "the database opens");
  fuzzing::require(build_tag_index(ctx) == 0, "the index builds");
  t.write("MAIL/1.MSG", message_file(pick, text));

  NetmailState netmail;
  (void)highmail(ctx.fs, ctx.cfg, ctx.screen, netmail);
  (void)highrcvd(ctx.fs, ctx.cfg, ctx.screen, netmail);
  OrEnd<int> ran = process_mail(ctx, netmail, std::nullopt);
  fuzzing::require(!ran.ended(), "a writable database never ends the run");

  // A message that already contains the password may be quoted in a log or reply, so finding it
  // there would prove nothing.
  if (text.find(kStoredPassword) == std::string_view::npos) {
    fuzzing::require(t.read("VELLOMAR.LOG").find(kStoredPassword) == std::string::npos, "no password in the log");
    fuzzing::require(t.read("ERROR.LOG").find(kStoredPassword) == std::string::npos, "no password in the error log");
    // The folder may still hold the incoming message, which is harmless here because its text was
    // just found free of the password.
    std::vector<DirEntry> replies;
    (void)ctx.fs.find("MAIL\\*.*", replies);
    for (const DirEntry& e : replies) {
      fuzzing::require(t.read("MAIL/" + e.name).find(kStoredPassword) == std::string::npos, "no password in a reply");
    }
  }
  const bool for_us = !(pick & 0xC0);
  const int kind = pick & 0x07;
  const bool applies = for_us && (kind == 0 || kind == 1 || kind == 2);
  // Checked in one direction only, since an update or deletion addressed to the keeper may still
  // be turned down. With pick 0x42 the subject is "Re: MOD UPD" but the node is 1, so the database
  // must stay identical.
  if (!applies) fuzzing::require(t.read("VELLOMAR.DAT") == database, "only an update or deletion changes a record");
  return 0;
}
