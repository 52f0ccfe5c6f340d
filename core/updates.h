#pragma once
// Changes of an echo's standing: adding, dropping, merging an update, marking deleted,
// refreshing (UPDATE), activating, and the follow-up actions that may come after. Each
// stamps the record's dates and status, writes it to the database, logs the change and
// appends a history entry. Every one leaves the current echo holding the record it changed
// and the database position just behind it.
#include <optional>
#include <string_view>

#include "platform/fatal_end.h"
#include "platform/status.h"

namespace vellomar {

struct Context;

// A write that failed ends the run: "Cannot write <file>: <reason>" on the error output
// and in ERROR.LOG, exit code 13 for the database (as for mail processing) and 1 for any
// other file. What was written before stays; nothing is logged as done that was not.
inline constexpr int kDatabaseWriteFailedCode = 13;
inline constexpr int kFileWriteFailedCode = 1;
FatalEnd cannot_write_end(const Status& why, int code);

// The result of add_echo and merge_update when the echo is written but its history entry is
// not: "Can't write VELLOMAR.HIS" has been said on the console and, with the reason, in the
// log, and the caller's run must not end as a success.
inline constexpr int kHistoryNotWritten = 2;

// Says that VELLOMAR.HIS could not take an entry: the console line, the log with the reason.
void report_history_failure(Context& ctx, const Status& why);

// Appends the work echo to the database as a new echo and extends the tag index by one
// element (no rebuild), so find_echo finds it at once. Result 0, 1 when the append fails
// (the history entry is written before the append and stays), or kHistoryNotWritten.
int add_echo(Context& ctx);

// DROP (also DELETE <tag>, -d and the menu's D): marks the echo Deleted and asks the
// follow-up questions (through ctx.prompt). Without a tag it prompts for one. Result 0, also
// for an unknown tag (then nothing happens); "Deleting echo" is logged once the record is
// written. The end of the run when the record or its history entry cannot be written, or a
// question gets no answer.
OrEnd<int> drop_echo(Context& ctx, std::optional<std::string_view> tag);

// Merges the work echo (a submission's fields) into the current echo (the stored entry)
// and writes it back. `moderator_count` is the submission reader's count of moderator lines
// taken from the message: when it is not 0, Mod[0] to Mod[2] are replaced as a whole.
// `new_password` is the second value of the submission's password keyword; when not empty
// it becomes the echo's password (the log names the echo only). Result 0, 1 when the
// record cannot be written, or kHistoryNotWritten.
int merge_update(Context& ctx, int moderator_count, std::string_view new_password = {});

// Marks the current echo Deleted for a deletion submission: status, deletion and update
// dates, and the whole messenger (name, addresses and email) from the work echo. The caller writes the
// history entry. Result 0, or 1 when the record cannot be written.
int mark_deleted(Context& ctx);

// UPDATE: `target` a tag or "@" and a group abbreviation (empty: none given, so only menu
// mode asks for one), `switch_word` empty or a word such as "/YYNN" or "/AS". Refreshes the
// echo (or every echo of the group that is not Deleted: the keeper named the group, not a
// deleted echo in it; a tag named alone is revived); a switch word decides the follow-up
// actions, else they are asked. Result 0, or 1 when the echo is not found or a read fails;
// the end of the run when a write fails or a question gets no answer.
OrEnd<int> update_echo(Context& ctx, std::string_view target, std::string_view switch_word);

// The follow-up actions a switch word asks for: by position after the "/" each 'Y' in turn
// announces, notifies, forwards and submits the rule file; then, anywhere in the word, 'A'
// announces, 'N' notifies, 'S' forwards and 'R' submits the rule file (when there is one).
// Both rules apply, so an action may run twice.
void update_actions(Context& ctx, std::string_view switch_word);

// The same actions as (Y/n) questions through ctx.prompt; the rule file question only when
// the echo has one.
MaybeEnd ask_update_actions(Context& ctx);

// ACTIVATE `tag` (empty: none given). Makes the echo Active without touching its dates, then
// asks the follow-up questions. Result 0, or 1 when not found; the end of the run when a
// write fails or a question gets no answer.
OrEnd<int> activate_echo(Context& ctx, std::string_view tag);

}  // namespace vellomar
