#include "netmail/mail_processing.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <vector>

#include "core/logs.h"
#include "core/updates.h"
#include "netmail/message_file.h"
#include "netmail/queries.h"
#include "netmail/rule_files.h"
#include "netmail/submission_processing.h"
#include "platform/format.h"
#include "platform/path.h"

namespace vellomar {
namespace {

constexpr char kMark = static_cast<char>(229);

std::string upper_copy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The decimal number a name begins with (0 for none), bounded so a long run of digits
// cannot overflow.
long leading_number(std::string_view name) {
  long value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') break;
    value = std::min(value * 10 + (c - '0'), 999999999L);
  }
  return value;
}

std::string plural(std::size_t n) { return n == 1 ? "" : "s"; }

// A rule file taken: the confirmation and the submission to the outside list keeper, as
// configured.
void confirm_and_pass_on_rules(MailRun& run) {
  Context& ctx = run.ctx;
  if (ctx.cfg.defbit & kDefSendReply) (void)reply_rules(run);
  if (ctx.cfg.defbit & kDefForward) ctx.follow_up->submit_rules(ctx);
}

enum class Outcome { kFinish, kLeave, kDatabaseFailed };

Outcome classify_and_handle(MailRun& run, std::string_view text) {
  Context& ctx = run.ctx;
  const CFG& cfg = ctx.cfg;
  MessageHeader& h = run.netmail.header;
  const std::string to_name = upper_copy(h.to_name.view());
  std::string subject = upper_copy(h.subject.view());
  if (contains(subject, "RE: ")) subject.erase(0, 4);
  if (contains(subject, "FWD: ")) subject.erase(0, std::min<std::size_t>(5, subject.size()));
  const bool at_this_node = h.dest_net == cfg.ListKeeper.net && h.dest_node == cfg.ListKeeper.node;

  if (wildcard_match("COOK*", to_name)) {
    if (!at_this_node) {
      ctx.screen.put("\tCookbook Query addressed to another node!");
      return Outcome::kLeave;
    }
    ctx.screen.print("\tCOOKBOOK QUERY! from %d/%d", h.orig_net, h.orig_node);
    log_activity(ctx, " COOKBOOK QUERY from %d/%d", h.orig_net, h.orig_node);
    // Answered or not, the query is finished: a query that cannot be answered now would
    // fail the same way at every run.
    const MessageHeader query = h;
    if (cookbook_reply(ctx, run.netmail, query, text) != 0) ++run.write_failures;  // said where it failed
    return Outcome::kFinish;
  }
  if (!wildcard_match("ECHO*", to_name)) return Outcome::kLeave;
  if (!at_this_node) {
    ctx.screen.put("\tEcholist message addressed to another node!");
    return Outcome::kLeave;
  }

  const std::string date = h.date_text.str();
  if (wildcard_match("ECHO*", subject) && contains(subject, "QUE")) {
    ctx.screen.print("\tVELLOMAR QUERY! from %d/%d", h.orig_net, h.orig_node);
    log_activity(ctx, " VELLOMAR QUERY from %d/%d", h.orig_net, h.orig_node);
    const MessageHeader query = h;
    if (query_reply(ctx, run.netmail, query, text) != 0) ++run.write_failures;  // said where it failed
    return Outcome::kFinish;
  }
  const bool is_mod = wildcard_match("MOD*", subject);
  if (is_mod && (contains(subject, "UPD") || contains(subject, "DEL"))) {
    const bool deletion = !contains(subject, "UPD");
    const char* what = deletion ? "DELETION" : "UPDATE";
    ctx.screen.print("\tMODERATOR %s! dated %s from %d:%d/%d", what, date.c_str(), h.orig_zone, h.orig_net, h.orig_node);
    log_activity(ctx, " MODERATOR %s dated %s from %d:%d/%d", what, date.c_str(), h.orig_zone, h.orig_net, h.orig_node);
    run.state.deletion = deletion;
    if (apply_submission(run, text) != 0) return Outcome::kDatabaseFailed;
    return Outcome::kFinish;
  }
  if (wildcard_match("*.RUL", subject)) {
    if (cfg.otherbit & kOtherIgnoreAttached) {
      ctx.screen.put("\tIgnoring attached rule file");
      log_activity(ctx, " Ignoring attached rule file");
      return Outcome::kLeave;
    }
    if (update_rules(run, text) == 0) confirm_and_pass_on_rules(run);
    return Outcome::kFinish;
  }
  if (is_mod && contains(subject, "RUL")) {
    ctx.screen.print("\tRULE FILE UPDATE! from %d/%d", h.orig_net, h.orig_node);
    log_activity(ctx, " RULE FILE UPDATE from %d/%d", h.orig_net, h.orig_node);
    if (cfg.otherbit & kOtherIgnoreModRul) {
      ctx.screen.put("\tIgnoring MOD RUL update message");
      log_activity(ctx, " Ignoring MOD RUL update message");
      return Outcome::kLeave;
    }
    if (read_modrul(run, text) == 0) confirm_and_pass_on_rules(run);
    return Outcome::kFinish;
  }
  return Outcome::kFinish;  // a subject of no known kind is consumed without an answer
}

}  // namespace

