#pragma once
// Netmail about echoes to their moderators: notifications (NOTIFY, the follow-up actions,
// processed submissions) and deletion warnings (WARNINGS). Each message goes from
// ListKeeper and carries the echo's long entry between the frame texts of its kind.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/echo_record.h"
#include "output/netmail_writer.h"
#include "platform/fatal_end.h"

namespace vellomar {

struct Context;

// A name, and a net or an email address to reach it by.
bool reachable(const NODE& n);
// The same person: name and email equal (letter case ignored), same net and node.
bool same_person(const NODE& a, const NODE& b);

// One notification about the current echo, to Mod[0] or else its messenger. 0 sent; 1 no
// message name, nobody to notify (the number is given back, no file is left) or the body
// could not be written; 3 the file could not be created.
int notify_moderator(Context& ctx, NetmailState& netmail, std::string_view subject);
// One notification to each reachable Mod[0] to Mod[2] and one to the messenger unless he is
// one of them. 0, 1 or 3 as above.
int notify_moderators(Context& ctx, NetmailState& netmail, std::string_view subject);

// The edit screen's, the browser's and the follow-up actions' notifications: the console
// and log line, the NOTIFY frame texts, then notify_moderator (or notify_moderators).
int notify_current(Context& ctx, NetmailState& netmail);
int notify_current_all(Context& ctx, NetmailState& netmail);

// Whether a NOTIFY or SUBMIT selector takes the echo: "@group", "^moderator" and
// "~messenger" (names with blanks, `names` only for NOTIFY), "ALL" when `all_selects`, or a
// tagspec. An empty selector, and an "@" without a group, take nothing.
bool selector_takes(std::string_view selector, const ECHO& echo, bool names, bool all_selects);
// "^First_Last" and "~First_Last" name "First Last".
std::string selector_with_blanks(std::string_view selector);

// The database loop of NOTIFY and SUBMIT: every record into the current echo in turn; a key
// pressed meanwhile asks "Continue (Y/n)?" (N ends the loop). `each` runs on each record and
// returns the end of the run, or Done to go on. 0, 1 when a read fails, or the end of the run.
OrEnd<int> for_each_record(Context& ctx, const std::function<MaybeEnd()>& each);

// NOTIFY <selector>; `ask_all` is slot 3, the selector of NOTIFY ALL. Without a selector the
// menu asks for a tag. 0, or 1 when the database cannot be read.
OrEnd<int> notify_echoes(Context& ctx, NetmailState& netmail, std::optional<std::string_view> selector,
                         std::optional<std::string_view> all_selector);
// NOTIFY ALL <selector>: every moderator of each selected echo ("*" without a selector).
OrEnd<int> notify_all_echoes(Context& ctx, NetmailState& netmail, std::optional<std::string_view> selector);

// "1st" ... "30th" for WarnCount 0 to 29; "humpteenth" from 30 on.
std::string warning_ordinal(unsigned warn_count);
// WARNINGS [ALL]: a warning to each echo not updated for more than WarnPeriod days, until
// it has had MaxWarnings of them. 0, or 1 when the database cannot be read or written. A
// warning sent whose history entry could not be written still counts; "Can't write
// VELLOMAR.HIS" is said once and, after the last echo, the run ends with kFileWriteFailedCode.
OrEnd<int> send_warnings(Context& ctx, NetmailState& netmail, bool all_moderators);

}  // namespace vellomar
