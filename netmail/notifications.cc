#include "netmail/notifications.h"

#include <array>
#include <cstdlib>

#include "console/prompts.h"
#include "core/context.h"
#include "core/database.h"
#include "core/history.h"
#include "core/logs.h"
#include "core/updates.h"
#include "platform/format.h"
#include "platform/path.h"
#include "publish/entry_formats.h"

namespace vellomar {
namespace {

constexpr const char* kNotificationSubject = "Echolist notification";
constexpr const char* kWarningSubject = "Echolist warning";

// A notification that could not be written: the log has the reason, and the writer state
// counts it so a mail run that sent it does not end as a success.
void count_not_written(Context& ctx, NetmailState& netmail, const std::string& path, const Status& why) {
  log_activity(ctx, "Can't write %s: %s", path.c_str(), why.ok() ? "not written" : why.message().c_str());
  ++netmail.write_failures;
}

// The create step of a message whose name is `path`: 0 with `opened` set, 3 when the file
// could not be created (reported with the system's words when `report`), 1 when it could
// not be opened again for the body ("Can't write" has been shown).
int create_message(Context& ctx, NetmailState& netmail, const std::string& path, const NODE& to, bool report,
                   OpenedMessage& opened) {
  opened = open_message(ctx.fs, ctx.screen, path, [&](File& file) {
    return write_msghead(ctx.clock, ctx.cfg, netmail.header, ctx.cfg.ListKeeper.name.view(), ctx.cfg.ListKeeper,
                         to, file);
  });
  if (opened.result == MessageOpen::kNotCreated) {
    if (report) {
      // Asked again only to name the system's reason; nothing is left behind either way.
      const std::string disk_name = stored_message_name(path);
      std::unique_ptr<File> probe;
      const Status why = ctx.fs.open(disk_name, OpenMode::kCreate, probe);
      probe.reset();
      if (why.ok()) (void)ctx.fs.remove(disk_name);
      ctx.screen.print("\nCan't open %s for writing: %s", path.c_str(),
                       why.ok() ? "the header could not be written" : why.message().c_str());
    } else {
      ctx.screen.print("\nCan't write %s", path.c_str());
    }
    count_not_written(ctx, netmail, path, opened.why);
    return 3;
  }
  if (opened.result == MessageOpen::kOk) return 0;
  count_not_written(ctx, netmail, path, opened.why);  // open_message has said "Can't write"
  return 1;
}

// Steps 5 to 8 of a notification: the header to `to`, the lines, the body.
int write_notification(Context& ctx, NetmailState& netmail, const std::string& path, std::string_view subject,
                       const NODE& to, bool report) {
  OpenedMessage opened;
  const int created = create_message(ctx, netmail, path, to, report, opened);
  if (created != 0) return created;
  const MessageHeader& h = netmail.header;
  const std::string what(subject), file(file_name_part(path)), to_name = h.to_name.str();
  ctx.screen.print("\n  Sending %s %s to %s at %d:%d/%d", what.c_str(), file.c_str(), to_name.c_str(), h.dest_zone,
                   h.dest_net, h.dest_node);
  log_activity(ctx, "Sending %s %s to %s at %d:%d/%d", what.c_str(), file.c_str(), to_name.c_str(), h.dest_zone,
               h.dest_net, h.dest_node);
  TextFileStream& body = *opened.body;
  body.write(netmail.frame_header);
  (void)long_entry(ctx, body);
  body.write("\n");
  body.write(netmail.frame_footer);
  if (const Status ended = end_msg(std::move(opened.body)); !ended.ok()) {
    ctx.screen.print("\nCan't write %s", path.c_str());
    count_not_written(ctx, netmail, path, ended);
    return 1;
  }
  return 0;
}

void set_subject(Context& ctx, NetmailState& netmail, std::string_view subject) {
  netmail.header.subject.assign_clean(subject.substr(0, 71));
  set_msgattr(ctx.cfg, netmail.header);
}

// One message to `to` for notify_moderators: a naming or create failure is only a result.
int notify_one(Context& ctx, NetmailState& netmail, std::string_view subject, const NODE& to) {
  const std::optional<std::string> path = next_msgname(ctx.fs, ctx.cfg, ctx.screen, netmail, ctx.cfg.mailpath.view());
  if (!path) return 1;
  return write_notification(ctx, netmail, *path, subject, to, false);
}

void announce_line(Context& ctx, const char* format, std::string_view word) {
  const std::string w(word);
  ctx.screen.put("\n");
  ctx.screen.print(format, w.c_str());
  log_activity(ctx, format, w.c_str());
}

// NOTIFY's console and log line for the selector, then the frame texts of the run.
void start_notify_run(Context& ctx, NetmailState& netmail, std::string_view selector) {
  const std::string s(selector);
  ctx.screen.print("\n  Sending notification to the moderator of echo %s", s.c_str());
  log_activity(ctx, "Sending notification to the moderator of echo %s", s.c_str());
  load_hdrftr(ctx.fs, netmail, "NOTIFY");
}

}  // namespace

bool reachable(const NODE& n) { return !n.name.empty() && (n.net != 0 || !n.email.empty()); }

bool same_person(const NODE& a, const NODE& b) {
  return equal_ignoring_case(a.name.view(), b.name.view()) && equal_ignoring_case(a.email.view(), b.email.view()) &&
         a.net == b.net && a.node == b.node;
}

int notify_moderator(Context& ctx, NetmailState& netmail, std::string_view subject) {
  const std::optional<std::string> path = next_msgname(ctx.fs, ctx.cfg, ctx.screen, netmail, ctx.cfg.mailpath.view());
  if (!path) {
    ctx.screen.print("\nCan't get message number");
    return 1;
  }
  set_subject(ctx, netmail, subject);
  const ECHO& e = ctx.current_echo;
  // Nobody to write to: no file is made at all and the number goes back for the next one.
  const NODE* to = reachable(e.Mod[0]) ? &e.Mod[0] : reachable(e.Msgr) ? &e.Msgr : nullptr;
  if (to == nullptr) {
    const std::string tag = e.areatag.str();
    ctx.screen.print("\n  Don't know who to notify for %s", tag.c_str());
    log_activity(ctx, "Don't know who to notify for %s", tag.c_str());
    give_back_msgnumber(netmail);
    return 1;
  }
  const NODE recipient = *to;
  return write_notification(ctx, netmail, *path, subject, recipient, true);
}

int notify_moderators(Context& ctx, NetmailState& netmail, std::string_view subject) {
  set_subject(ctx, netmail, subject);
  const ECHO e = ctx.current_echo;  // the entry as it stands; long_entry reads the same
  for (std::size_t i = 0; i < 3; ++i) {  // Mod[3] and Mod[4] are never written to
    if (!reachable(e.Mod[i])) continue;
    const int sent = notify_one(ctx, netmail, subject, e.Mod[i]);
    if (sent != 0) return sent;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (same_person(e.Msgr, e.Mod[i])) return 0;
  }
  const NODE& m = e.Msgr;
  if (!((!m.name.empty() && m.net != 0) || !m.email.empty())) return 1;
  return notify_one(ctx, netmail, subject, m);
}

int notify_current(Context& ctx, NetmailState& netmail) {
  announce_line(ctx, "  Sending notification to the moderator of echo %s", ctx.current_echo.areatag.view());
  load_hdrftr(ctx.fs, netmail, "NOTIFY");
  return notify_moderator(ctx, netmail, kNotificationSubject);
}

int notify_current_all(Context& ctx, NetmailState& netmail) {
  announce_line(ctx, "  Sending notification to all moderators of echo %s", ctx.current_echo.areatag.view());
  load_hdrftr(ctx.fs, netmail, "NOTIFY");
  return notify_moderators(ctx, netmail, kNotificationSubject);
}

std::string selector_with_blanks(std::string_view selector) {
  std::string s(selector);
  if (!s.empty() && (s[0] == '^' || s[0] == '~')) {
    for (char& c : s) {
      if (c == '_') c = ' ';
    }
  }
  return s;
}

bool selector_takes(std::string_view selector, const ECHO& echo, bool names, bool all_selects) {
  if (selector.empty()) return false;
  const std::string_view rest = selector.substr(1);
  switch (selector[0]) {
    case '@':
      // An echo without a group is in no group, and "@" alone names none.
      return !rest.empty() && equal_ignoring_case(echo.group.view(), rest);
    case '^':
      if (names) return equal_ignoring_case(echo.Mod[0].name.view(), rest);
      break;
    case '~':
      if (names) return equal_ignoring_case(echo.Msgr.name.view(), rest);
      break;
    default: break;
  }
  if (all_selects && equal_ignoring_case(selector, "ALL")) return true;
  return match_tagspec(selector, echo.areatag.view()) == 1;
}

OrEnd<int> for_each_record(Context& ctx, const std::function<MaybeEnd()>& each) {
  const std::uint32_t count = record_count(ctx);
  for (std::uint32_t n = 0; n < count; ++n) {
    if (read_echo(ctx, n) != 0) return 1;
    if (ctx.terminal.key_waiting()) {
      (void)ctx.terminal.read_key();  // the key that stopped us is not an answer
      OrEnd<int> answer = prompt_keys(ctx.screen, "Continue (Y/n)?", "YN\r");
      if (answer.ended()) return std::move(answer).end();
      if (answer.value() == 2) break;
    }
    MaybeEnd done = each();
    if (done.ended()) return std::move(done).end();
  }
  return 0;
}

OrEnd<int> notify_echoes(Context& ctx, NetmailState& netmail, std::optional<std::string_view> selector,
                         std::optional<std::string_view> all_selector) {
  std::string word;
  if (selector) {
    word = std::string(*selector);
  } else if (ctx.switches.menu_mode) {
    ctx.screen.print("\nEnter areatag to notify (Enter to quit) : ");
    word = read_line(ctx.screen, 35);
    if (word.empty()) return 0;
  }
  word = selector_with_blanks(word);
  start_notify_run(ctx, netmail, word);
  if (equal_ignoring_case(word, "ALL")) {
    if (record_count(ctx) == 0) return 0;
    if (read_echo(ctx, 0) != 0) return 1;
    return notify_all_echoes(ctx, netmail, all_selector);
  }
  return for_each_record(ctx, [&]() -> MaybeEnd {
    if (selector_takes(word, ctx.current_echo, true, false)) (void)notify_moderator(ctx, netmail, kNotificationSubject);
    return Done{};
  });
}

OrEnd<int> notify_all_echoes(Context& ctx, NetmailState& netmail, std::optional<std::string_view> selector) {
  const std::string word = selector_with_blanks(selector ? *selector : std::string_view("*"));
  start_notify_run(ctx, netmail, word);
  return for_each_record(ctx, [&]() -> MaybeEnd {
    if (selector_takes(word, ctx.current_echo, true, true)) (void)notify_moderators(ctx, netmail, kNotificationSubject);
    return Done{};
  });
}

std::string warning_ordinal(unsigned warn_count) {
  if (warn_count >= 30) return "humpteenth";
  const unsigned n = warn_count + 1;
  const char* ending = "th";
  if (n == 1 || n == 21) ending = "st";
  if (n == 2 || n == 22) ending = "nd";
  if (n == 3 || n == 23) ending = "rd";
  return format_text("%u%s", n, ending);
}

OrEnd<int> send_warnings(Context& ctx, NetmailState& netmail, bool all_moderators) {
  ctx.screen.print("\nSending warnings");
  log_activity(ctx, "Sending warnings");
  const date now = today(ctx);
  if (!ctx.db.is_open() || !ctx.db.seek_record(0)) return 1;
  load_hdrftr(ctx.fs, netmail, "WARNINGS");
  const std::uint32_t count = record_count(ctx);
  bool history_lost = false;
  for (std::uint32_t n = 0; n < count; ++n) {
    if (read_echo(ctx, n) != 0) return 1;
    ECHO& e = ctx.current_echo;
    if (e.ActiveStatus == kStatusDeleted || e.space.WarnCount >= ctx.cfg.MaxWarnings) continue;
    e.update.da_year = static_cast<std::int16_t>(normalize_year(e.update.da_year));
    const std::uint16_t age = static_cast<std::uint16_t>(age_in_days(now, e.update));
    if (age <= ctx.cfg.WarnPeriod) continue;
    const std::string ordinal = warning_ordinal(e.space.WarnCount);
    const std::string tag = e.areatag.str();
    ctx.screen.print("\nSending %s warning for echo %s", ordinal.c_str(), tag.c_str());
    log_activity(ctx, "Sending %s warning for echo %s", ordinal.c_str(), tag.c_str());
    const int sent = all_moderators ? notify_moderators(ctx, netmail, kWarningSubject)
                                    : notify_moderator(ctx, netmail, kWarningSubject);
    if (sent != 0) continue;  // not warned: no history entry, the count stays, the next run tries again
    // The warning is out, so it counts; a history that cannot take its entry is said once for
    // the run (each entry opens the file anew, so a full disk would be said at every echo)
    // and the run ends as no success once every echo has had its turn.
    if (const Status history = append_history(ctx, "warned", kProgramName); !history.ok() && !history_lost) {
      history_lost = true;
      report_history_failure(ctx, history);
    }
    ++ctx.current_echo.space.WarnCount;
    if (rewrite_current(ctx) != 0) return 1;
  }
  if (history_lost) return FatalEnd(kFileWriteFailedCode);
  return 0;
}

}  // namespace vellomar
