#pragma once
// Applying a moderator's submission (an update, a new echo or a deletion) to the database,
// and the netmail that answers it: the confirmation, the error reply and the hijack warning.
//
// The outgoing messages of one submission come in a fixed order: the announcement packet,
// the confirmation reply, the moderator notifications, the forwarded listing; for a refused
// password the error reply, then the hijack warning. The announcement, notifications and
// forwarding go through ctx.follow_up, the run's follow-up mail (MailRun).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "netmail/mail_run.h"

namespace vellomar {

// The results that end an MSGS run: the database could not be written; a follow-up action
// ended the run (its end waits in run.follow_ups).
inline constexpr int kSubmissionDatabaseFailed = 1;
inline constexpr int kSubmissionRunEnded = 2;

// The form in `text` (a message's body, or a text file's) for the sender in the run's header
// buffer. Result 0 when the message is finished (applied, refused or ignored);
// kSubmissionDatabaseFailed when the database could not be written, kSubmissionRunEnded when
// a follow-up action ended the run; in both the message must stay where it is.
int apply_submission(MailRun& run, std::string_view text);

// Whether the work echo may change the current echo. 1 accepted (a first password is taken
// into the current echo, to be written by the caller); 0 refused, after the error reply to
// the submitter and the hijack warning to the echo's messenger.
int check_password(MailRun& run);

// The confirmation to the current echo's messenger (the submitter, after the change).
// 0, or 1 when the message could not be written.
int reply_received(MailRun& run);

// The error reply to the submitter, closing with `text`. `log_text` replaces `text` in the
// error log when the text holds what must not be logged (a password). Empties the error
// list. 0, or 1 when the message could not be written.
int reply_errors(MailRun& run, std::string_view text, std::optional<std::string_view> log_text = std::nullopt);

// The warning to the current echo's messenger that someone else tried to change the echo.
// 0, or 1 when the message could not be written.
int send_hijack_warning(MailRun& run, std::string_view text);

// One answer from the keeper to `to`: a fresh header (times read, cost and reply links 0),
// the subject, the netmail defaults plus `extra`, then the body. 0 written; 1 not: the
// console has said "Can't write", the activity log has the reason, nothing half-written is
// left in the folder, and the run counts the failure.
int write_answer(MailRun& run, const std::string& path, std::string_view subject, std::uint16_t extra, const NODE& to,
                 const std::function<void(TextStream&)>& body);

// Every collected error's two texts, in order.
void write_error_entries(const MessageState& state, TextStream& out);

}  // namespace vellomar
