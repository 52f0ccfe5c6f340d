/*
 * Finds the next echo record that fits a tag pattern, moderator, group or keyword. Each finder
 * first settles its text through search_text, then hands scan_records a test to run on every
 * record read. Without a text it returns 1 before touching the database, so position and current
 * echo stay as they were. Between calls the place is kept only in the database position, so moving
 * it changes where a resumed search goes on.
 */
#include "core/echo_search.h"

#include <algorithm>

#include "console/prompts.h"
#include "core/context.h"
#include "core/database.h"
#include "platform/path.h"
#include "search/pattern_matcher.h"

namespace vellomar {
namespace {

constexpr const char* kTagspecPrompt = "\nEnter tagspec to search for : ";
constexpr const char* kModeratorPrompt = "\nEnter moderator to find : ";
constexpr const char* kGroupPrompt = "\nEnter group to find : ";
constexpr const char* kKeywordPrompt = "\nEnter keyword to search for : ";

// The text to search for: the one given, else (in menu mode only) the one typed at the
// prompt. Cut to `limit`; '_' becomes a blank unless `keep_underscores`.
std::optional<std::string> search_text(Context& ctx, std::optional<std::string_view> given, const char* prompt,
                                       std::size_t limit, bool keep_underscores) {
  std::string text;
  // An empty text still counts as given: it is searched for as it is, and no prompt appears.
  if (given) {
    text.assign(given->substr(0, limit));
  } else {
    if (!ctx.switches.menu_mode) return std::nullopt;
    ctx.screen.print("%s", prompt);
    text = read_line(ctx.screen, limit);
  }
  if (!keep_underscores) std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

// Steps through the records from record 0 (resume 0) or from the position, stopping at the
// first one `matches` accepts.
template <typename Test>
int scan_records(Context& ctx, int resume, Test matches) {
  // A failed seek gives the same 1 as a search without a match. Any resume value but 0 leaves the
  // position alone.
  if (resume == 0 && !ctx.db.seek_record(0)) return 1;
  while (ctx.db.read_next(ctx.current_echo)) {
    // Returning before another read keeps the position just behind the match, where the next call
    // resumes.
    if (matches(ctx.current_echo)) return 0;
  }
  return 1;
}

}  // namespace

int find_by_tagspec(Context& ctx, std::optional<std::string_view> text, int resume) {
  const std::optional<std::string> spec = search_text(ctx, text, kTagspecPrompt, kSearchTextLimit, false);
  if (!spec) return 1;
  return scan_records(ctx, resume, [&](const ECHO& e) { return match_tagspec(*spec, e.areatag.view()) == 1; });
}

int find_by_moderator(Context& ctx, std::optional<std::string_view> text, int resume) {
  const std::optional<std::string> name = search_text(ctx, text, kModeratorPrompt, kSearchTextLimit, false);
  if (!name) return 1;
  return scan_records(ctx, resume, [&](const ECHO& e) {
    for (std::size_t i = 0; i < 3; ++i) {
      if (match_tagspec(*name, e.Mod[i].name.view()) == 1) return true;
    }
    return false;
  });
}

int find_by_group(Context& ctx, std::optional<std::string_view> text, int resume) {
  // Five characters are all the six-byte group field holds beside its terminator, so "ABCDEF" is
  // cut and finds group "ABCDE".
  const std::optional<std::string> group = search_text(ctx, text, kGroupPrompt, kGroupTextLimit, true);
  if (!group) return 1;
  return scan_records(ctx, resume, [&](const ECHO& e) { return equal_ignoring_case(e.group.view(), *group); });
}

int find_by_keyword(Context& ctx, std::string* keyword, int resume) {
  std::optional<std::string_view> given;
  if (keyword != nullptr) given = *keyword;
  std::optional<std::string> word = search_text(ctx, given, kKeywordPrompt, kSearchTextLimit, false);
  if (!word) return 1;
  // The test holds the word by reference, so a change the matcher makes to it lasts for the
  // following tests and records. The result is kept until that change has been copied back. Just
  // the first character is copied: "*my_tag" becomes ".my_tag" for the caller, underscore intact,
  // while the search itself used a blank.
  const int result = scan_records(ctx, resume, [&](const ECHO& e) {
    return match_tagspec(e.ShortDesc.view(), *word) == 1 || pmatch(*word, e.ShortDesc.view()) == 1 ||
           match_tagspec(e.LongDesc.view(), *word) == 1 || pmatch(*word, e.LongDesc.view()) == 1;
  });
  // The matcher's one change to the keyword: a leading '*' became '.'.
  if (keyword != nullptr && !keyword->empty() && !word->empty() && (*keyword)[0] == '*' && (*word)[0] == '.') {
    (*keyword)[0] = '.';
  }
  return result;
}

}  // namespace vellomar
