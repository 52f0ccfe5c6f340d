#pragma once
// What the handlers of the netmail folder share while one MSGS run goes through it: the
// program's context (configuration, echo buffers, database, logs, screen), the netmail
// writer's state of the run, the state of the message being handled, and the follow-up
// mail of the run.
#include <string_view>

#include "core/context.h"
#include "netmail/follow_up_mail.h"
#include "netmail/message_state.h"
#include "netmail/reader_notes.h"
#include "output/netmail_writer.h"

namespace vellomar {

// For its whole life the run is ctx.follow_up: the announcements, notifications and
// forwarded listings that applying a submission starts (from add_echo and merge_update as
// well) go out as mail numbered from the run's counters and worded from the message state.
// The actions in place before are back when the run ends.
struct MailRun {
  MailRun(Context& context, NetmailState& writer)
      : ctx(context), netmail(writer), netmail_failures_before(writer.write_failures), follow_ups(context, writer, SubmissionFlags{state.new_echo, state.deletion,
                                                                                    state.new_password}) {}
  Context& ctx;
  NetmailState& netmail;  // owned by the run's caller: the counters live for the whole run
  const int netmail_failures_before;  // netmail.write_failures when the run began
  MessageState state;
  ScopedFollowUpMail follow_ups;  // after `state`, whose flags it reads
  // Replies, marks and copies of this run that could not be written. Each was said on the
  // console and in the log where it happened; the run goes on with the other messages and
  // ends with a non-zero code when it is over.
  int write_failures = 0;
  // Those, and the announcements, notifications and forwarded listings of this run that
  // could not be written (counted in the writer state by the code that wrote them).
  int failures() const { return write_failures + netmail.write_failures - netmail_failures_before; }
};

// The readers' notes go to the run's activity log and screen.
class RunNotes final : public ReaderNotes {
 public:
  explicit RunNotes(Context& ctx) : ctx_(ctx) {}
  void log(std::string_view message) override;
  void console(std::string_view text) override;

 private:
  Context& ctx_;
};

// In menu mode each reply waits for a key, so the keeper sees what was sent.
void pause_in_menu(Context& ctx);

}  // namespace vellomar
