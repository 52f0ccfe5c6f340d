/*
 * Takes rule files in from moderators' messages, answers them, and passes a stored file on in a
 * new message. update_rules and read_modrul both read the message into ctx.work_echo, look the
 * echo up and check the password before touching a file; the first then moves an attached file
 * with move_rulefile, the second writes the message's own lines. Both put the file in rulepath
 * before they call rewrite_current. The flags new_echo and rule_name in run.state decide whether a
 * file already there is a collision or an update. reply_rules and send_rules work on whichever
 * echo is current when they are called.
 */
#include "netmail/rule_files.h"

#include <cstdint>
#include <span>
#include <vector>

#include "config/group_database.h"
#include "core/database.h"
#include "core/history.h"
#include "core/logs.h"
#include "netmail/modrul_reader.h"
#include "netmail/submission_processing.h"
#include "netmail/submission_reader.h"
#include "platform/format.h"
#include "platform/path.h"

namespace vellomar {
namespace {

constexpr std::string_view kRulesReplySubject = "Rule file submission reply";
constexpr std::string_view kNoRuleText = "\nYour MOD RUL update did not contain RULE Text information\n";
constexpr std::string_view kBadRuleName =
    "\nYour rule file was not stored: a rule file name must be a plain file name, without a folder, a drive or \"..\".\n";

// The text goes to the log as an argument of "%s", not as the format itself, because it can hold
// names and tags from a message, where a percent sign would be taken for a conversion.
void say(Context& ctx, const std::string& line) {
  ctx.screen.put("\n  " + line);
  log_activity(ctx, "%s", line.c_str());
}

// The span points into `text` without copying it, so the string must outlive the write; the
// callers here pass named locals.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The decimal value a word begins with (0 for none), bounded.
long leading_value(std::string_view word) {
  long value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Stops before a long run of digits can overflow: the result is at most 655359, from 65535 and
    // one more digit. send_rules only asks whether it is zero, so "123:4/5" gives 123 and passes,
    // while "JOHN" gives 0.
    if (value > 65535) break;
  }
  return value;
}

bool has_control_character(std::string_view text) {
  for (char c : text) {
    // Where char is signed, bytes above 0x7F would be negative without the cast, count as below
    // 0x20, and get names with accented letters refused.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// A refused name is an error of the submission: its entry and the error reply to the sender.
void refuse_rule_name(MailRun& run, std::string_view shown_line, std::string_view name) {
  const std::string message = "Invalid rule file name: " + std::string(name);
  log_activity(run.ctx, "%s", message.c_str());
  (void)run.state.add_error(std::string("\n> ").append(shown_line), "\n" + message);
  (void)reply_errors(run, kBadRuleName);
}

// Copies `from` over `to` in blocks of 256 bytes; 0, 1 a short write, 2 `from` not opened,
// 3 `to` not created.
int copy_file(FileSystem& fs, const std::string& from, const std::string& to) {
  std::unique_ptr<File> in;
  if (!fs.open(from, OpenMode::kRead, in).ok()) return 2;
  std::unique_ptr<File> out;
  if (!fs.open(to, OpenMode::kCreate, out).ok()) return 3;
  for (;;) {
    std::uint8_t block[256];
    std::size_t got = 0;
    if (!in->read(block, got).ok()) return 1;
    // A successful read of nothing is the end of the file, so an empty source gives an empty
    // destination and result 0.
    if (got == 0) break;
    if (!out->write(std::span<const std::uint8_t>(block, got)).ok()) return 1;
  }
  // move_rulefile deletes the source on result 0, so an error that shows only at the flush has to
  // count as a short write.
  if (!out->flush().ok()) return 1;
  return 0;
}

// The entry is built from the current echo, not from a parameter, so RuleFile must hold the new
// name before move_rulefile gets here; update_rules assigns it first. The leading line end keeps
// the entry off a last line that was left open.
void append_files_bbs(Context& ctx) {
  const std::string line = "\r\n" + files_bbs_line(ctx.current_echo.RuleFile.view(), ctx.current_echo.areatag.view());
  std::unique_ptr<File> list;
  if (!ctx.fs.open(ctx.cfg.rulepath.str() + kFilesList, OpenMode::kAppend, list).ok()) return;  // skipped silently
  (void)list->write(bytes_of(line));
  (void)list->flush();
}

}  // namespace

std::optional<std::string> rule_name_from_subject(std::string_view subject) {
  if (has_control_character(subject)) return std::nullopt;
  // The whole path is checked, not just its end: "..\NET.RUL" has a plain last part and would
  // otherwise pass.
  for (const std::string& step : split_path(subject)) {
    if (step == "." || step == "..") return std::nullopt;
  }
  // The cut comes before the check, so the name tested is the name used:
  // "C:\RULES\MODERATORS.RULES" becomes "MODERATORS.RU".
  const std::string name(file_name_part(subject).substr(0, kRuleNameLimit));
  if (!is_plain_file_name(name)) return std::nullopt;
  return name;
}

std::string files_bbs_line(std::string_view rule_file, std::string_view tag) {
  std::string name(rule_file.substr(0, 12));
  name.resize(12, ' ');
  return name + "  Rules for " + std::string(tag) + " echo";
}

std::string modrul_rule_name(std::string_view tag) {
  // "NET" gives five spaces and "NET.RUL", and "COOKING_TALK" gives "COOKING_.RUL". The spaces are
  // part of the file's name. The result is twelve characters long, which files_bbs_line keeps
  // whole.
  std::string name(tag.substr(0, 8));
  if (name.size() < 8) name.insert(0, 8 - name.size(), ' ');
  return name + ".RUL";
}

int update_rules(MailRun& run, std::string_view text) {
  Context& ctx = run.ctx;
  // The subject as it came: the submission reader rewrites the header's sender, not it.
  const std::string subject = run.netmail.header.subject.str();
  RunNotes notes(ctx);
  if (read_submission(text, ctx.cfg.ListKeeper.zone, run.netmail.header, ctx.work_echo, run.state, notes) != 0) {
    (void)reply_errors(run, kNoAreatagText);
    return 1;
  }
  // A bad name is worked out here but answered only after the echo is found and the password
  // accepted, so a message that fails either of those gets no rule-name error.
  const std::optional<std::string> name = rule_name_from_subject(subject);
  const std::string tag = ctx.work_echo.areatag.str();
  if (find_echo(ctx, tag) != 0) return 1;
  if (check_password(run) == 0) return 1;
  if (!name) {
    refuse_rule_name(run, subject, subject);
    return 1;
  }
  say(ctx, format_text("Updating rules for echo %s", tag.c_str()));

  ECHO& echo = ctx.current_echo;
  if (!name->empty()) {
    // A name other than the stored one sets rule_name. With "NET.RUL" stored and "NEW.RUL" sent,
    // RuleFile changes only if rulepath has no NEW.RUL yet; if it has, move_rulefile meets the
    // same collision with rule_name set and returns 1, so rewrite_current is not reached.
    if (!equal_ignoring_case(*name, echo.RuleFile.view())) {
      run.state.rule_name = true;
      if (!ctx.fs.exists(ctx.cfg.rulepath.str() + *name)) {
        echo.RuleFile.assign_clean(*name);
      } else {
        say(ctx, format_text("Error: %s already exists", name->c_str()));
      }
    } else {
      // The names differ at most in case: RuleFile takes the subject's spelling, and rule_name is
      // not set, so this counts as an update of the echo's own file.
      echo.RuleFile.assign_clean(*name);
    }
  }
  if (move_rulefile(run, *name) != 0) return 1;
  if (rewrite_current(ctx) != 0) return 1;
  (void)write_history(ctx, "ruledated", echo.Msgr.name.view());
  ctx.screen.print("\n  Ruledated area %s    %s", echo.areatag.str().c_str(), echo.ShortDesc.str().c_str());
  return 0;
}

int move_rulefile(MailRun& run, std::string_view name) {
  Context& ctx = run.ctx;
  if (!is_plain_file_name(name)) return 1;  // never a path outside the two folders
  const std::string source = ctx.cfg.filespath.str() + std::string(name);
  const std::string destination = ctx.cfg.rulepath.str() + std::string(name);
  // Under a new name, a file already in rulepath may hold another echo's rules and must not be
  // overwritten; under the echo's own name it is the old text about to be renewed.
  const bool new_name = run.state.new_echo || run.state.rule_name;
  if (ctx.fs.exists(destination)) {
    if (new_name) {
      say(ctx, format_text("Error: %s already exists", destination.c_str()));
      return 1;
    }
    say(ctx, format_text("Updating rulefile %s", ctx.current_echo.RuleFile.str().c_str()));
  }
  // A folder that bears the name counts as missing, so it is not renamed into rulepath.
  if (!ctx.fs.exists(source) || ctx.fs.is_directory(source)) {
    say(ctx, format_text("Error: %s missing", source.c_str()));
    return 1;
  }
  say(ctx, format_text("Moving rule file %s", std::string(name).c_str()));
  if (!ctx.fs.rename(source, destination).ok()) {
    // Another drive (another file system here): copy, keep the date, then drop the source.
    const int copied = copy_file(ctx.fs, source, destination);
    if (copied == 2 || copied == 3) say(ctx, format_text("Error moving %s", source.c_str()));
    // The source is removed only after a complete copy, so a failed one leaves the attached file
    // in filespath. The codes of copy_file are passed on as this function's own.
    if (copied != 0) return copied;
    FileTime when;
    if (ctx.fs.get_file_time(source, when).ok()) (void)ctx.fs.set_file_time(destination, when);
    (void)ctx.fs.remove(source);
  }
  if (new_name) append_files_bbs(ctx);
  return 0;
}

int read_modrul(MailRun& run, std::string_view text) {
  Context& ctx = run.ctx;
  RunNotes notes(ctx);
  const ModRulBody body =
      read_modrul_body(text, ctx.cfg.ListKeeper.zone, run.netmail.header, ctx.work_echo, run.state, notes);
  // Without a Rule line there is no rule text; the stored rules are left as they are, with
  // or without a tear line.
  if (body.form != ModRulForm::kRuleText) {
    (void)reply_errors(run, kNoRuleText);
    return 1;
  }
  if (ctx.work_echo.areatag.empty()) {
    (void)reply_errors(run, kNoAreatagText);
    return 1;
  }
  if (find_echo(ctx, ctx.work_echo.areatag.str()) != 0) return 1;
  if (check_password(run) == 0) return 1;

  ECHO& echo = ctx.current_echo;
  std::string rule_file = echo.RuleFile.str();
  // An echo without a rule file gets a name made from its tag. Two tags with the same first eight
  // characters give the same name, so rule_name is set to make the check below refuse a file that
  // is already there.
  if (rule_file.empty()) {
    rule_file = modrul_rule_name(echo.areatag.view());
    run.state.rule_name = true;
  }
  if (!is_plain_file_name(rule_file)) {
    refuse_rule_name(run, "MOD RUL", rule_file);
    return 1;
  }
  const std::string path = ctx.cfg.rulepath.str() + rule_file;
  if ((run.state.new_echo || run.state.rule_name) && ctx.fs.exists(path)) {
    say(ctx, format_text("Error: %s already exists", path.c_str()));
    return 1;
  }
  std::string contents;
  for (const std::string& line : body.rules) contents += line + "\r\n";
  // The old rules stay whole until the new ones are complete under a work name.
  if (!replace_file(ctx.fs, path, bytes_of(contents)).ok()) {
    say(ctx, format_text("Can't write %s", path.c_str()));
    return 1;
  }
  // Both fields change only after the file is written, so a failed write leaves the echo as it
  // was. The new messenger is also the one reply_rules addresses.
  echo.RuleFile.assign_clean(rule_file);
  echo.Msgr = ctx.work_echo.Msgr;
  if (rewrite_current(ctx) != 0) return 1;
  return 0;
}

int reply_rules(MailRun& run) {
  Context& ctx = run.ctx;
  const std::optional<std::string> path = next_msgname(ctx.fs, ctx.cfg, ctx.screen, run.netmail, ctx.cfg.mailpath.view());
  if (!path) return 1;
  const NODE& to = ctx.current_echo.Msgr;
  const std::string name(file_name_part(*path));
  say(ctx, format_text("Replying with message (%s) to %s at %d:%d/%d", name.c_str(), to.name.str().c_str(), to.zone,
                       to.net, to.node));
  const int result = write_answer(run, *path, kRulesReplySubject, run.state.extra_attribute, to, [&](TextStream& out) {
    out.write("\nMessage received ... Rules file " + ctx.current_echo.RuleFile.str() + " added to repository ...\n");
    // Has to run before the two frame texts are written, since it loads them into run.netmail for
    // "RULES".
    load_hdrftr(ctx.fs, run.netmail, "RULES");
    out.write(run.netmail.frame_header);
    if (run.state.error_count != 0) {
      out.write("\nYour submission had the following errors\n");
      write_error_entries(run.state, out);
    }
    out.write("\n");
    out.write(run.netmail.frame_footer);
  });
  pause_in_menu(ctx);
  return result;
}

OrEnd<int> send_rules(Context& ctx, NetmailState& netmail, const RuleRecipientWords& words,
                      std::string_view new_password) {
  const ECHO& echo = ctx.current_echo;
  const std::string tag = echo.areatag.str();
  say(ctx, format_text("Sending rules for echo %s", tag.c_str()));
  const std::string rule_file = echo.RuleFile.str();
  const std::string path = ctx.cfg.rulepath.str() + rule_file;
  // Checked before a message name is taken, so an echo without a readable rule file leaves no
  // unfinished message behind.
  if (!is_plain_file_name(rule_file) || !ctx.fs.can_read(path) || ctx.fs.is_directory(path)) {
    ctx.screen.print("\nCan't find %s to submit", rule_file.c_str());
    log_activity(ctx, "Can't find %s to submit", rule_file.c_str());
    return 1;
  }

  NODE to;
  if (equal_ignoring_case(words.to, "TO")) {
    // The address must come right after TO: a name there gets no rules.
    if (leading_value(words.address) == 0) return 1;
    (void)parse_address(words.address, to, ctx.cfg.ListKeeper.zone);
    to.name.assign("ECHOLIST");
  } else {
    GroupTools tools = group_tools(ctx);
    OrEnd<NODE> target = forwarding_target(tools, ctx.cfg, echo);
    // An end is not a result code: it is handed up unchanged, so that the caller sees it instead
    // of an int.
    if (target.ended()) return std::move(target).end();
    to = target.value();
  }

  MessageHeader& h = netmail.header;
  // The header buffer is shared with other messages; starting afresh keeps an earlier subject or
  // attribute out of this one.
  h = MessageHeader{};
  set_msgattr(ctx.cfg, h);
  const bool attach = ctx.cfg.ruletype == 1;
  std::string attached_path;
  if (attach) {
    // The mailer reads the subject to find the file: the name on disk, as the keeper's
    // rulepath spells it.
    attached_path = ctx.fs.host_path(path);
    // A path that is too long is refused, not cut, because a cut path would name another file or
    // none.
    if (attached_path.size() > kAttachSubjectLimit) {
      ctx.screen.print("\nCan't submit %s: its path is longer than %d characters", attached_path.c_str(),
                       static_cast<int>(kAttachSubjectLimit));
      log_activity(ctx, "Can't submit %s: its path is longer than %d characters", attached_path.c_str(),
                   static_cast<int>(kAttachSubjectLimit));
      return 1;
    }
  }
  const std::optional<std::string> message = next_msgname(ctx.fs, ctx.cfg, ctx.screen, netmail, ctx.cfg.mailpath.view());
  if (!message) return 1;
  if (attach) {
    h.subject.assign_clean(attached_path);
    if (ctx.cfg.otherbit & kOtherTouchRules) (void)touch_file(ctx.fs, ctx.clock, path);
    // Replaces whatever set_msgattr chose; a MOD RUL message keeps the configured attributes.
    h.attribute = kRuleAttachAttribute;
    const std::string line = format_text("Submitting file-attach %s to %s at %d:%d/%d", attached_path.c_str(),
                                         to.name.str().c_str(), to.zone, to.net, to.node);
    ctx.screen.put("  " + line);
    log_activity(ctx, "%s", line.c_str());
  } else {
    // Any ruletype but the file attach sends the rules as a MOD RUL message.
    h.subject.assign_clean("MOD RUL");
  }
  OpenedMessage opened = open_message(ctx.fs, ctx.screen, *message, [&](File& file) {
    return write_msghead(ctx.clock, ctx.cfg, h, ctx.cfg.SubmitFrom.name.view(), ctx.cfg.SubmitFrom, to, file);
  });
  ctx.screen.put("\n");
  if (opened.result == MessageOpen::kNotCreated) return 3;
  if (opened.result != MessageOpen::kOk) return 1;

  // The stream belongs to opened.body, so `body` must not be used once end_msg has taken it.
  TextFileStream& body = *opened.body;
  body.write("\nTAG " + tag);
  // new_password only selects the form with two words; the words themselves come from work_echo
  // and the current echo. With "OLD" in the first and "NEW" in the second, the line is "PASSword
  // OLD,NEW".
  if (!new_password.empty()) {
    body.write("\nPASSword " + ctx.work_echo.password.str() + "," + echo.password.str());
  } else if (!echo.password.empty()) {
    body.write("\nPASSword " + echo.password.str());
  }
  // A file attach skips this: its body holds just the tag and password lines, as the rules travel
  // in the attached file.
  if (ctx.cfg.ruletype == 2) {
    body.write("\nRULEText Rules for area " + tag + " \n");
    (void)append_text(ctx.fs, path, body);
    const std::string line = format_text("  Including text of rule file in %s to %s at %d:%d/%d",
                                         std::string(file_name_part(*message)).c_str(), h.to_name.str().c_str(),
                                         h.dest_zone, h.dest_net, h.dest_node);
    ctx.screen.put(line);
    log_activity(ctx, "%s", line.c_str());
  }
  // The writes above are not checked one by one, so the result rests on end_msg.
  if (!end_msg(std::move(opened.body)).ok()) {
    ctx.screen.print("\nCan't write %s", message->c_str());
    return 1;
  }
  return 0;
}

// The time comes from the clock passed in, as local time, so a test with a fixed clock gets a
// fixed file date.
int touch_file(FileSystem& fs, const Clock& clock, const std::string& path) {
  const CivilTime now = clock.local_now();
  const FileTime when{now.year, now.month, now.day, now.hour, now.minute, now.second};
  return fs.set_file_time(path, when).ok() ? 0 : 1;
}

}  // namespace vellomar
