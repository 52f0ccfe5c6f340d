/*
 * Applies one mailed form to the echo database and answers the people concerned by netmail.
 * apply_submission has the text read into ctx.work_echo, then deletes, adds or updates the record;
 * the record already stored is read from ctx.current_echo, so find_echo has to come before the
 * password check. Flags and collected errors in run.state decide what the answers say. The
 * confirmation, the error reply and the hijack warning each take a fresh message name, then pass a
 * body callback to write_answer, which resets the shared header, writes the file and removes a
 * failed one.
 */
#include "netmail/submission_processing.h"

#include <functional>
#include <string>

#include "core/database.h"
#include "core/history.h"
#include "core/logs.h"
#include "core/updates.h"
#include "platform/format.h"
#include "platform/path.h"
#include "publish/entry_formats.h"
#include "publish/format_file.h"
#include "netmail/submission_reader.h"

namespace vellomar {
namespace {

constexpr std::string_view kReplySubject = "Echolist reply";
constexpr std::string_view kHijackSubject = "Hijack Warning";
// The texts bring their own line feed in front because the error reply writes its pieces one after
// another without separators.
constexpr std::string_view kPasswordRequiredText = "\nYour submission did not contain a PASSword (required).\n";
constexpr std::string_view kNewEchoFieldsError = "\nNew submissions require an AreaTAG, TITLe, MODerator and ADDRess.";
constexpr std::string_view kNewEchoFieldsText = "\nYour submission did not contain one of these.\n";
constexpr std::string_view kTooManyErrors = "\nToo many errors...";
constexpr const char* kHijackFormat = "HIJACK.FMT";

std::string name_without_folder(const std::string& path) { return std::string(file_name_part(path)); }

// A log line holds one line: the line feeds that open and close a message text stay in the
// message.
std::string log_form(std::string_view text) {
  while (!text.empty() && (text.front() == '\n' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  // Breaks inside the text are kept, and a text made only of line feeds comes out empty.
  return std::string(text);
}

void log_text(Context& ctx, LogFile& log, std::string_view text) { log.write_line(ctx.clock, log_form(text)); }

// The console shows the line indented under the message's own line; the log without that.
void show_and_log(Context& ctx, const std::string& line) {
  ctx.screen.put("\n  " + line);
  // The line holds names and addresses taken from mail, so it is passed as an argument; used as
  // the format itself, a percent sign in a name would be read as a conversion.
  log_activity(ctx, "%s", line.c_str());
}

// ", 2:250/100.0" for a messenger with a node address; " (name@host)." for one with email.
std::string previous_messenger(const NODE& m) {
  std::string text = m.name.str();
  // A net of 0 means there is no node address. A messenger with both addresses gets both, as in
  // "Name, 2:250/100.0 (name@host).", and one with neither only the name.
  if (m.net != 0) text += format_text(", %d:%d/%d.%d", m.zone, m.net, m.node, m.point);
  if (!m.email.empty()) text += " (" + m.email.str() + ").";
  return text;
}

// The person named is the submitter, from the work echo. With all parts present the text opens
// "Warning: Name, name@host, (2:250/100.0@domain) attempted to modify"; the domain is shown only
// together with a node address.
std::string hijack_warning_text(const ECHO& work) {
  const NODE& m = work.Msgr;
  std::string text = "\nWarning: " + m.name.str();
  if (!m.name.empty() && !m.email.empty()) text += ", ";
  text += m.email.str();
  if (m.net != 0) {
    text += format_text(", (%d:%d/%d.%d", m.zone, m.net, m.node, m.point);
    if (!m.domain.empty()) text += "@" + m.domain.str();
    text += ")";
  }
  text += " attempted to modify the record for area \"" + work.areatag.str() + "\", but provided the wrong password.\n";
  return text;
}

// "Notify all w/ update": the line here, then the run's follow-up mail writes to every
// moderator, with the deletion's subject when the message state says deletion.
void notify_all_moderators(MailRun& run, const char* line_format) {
  Context& ctx = run.ctx;
  // line_format must hold exactly one %s, which takes the echo's tag.
  const std::string line = format_text(line_format, ctx.current_echo.areatag.str().c_str());
  ctx.screen.put("\n  " + line);
  log_activity(ctx, "%s", line.c_str());
  ctx.follow_up->notify(ctx);
}

// An announcement that met an end of the run (a group file of another version) stops the
// submission there: nothing more goes out and the message stays, to be applied again once
// the keeper has converted the file.
bool run_ending(const MailRun& run) { return run.follow_ups.mail().ending(); }

bool new_echo_complete(const ECHO& work) {
  // Only the first moderator slot counts. A moderator line without fields still takes a slot, so a
  // form whose first such line is empty is incomplete even when the second is filled.
  const NODE& mod = work.Mod[0];
  return !work.areatag.empty() && !work.ShortDesc.empty() && !mod.name.empty() && (mod.net != 0 || !mod.email.empty());
}

int apply_deletion(MailRun& run) {
  Context& ctx = run.ctx;
  const std::string tag = ctx.work_echo.areatag.str();
  if (find_echo(ctx, tag) != 0) return 0;  // an unknown echo gets no answer at all
  if (check_password(run) == 0) return 0;
  if (mark_deleted(ctx) != 0) {
    log_activity(ctx, "Error deleting echo %s", tag.c_str());
    ctx.screen.print("\n  Error deleting echo %s", tag.c_str());
    return kSubmissionDatabaseFailed;
  }
  // The deletion is written; a history that cannot take its entry is said, and the run ends
  // non-zero once every message has been handled.
  const Status history = append_history(ctx, "deleted", ctx.current_echo.Msgr.name.view());
  if (!history.ok()) {
    report_history_failure(ctx, history);
    // Counted but not returned: the echo is already deleted, so the announcement and the answers
    // still follow.
    ++run.write_failures;
  }
  log_activity(ctx, "Deleting echo %s", tag.c_str());
  ctx.screen.print("\n  Deleting echo %s", tag.c_str());
  if (ctx.cfg.defbit & kDefAnnounceDeletions) ctx.follow_up->announce(ctx);
  // Asked before the reply and the notifications, so that neither goes out once the announcement
  // has ended the run.
  if (run_ending(run)) return kSubmissionRunEnded;
  // A reply that fails does not change the result, because the deletion is already in the
  // database.
  if (ctx.cfg.defbit & kDefSendReply) (void)reply_received(run);
  if (ctx.cfg.otherbit & kOtherNotifyAll) {
    notify_all_moderators(run, "Sending deletion notification to all moderators of echo %s");
  }
  return 0;
}

}  // namespace

int write_answer(MailRun& run, const std::string& path, std::string_view subject, std::uint16_t extra, const NODE& to,
                 const std::function<void(TextStream&)>& body) {
  Context& ctx = run.ctx;
  MessageHeader& h = run.netmail.header;
  // This is the buffer read_submission took the sender from, so the incoming header is gone after
  // this line. Answers therefore address people from the echo records, not from the header.
  h = MessageHeader{};
  h.subject.assign_clean(subject);
  set_msgattr(ctx.cfg, h);
  // The extra bits are added after the defaults are set, so both are kept. The cast is needed
  // because the OR yields an int.
  h.attribute = static_cast<std::uint16_t>(h.attribute | extra);
  const NODE& keeper = ctx.cfg.ListKeeper;
  OpenedMessage m = open_message(ctx.fs, ctx.screen, path, [&](File& file) {
    return write_msghead(ctx.clock, ctx.cfg, h, keeper.name.view(), keeper, to, file);
  });
  Status why = m.why;
  if (m.result == MessageOpen::kNotCreated) ctx.screen.print("\nCan't write %s", path.c_str());
  if (m.result == MessageOpen::kOk) {
    body(*m.body);
    // The stream is handed over here and must not be used afterwards. The status of end_msg
    // replaces the one from opening, so a failure at the close counts as a failed message too.
    why = end_msg(std::move(m.body));
    if (!why.ok()) ctx.screen.print("\nCan't write %s", path.c_str());
  }
  if (why.ok()) return 0;
  // A reply cut short would go out as if it were whole: what is left of it goes, the log
  // keeps the reason, and the run ends non-zero once every message has been handled.
  if (m.result != MessageOpen::kNotCreated) (void)ctx.fs.remove(stored_message_name(path));
  log_activity(ctx, "Can't write %s: %s", path.c_str(), why.message().c_str());
  ++run.write_failures;
  return 1;
}

// Each stored text starts with its own line feed, such as "\n> line" and then "\nInvalid keyword:
// word", so nothing is put between them.
void write_error_entries(const MessageState& state, TextStream& out) {
  for (int i = 0; i < state.error_count; ++i) {
    out.write(state.errors[static_cast<std::size_t>(i)].line);
    out.write(state.errors[static_cast<std::size_t>(i)].message);
  }
}

int apply_submission(MailRun& run, std::string_view text) {
  Context& ctx = run.ctx;
  RunNotes notes(ctx);
  // Only a missing areatag stops the form here. Invalid keywords are collected in run.state while
  // the rest is applied, and the confirmation lists them.
  if (read_submission(text, ctx.cfg.ListKeeper.zone, run.netmail.header, ctx.work_echo, run.state, notes) != 0) {
    (void)reply_errors(run, kNoAreatagText);
    return 0;
  }
  // Deletions branch off before the test for a required password; for them check_password alone
  // decides.
  if (run.state.deletion) return apply_deletion(run);

  ECHO& work = ctx.work_echo;
  if ((ctx.cfg.defbit & kDefRequirePasswords) && work.password.empty()) {
    (void)reply_errors(run, kPasswordRequiredText);
    return 0;
  }
  if (find_echo(ctx, work.areatag.str()) != 0) {
    if (!new_echo_complete(work)) {
      // The first text is a bare line feed, so the entry shows as a blank line and the message.
      // When the list is full the entry is left out, and the closing text alone tells of the
      // missing fields.
      if (run.state.error_count < kMaxErrors) (void)run.state.add_error("\n", kNewEchoFieldsError);
      (void)reply_errors(run, kNewEchoFieldsText);
      return 0;
    }
    // reply_received chooses "Echo added" over "Echo updated" by this flag.
    run.state.new_echo = true;
    const int added = add_echo(ctx);
    // Tested before the general nonzero case: here the echo is stored and the answers should go
    // out, while with any other nonzero result nothing is sent and the message stays.
    if (added == kHistoryNotWritten) {
      ++run.write_failures;  // the echo is in; add_echo has said what is missing
    } else if (added != 0) {
      return kSubmissionDatabaseFailed;
    }
    if (run_ending(run)) return kSubmissionRunEnded;
  } else {
    // A first password taken by check_password is already in the record; only a stored one
    // can be changed by the form's second password word.
    const bool had_password = !ctx.current_echo.password.empty();
    // This call can fill an empty stored password, which is why had_password is taken before it.
    // With "first, second" in the form and nothing stored, "second" is already in the record and
    // merge_update gets an empty string; with "first" stored, merge_update gets "second".
    if (check_password(run) == 0) return 0;
    // An update that cannot be written would be lost with the message: it stays instead.
    const int merged =
        merge_update(ctx, run.state.moderator_count, had_password ? run.state.new_password : std::string());
    if (merged == kHistoryNotWritten) {
      ++run.write_failures;  // the update is in; merge_update has said what is missing
    } else if (merged != 0) {
      return kSubmissionDatabaseFailed;
    }
    if (run_ending(run)) return kSubmissionRunEnded;
  }
  if (ctx.cfg.defbit & kDefSendReply) (void)reply_received(run);
  if (ctx.cfg.otherbit & kOtherNotifyAll) notify_all_moderators(run, "Sending notification to all moderators of echo %s");
  // Decided by the sender of this submission, which a From line in the form may have set.
  if (forward_wanted(ctx.cfg, ctx.work_echo.Msgr)) ctx.follow_up->forward(ctx);
  // Notifying and forwarding can end the run as well, so it is asked once more, although the
  // record is already written.
  return run_ending(run) ? kSubmissionRunEnded : 0;
}

int check_password(MailRun& run) {
  Context& ctx = run.ctx;
  ECHO& stored = ctx.current_echo;
  const ECHO& work = ctx.work_echo;
  // Changes only the record in memory. A form with "first, second" leaves "second" stored, one
  // with just "first" leaves "first", and one without a password leaves it empty.
  if (stored.password.empty()) {
    if (!work.password.empty()) {
      stored.password.assign(work.password.view());
      if (!run.state.new_password.empty()) {
        log_activity(ctx, "Password changed for echo %s", stored.areatag.str().c_str());
        stored.password.assign(run.state.new_password);
      }
    }
    return 1;
  }
  // Letter case is ignored, so "abc" matches "ABC". An empty password in the form does not match a
  // stored one.
  if (equal_ignoring_case(work.password.view(), stored.password.view())) return 1;

  const std::string tag = work.areatag.str();
  log_activity(ctx, "Wrong password received for echo %s", tag.c_str());
  const std::string previous = previous_messenger(stored.Msgr);
  const std::string error = "\nFatal error: password \"" + work.password.str() + "\" for area " + tag +
                            " does not match previous submission. Previous submission was made by " + previous;
  // The reply quotes the password the submitter sent; this second wording, without it, goes to the
  // error log.
  const std::string logged =
      "\nFatal error: password for area " + tag + " does not match previous submission. Previous submission was made by " +
      previous;
  (void)reply_errors(run, error, logged);
  (void)send_hijack_warning(run, hijack_warning_text(work));
  // Nothing was deleted, so the flag must not go on telling readers such as reply_received that it
  // was.
  run.state.deletion = false;
  return 0;
}

int reply_received(MailRun& run) {
  Context& ctx = run.ctx;
  const std::optional<std::string> path = next_msgname(ctx.fs, ctx.cfg, ctx.screen, run.netmail, ctx.cfg.mailpath.view());
  if (!path) return 1;
  const NODE& to = ctx.current_echo.Msgr;
  const std::string name = name_without_folder(*path);
  // Only the line shown and logged differs between the branches; the message is written the same
  // way for both. The email form needs a gateway with a nonzero net.
  if (!to.email.empty() && ctx.cfg.InternetGateway.net != 0) {
    show_and_log(ctx, format_text("Replying with message (%s) to %s at %s", name.c_str(), to.name.str().c_str(),
                                  to.email.str().c_str()));
  } else {
    show_and_log(ctx, format_text("Replying with message (%s) to %s at %d:%d/%d", name.c_str(), to.name.str().c_str(),
                                  to.zone, to.net, to.node));
  }
  const int result = write_answer(run, *path, kReplySubject, run.state.extra_attribute, to, [&](TextStream& out) {
    if (run.state.deletion) {
      out.write("\nMessage received ... Echo DELETED ...\n");
    } else if (run.state.new_echo) {
      out.write("\nMessage received ... Echo added ...\n");
    } else {
      out.write("\nMessage received ... Echo updated ...\n");
    }
    // Has to come before the two frame texts are written, since it loads them into run.netmail,
    // where each kind of answer puts its own.
    load_hdrftr(ctx.fs, run.netmail, "REPLY");
    out.write(run.netmail.frame_header);
    (void)long_entry(ctx, out);
    // The submission was applied in spite of these errors; they name the lines that had no effect.
    if (run.state.error_count != 0) {
      out.write("\nYour submission had the following errors\n");
      write_error_entries(run.state, out);
    }
    out.write("\n");
    out.write(run.netmail.frame_footer);
    if (run.state.help) (void)append_text(ctx.fs, ctx.cfg.helpfile.view(), out);
  });
  pause_in_menu(ctx);
  return result;
}

int reply_errors(MailRun& run, std::string_view text, std::optional<std::string_view> log_text_override) {
  Context& ctx = run.ctx;
  MessageState& state = run.state;
  state.help = true;
  state.error_log = true;
  const std::optional<std::string> path = next_msgname(ctx.fs, ctx.cfg, ctx.screen, run.netmail, ctx.cfg.mailpath.view());
  if (!path) return 1;
  const ECHO& work = ctx.work_echo;
  // Nothing was applied, so the reply goes to the sender read from the form; the stored messenger
  // may be someone else.
  const NODE& to = work.Msgr;
  const std::string name = name_without_folder(*path);
  show_and_log(ctx, format_text("Replying with message (%s) to %s at %d:%d/%d", name.c_str(), to.name.str().c_str(),
                                to.zone, to.net, to.node));
  const std::string tag = work.areatag.str();
  const int result = write_answer(run, *path, kReplySubject, 0, to, [&](TextStream& out) {
    load_hdrftr(ctx.fs, run.netmail, "ERRORS");
    out.write(run.netmail.frame_header);
    if (!tag.empty()) {
      out.write("\nYour submission for Area \"" + tag + "\" was not processed due to these errors.\n");
    } else {
      out.write("\nYour submission was not processed due to these errors.\n");
    }
    write_error_entries(state, out);
    // A full list gets this line even when its last entry was also the last error.
    if (state.error_count == kMaxErrors) out.write(kTooManyErrors);
    out.write(text);
    out.write("\n");
    out.write(run.netmail.frame_footer);
    (void)append_text(ctx.fs, ctx.cfg.helpfile.view(), out);
  });

  // Reached even when the reply could not be written, so the errors are still logged; the result
  // waits until the end.
  LogFile& errors = ctx.logs.error;
  log_text(ctx, errors, "Your submission for Area \"" + tag + "\" was not processed due to these errors.\n");
  for (int i = 0; i < state.error_count; ++i) {
    log_text(ctx, errors, state.errors[static_cast<std::size_t>(i)].line);
    log_text(ctx, errors, state.errors[static_cast<std::size_t>(i)].message);
  }
  if (state.error_count == kMaxErrors) log_text(ctx, errors, kTooManyErrors);
  log_text(ctx, errors, log_text_override ? *log_text_override : text);
  // Emptied only now because both the reply and the log read the list. The stored texts stay, but
  // the count makes them unreachable.
  state.error_count = 0;
  pause_in_menu(ctx);
  return result;
}

int send_hijack_warning(MailRun& run, std::string_view text) {
  Context& ctx = run.ctx;
  const std::optional<std::string> path = next_msgname(ctx.fs, ctx.cfg, ctx.screen, run.netmail, ctx.cfg.mailpath.view());
  if (!path) return 1;
  // The update was refused before any merge, so this is still the messenger of the previous
  // submission.
  const NODE& to = ctx.current_echo.Msgr;
  const std::string name = name_without_folder(*path);
  show_and_log(ctx, format_text("Sending Hijack warning message (%s) to %s at %d:%d/%d", name.c_str(),
                                to.name.str().c_str(), to.zone, to.net, to.node));
  // The extra attribute is 0, so a HOLD option in the refused form does not carry over to this
  // message.
  const int result = write_answer(run, *path, kHijackSubject, 0, to, [&](TextStream& out) {
    load_hdrftr(ctx.fs, run.netmail, "HIJACK");
    out.write(run.netmail.frame_header);
    out.write(text);
    FormatBuffer format;
    // When the format cannot be loaded, the warning still goes out, just without the formatted
    // entry.
    if (load_format(ctx, format, kHijackFormat) == 0) (void)like_entry(ctx, format, out);
    out.write("\n");
    out.write(run.netmail.frame_footer);
  });
  pause_in_menu(ctx);
  return result;
}

}  // namespace vellomar
