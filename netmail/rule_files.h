#pragma once
// Rule files: the plain texts in rulepath named by each echo's RuleFile. A moderator renews
// one by attaching the file to a netmail (the mailer leaves it in filespath) or by sending
// the rules as the text of a "MOD RUL" message; the keeper can pass them on to the outside
// echolist service as a file attach or as text.
//
// Every rule-file name that comes from outside (a message subject, the "Rule" keyword, a
// stored RuleFile a MOD RUL message writes to) must be a plain file name: a name that could
// reach another folder is refused, and no file outside rulepath and filespath is read,
// written, moved or deleted because of it.
#include <optional>
#include <string>
#include <string_view>

#include "netmail/mail_run.h"
#include "platform/fatal_end.h"

namespace vellomar {

inline constexpr std::size_t kRuleNameLimit = 13;
inline constexpr std::size_t kAttachSubjectLimit = 71;
inline constexpr std::uint16_t kRuleAttachAttribute = 0x0110;  // Local and File attached, nothing else
inline constexpr const char* kFilesList = "FILES.BBS";

// The file name a file-attach subject names: the text after its last separator ("\" or "/",
// or a drive prefix), cut to 13 characters. nullopt when the subject is not a usable name:
// empty, a "." or ".." step anywhere in the path, or a control character.
std::optional<std::string> rule_name_from_subject(std::string_view subject);

// "%-12.12s  Rules for %s echo", the line FILES.BBS gets for a new rule file.
std::string files_bbs_line(std::string_view rule_file, std::string_view tag);

// "%8s.RUL" from the tag: right-aligned in eight columns and cut to eight characters.
std::string modrul_rule_name(std::string_view tag);

// The attached rule file of the message in the run's header buffer, whose body is `text`.
// 0 when the rule file was taken; 1 otherwise (refused, missing, colliding, not written).
int update_rules(MailRun& run, std::string_view text);

// Moves filespath\name into rulepath (a copy in 256-byte blocks when the rename fails),
// adding the FILES.BBS line for a new name. 0; 1 refused, missing or a short copy; 2 the
// source could not be opened; 3 the destination could not be created.
int move_rulefile(MailRun& run, std::string_view name);

// A "MOD RUL" message whose body is `text`. 0 when the rule text was stored, 1 otherwise.
int read_modrul(MailRun& run, std::string_view text);

// "Rule file submission reply" to the current echo's messenger. 0, or 1 when not written.
int reply_rules(MailRun& run);

// The recipient of a rule submission asked for on SUBMIT's command line: "TO" and an address
// right after it. A name before the address gets no rules.
struct RuleRecipientWords {
  std::string_view to, address;
};

// Submits the current echo's rule file to the outside list keeper (ruletype 1 as a file
// attach, 2 as text). `new_password`: the second password word of the submission being
// processed, empty outside one. 0; 1 no rule file, no address, no name or not written;
// 3 the message could not be created.
OrEnd<int> send_rules(Context& ctx, NetmailState& netmail, const RuleRecipientWords& words,
                      std::string_view new_password = {});

// Sets the file's date and time to now. 0, or 1 when it could not be set.
int touch_file(FileSystem& fs, const Clock& clock, const std::string& path);

}  // namespace vellomar