OrEnd<int> process_mail(Context& ctx, NetmailState& netmail, std::optional<std::string_view> folder) {
  const NODE& keeper = ctx.cfg.ListKeeper;
  ctx.screen.print("\n%c Operating as network address ... %d:%d/%d", kMark, keeper.zone, keeper.net, keeper.node);
  if (keeper.point != 0) ctx.screen.print(".%d", keeper.point);
  if (!keeper.domain.empty()) ctx.screen.print("@%s", keeper.domain.str().c_str());
  ctx.screen.print("\n%c ListKeeper is %s", kMark, keeper.name.str().c_str());

  const std::string area = folder ? std::string(*folder) + "\\" : ctx.cfg.mailpath.str();
  std::vector<DirEntry> names;
  if (!ctx.fs.find(area + "*.MSG", names).ok() || names.empty()) return 0;
  ctx.screen.print("\n%c %d message%s found in processing area %s", kMark, static_cast<int>(names.size()),
                   plural(names.size()).c_str(), area.c_str());
  std::stable_sort(names.begin(), names.end(), [](const DirEntry& a, const DirEntry& b) {
    return leading_number(a.name) < leading_number(b.name);
  });
  ctx.screen.print("\nNetwork Mail area contains %d message%s", static_cast<int>(names.size()),
                   plural(names.size()).c_str());

  // The list is taken before the first message is handled, so the replies written into the
  // same folder during the run are not met again.
  // The run is ctx.follow_up until it ends (MailRun): the announcements, notifications,
  // forwarded listings and rule submissions that follow a message are numbered from the
  // run's own counter and see the message's flags.
  MailRun run(ctx, netmail);
  for (const DirEntry& entry : names) {
    const std::string_view stem = std::string_view(entry.name).substr(0, entry.name.find('.'));
    if (leading_number(stem) == 0) continue;
    ctx.screen.print("\n%s", entry.name.c_str());
    const int handled = process_message(run, area + entry.name);
    // A follow-up action that ended the run (a group file of another version) has left the
    // message where it was, as a failed database write does.
    if (std::optional<FatalEnd> end = run.follow_ups.mail().take_end()) return std::move(*end);
    if (handled != 0) {
      const std::string why = "Cannot write " + ctx.db.write_error().message();
      const std::string text = "The database could not be written: " + area + entry.name + " stays in the folder";
      return FatalEnd(kDatabaseWriteExitCode)
          .to_error_output("\n" + why)
          .to_error_log(why)
          .to_error_output("\n" + text)
          .to_error_log(text);
    }
  }
  // Every message has had its turn; a reply, mark or copy that could not be written has been
  // said where it happened, and the run is no success.
  if (const int failures = run.failures(); failures != 0) {
    const std::string text = format_text("%d file%s of this mail run could not be written", failures,
                                         plural(static_cast<std::size_t>(failures)).c_str());
    return FatalEnd(kFileWriteFailedCode).to_error_output("\n" + text + "\n").to_error_log(text);
  }
  return 0;
}

