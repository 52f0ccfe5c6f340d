#pragma once
// MSGS: the netmail folder the mailer shares with us, message by message in the order of
// their numbers. Each message is classified by its to-name, destination and subject and
// handed to its handler; a handled message is marked received, saved into rcvdpath when
// configured, and deleted. A message for someone else, or of a kind the configuration says
// to ignore, stays in the folder untouched.
#include <optional>
#include <string>
#include <string_view>

#include "netmail/mail_run.h"
#include "platform/fatal_end.h"

namespace vellomar {

// The exit code of a run whose database could not be written while a submission was applied.
inline constexpr int kDatabaseWriteExitCode = 13;

// `folder` (without its closing backslash) or, when none is given, mailpath. Result 0 (1 or
// 2 when the list of names could not be built), or the end of the run with
// kDatabaseWriteExitCode when the database could not be written, or the end a follow-up
// action met (a group file of another version): the message that was being applied stays in
// the folder, and no later message is touched. A reply, mark, copy or deletion that could
// not be written is said where it happens and the other messages are still handled; the run
// then ends with kFileWriteFailedCode. During the run ctx.follow_up is the run's
// follow-up mail (MailRun), so the switched-on announcements, notifications and forwarded
// listings go out as mail.
OrEnd<int> process_mail(Context& ctx, NetmailState& netmail, std::optional<std::string_view> folder);

// One message file. 0, or 1 when the database could not be written or a follow-up action
// ended the run (the file then stays).
int process_message(MailRun& run, const std::string& path);

// Sets the Received bit in the file's header.
void mark_received(MailRun& run, const std::string& path);
// Copies the file into rcvdpath under its next number, with the source's date and time.
void save_message(MailRun& run, const std::string& path);

}  // namespace vellomar
