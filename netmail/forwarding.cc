/*
 * Writes the current echo's entry as a netmail submission, for one echo or for each one a selector
 * takes. submit_echo settles the recipient, from the command's words or else from the group
 * lookup, before it asks for a message name, then writes head, form and password line.
 * submit_echoes walks the database around it and sends the rule file after the listing. Files that
 * fail are counted in the shared writer state.
 */
#include "netmail/forwarding.h"

#include "config/group_database.h"
#include "core/context.h"
#include "core/history.h"
#include "core/logs.h"
#include "netmail/notifications.h"
#include "netmail/rule_files.h"
#include "platform/format.h"
#include "platform/path.h"
#include "publish/entry_formats.h"

namespace vellomar {
namespace {

// A forwarded listing that could not be written: the log has the reason, and the writer
// state counts it so a mail run that sent it does not end as a success.
void count_not_written(Context& ctx, NetmailState& netmail, const std::string& path, const Status& why) {
  // A message can lack a body while its status is ok, hence the substitute text.
  log_activity(ctx, "Can't write %s: %s", path.c_str(), why.ok() ? "not written" : why.message().c_str());
  ++netmail.write_failures;
}

// The decimal value a word begins with, as the command's address test reads it.
long leading_value(std::string_view word) {
  long value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Stopping past 65535 prevents overflow on long digit runs; callers only test for zero, so
    // 1234567 ending as 123456 does no harm.
    if (value > 65535) break;
  }
  return value;
}

}  // namespace

AskedRecipient recipient_from_words(const SubmitWords& words, std::uint16_t default_zone) {
  AskedRecipient r;
  if (!equal_ignoring_case(words.to, "TO")) return r;
  r.asked = true;
  // A first word starting with a nonzero number is taken as the address: "TO 1:234/5" goes to
  // ECHOLIST there, while "TO Sysop 1:234/5" falls to the next branch and uses Sysop as the name.
  if (leading_value(words.first) != 0) {
    (void)parse_address(words.first, r.node, default_zone);
    r.node.name.assign("ECHOLIST");
    r.usable = true;
  } else if (leading_value(words.second) != 0) {
    (void)parse_address(words.second, r.node, default_zone);
    r.node.name.assign(words.first);
    r.usable = true;
  }
  return r;
}

OrEnd<int> submit_echo(Context& ctx, NetmailState& netmail, const SubmitWords& words, std::string_view new_password) {
  const ECHO& e = ctx.current_echo;
  // In capitals these subjects match MOD* with DEL or UPD, the words classify_and_handle tests
  // for.
  netmail.header.subject.assign_clean(e.ActiveStatus == kStatusDeleted ? "MODerator DELetion" : "MODerator UPDate");
  set_msgattr(ctx.cfg, netmail.header);

  NODE to;
  const AskedRecipient asked = recipient_from_words(words, ctx.cfg.ListKeeper.zone);
  if (asked.asked) {
    if (!asked.usable) return 1;  // nothing is written without an address
    to = asked.node;
  } else {
    GroupTools tools = group_tools(ctx);
    OrEnd<NODE> target = forwarding_target(tools, ctx.cfg, e);
    if (target.ended()) return std::move(target).end();
    to = target.value();
  }

  const std::optional<std::string> path = next_msgname(ctx.fs, ctx.cfg, ctx.screen, netmail, ctx.cfg.mailpath.view());
  if (!path) return 1;
  OpenedMessage opened = open_message(ctx.fs, ctx.screen, *path, [&](File& file) {
    return write_msghead(ctx.clock, ctx.cfg, netmail.header, ctx.cfg.SubmitFrom.name.view(), ctx.cfg.SubmitFrom, to,
                         file);
  });
  // A file that was never created returns here, before the screen, log and history mention a
  // submission.
  if (opened.result == MessageOpen::kNotCreated) {
    ctx.screen.print("\nCan't write %s", path->c_str());
    count_not_written(ctx, netmail, *path, opened.why);
    return 3;
  }

  // write_msghead is the one call given both this header and the recipient, so the address is read
  // back after it.
  const MessageHeader& h = netmail.header;
  const std::string file(file_name_part(*path)), to_name = h.to_name.str(), tag = e.areatag.str();
  const std::string address = format_text("%d:%d/%d", h.dest_zone, h.dest_net, h.dest_node);
  ctx.screen.print("\n  Submitting message (%s) to %s at %s for area %s.", file.c_str(), to_name.c_str(),
                   address.c_str(), tag.c_str());
  log_activity(ctx, "Submitting message (%s) to %s at %s for area %s.", file.c_str(), to_name.c_str(), address.c_str(),
               tag.c_str());
  (void)write_history(ctx, "submit-forwarded", ctx.cfg.ListKeeper.name.view());
  if (opened.result != MessageOpen::kOk) {
    count_not_written(ctx, netmail, *path, opened.why);  // open_message has said "Can't write"
    return 1;
  }

  TextFileStream& body = *opened.body;
  (void)form_entry(ctx, body);
  // new_password only selects the form; both words come from the records. With FOO in work_echo
  // and BAR in current_echo the line reads PASSword FOO,BAR.
  if (!new_password.empty()) {
    body.write("\nPASSword " + ctx.work_echo.password.str() + "," + ctx.current_echo.password.str());
  } else if (!ctx.current_echo.password.empty()) {
    body.write("\nPASSword " + ctx.current_echo.password.str());
  }
  // end_msg takes over the stream, so `body` must not be used from here on.
  if (const Status ended = end_msg(std::move(opened.body)); !ended.ok()) {
    ctx.screen.print("\nCan't write %s", path->c_str());
    count_not_written(ctx, netmail, *path, ended);
    return 1;
  }
  return 0;
}

OrEnd<int> submit_echoes(Context& ctx, NetmailState& netmail, std::string_view selector, const SubmitWords& words) {
  const std::string word(selector);
  ctx.screen.print("\n  Submitting echo information for the echo %s", word.c_str());
  log_activity(ctx, "Submitting echo information for the echo %s", word.c_str());
  // The walk puts each record into ctx.current_echo, which the selector test, submit_echo and
  // send_rules all read.
  OrEnd<int> looped = for_each_record(ctx, [&]() -> MaybeEnd {
    if (!selector_takes(word, ctx.current_echo, false, false)) return Done{};
    OrEnd<int> sent = submit_echo(ctx, netmail, words);
    // Only an end stops the walk; codes 1 and 3 are passed over, so one failed listing does not
    // hold back later echoes.
    if (sent.ended()) return std::move(sent).end();
    if (ctx.current_echo.RuleFile.empty()) return Done{};
    // The rules follow the listing; an address for them must come right after TO.
    OrEnd<int> rules = send_rules(ctx, netmail, RuleRecipientWords{words.to, words.first});
    if (rules.ended()) return std::move(rules).end();
    return Done{};
  });
  return looped;
}

}  // namespace vellomar