int process_message(MailRun& run, const std::string& path) {
  Context& ctx = run.ctx;
  run.state.reset();
  std::unique_ptr<File> file;
  const Status opened = ctx.fs.open(path, OpenMode::kRead, file);
  if (!opened.ok()) {
    ctx.screen.print("\nCan't find %s", path.c_str());
    ctx.screen.print(" Can't open file %s", opened.message().c_str());
    log_activity(ctx, "Can't open file %s: %s", path.c_str(), opened.message().c_str());
    return 0;
  }
  std::vector<std::uint8_t> bytes;
  Status read_status;
  for (;;) {
    std::uint8_t block[4096];
    std::size_t got = 0;
    read_status = file->read(block, got);
    if (!read_status.ok() || got == 0) break;
    bytes.insert(bytes.end(), block, block + got);
  }
  file.reset();
  IncomingMessage message;
  if (!read_status.ok() || !read_incoming_message(bytes, message)) {
    const std::string reason = read_status.ok() ? "shorter than a message header" : read_status.message();
    ctx.screen.print("\nCan't read %s", path.c_str());
    ctx.screen.print(" Can't read file %s", reason.c_str());
    log_activity(ctx, "Can't read file %s: %s", path.c_str(), reason.c_str());
    return 0;
  }
  MessageHeader& h = run.netmail.header;
  h = message.header;
  // The control lines the handlers read put the sender's real zone and points in.
  h.orig_zone = ctx.cfg.ListKeeper.zone;
  h.orig_point = 0;
  h.dest_point = 0;

  switch (classify_and_handle(run, message.text)) {
    case Outcome::kLeave: return 0;
    case Outcome::kDatabaseFailed: return 1;
    case Outcome::kFinish: break;
  }
  mark_received(run, path);
  if (ctx.cfg.defbit & kDefKeepNetmail) save_message(run, path);
  const Status removed = ctx.fs.remove(path);
  if (!removed.ok()) {
    // Left behind, it would be handled and answered again by the next run.
    ctx.screen.print("\nCan't delete %s", path.c_str());
    log_activity(ctx, "Can't delete %s: %s", path.c_str(), removed.message().c_str());
    ++run.write_failures;
  }
  return 0;
}

void mark_received(MailRun& run, const std::string& path) {
  Context& ctx = run.ctx;
  std::unique_ptr<File> file;
  if (!ctx.fs.open(path, OpenMode::kReadWrite, file).ok()) {
    ctx.screen.print("\nCan't find %s", path.c_str());
    return;
  }
  // The mark keeps the message's date and time: the saved copy takes them as the arrival's.
  FileTime arrived;
  const bool dated = ctx.fs.get_file_time(path, arrived).ok();
  std::vector<std::uint8_t> image(kMessageHeaderSize);
  std::size_t got = 0;
  if (!file->read(image, got).ok() || got != kMessageHeaderSize) return;
  MessageHeader& h = run.netmail.header;
  if (!read_message_header(image, h)) return;
  h.attribute = static_cast<std::uint16_t>(h.attribute | kAttrReceived);
  Status marked = file->seek(0);
  if (marked.ok()) marked = file->write(write_message_header(h));
  if (marked.ok()) marked = file->flush();
  file.reset();
  if (!marked.ok()) {
    // The message goes all the same; its saved copy then lacks the Received bit.
    ctx.screen.print("\nCan't write %s", path.c_str());
    log_activity(ctx, "Can't write %s: %s", path.c_str(), marked.message().c_str());
    ++run.write_failures;
    return;
  }
  if (dated) (void)ctx.fs.set_file_time(path, arrived);
}

void save_message(MailRun& run, const std::string& path) {
  Context& ctx = run.ctx;
  const std::optional<std::string> copy = next_msgname(ctx.fs, ctx.cfg, ctx.screen, run.netmail, ctx.cfg.rcvdpath.view());
  if (!copy) return;
  std::string bytes;
  if (!ctx.fs.read_file(path, bytes).ok()) return;
  const std::string disk_name = stored_message_name(*copy);
  // A copy the keeper asked for that cannot be made is said, never passed over in silence.
  auto not_saved = [&](const Status& why) {
    ctx.screen.print("\n  Can't save message as %s", copy->c_str());
    log_activity(ctx, "Can't save message as %s: %s", copy->c_str(), why.message().c_str());
    ++run.write_failures;
  };
  std::unique_ptr<File> out;
  const Status created = ctx.fs.open(disk_name, OpenMode::kCreate, out);
  if (!created.ok()) {
    not_saved(created);
    return;
  }
  const std::string name(file_name_part(*copy));
  ctx.screen.print("\n  Saving message as %s", name.c_str());
  log_activity(ctx, "Saving message as %s", name.c_str());
  if (run.state.error_log) log_error(ctx, "Saving message as %s", name.c_str());
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  Status written = out->write(data);
  if (written.ok()) written = out->flush();
  out.reset();
  if (!written.ok()) {
    (void)ctx.fs.remove(disk_name);  // a copy cut short is no copy
    not_saved(written);
    return;
  }
  FileTime when;
  if (ctx.fs.get_file_time(path, when).ok()) (void)ctx.fs.set_file_time(disk_name, when);
}

}  // namespace vellomar
