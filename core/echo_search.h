#pragma once
// The incremental searches of the echo database: by tag pattern, by moderator, by group and
// by keyword in the descriptions. Each call reads on from where the last one stopped (or
// from record 0 when `resume` is 0), loads the next matching record as the current echo and
// leaves the position just behind it, so a caller lists every match by calling with 0 and
// then with any other value until the result is 1.
//
// Result 0: a match is the current echo. Result 1: no further record matches (the current
// echo then holds the last record read), or no search text could be had. Without a text
// the search asks for one in menu mode and gives 1 otherwise.
#include <optional>
#include <string>
#include <string_view>

namespace vellomar {

struct Context;

// Search texts hold at most this many characters; a longer one is cut.
inline constexpr std::size_t kSearchTextLimit = 35;
inline constexpr std::size_t kGroupTextLimit = 5;

// match_tagspec(text, areatag). Each '_' of the text stands for a blank.
int find_by_tagspec(Context& ctx, std::optional<std::string_view> text, int resume);
// match_tagspec(text, name) over Mod[0], Mod[1] and Mod[2]; the messenger and the last two
// co-moderators do not count. Each '_' stands for a blank, so JOHN_SMITH is one word.
int find_by_moderator(Context& ctx, std::optional<std::string_view> text, int resume);
// The group equals the text (letter case ignored); '_' is kept as it is.
int find_by_group(Context& ctx, std::optional<std::string_view> text, int resume);
// Any of: the ShortDesc taken as a tag pattern matches the keyword, the keyword as a
// pattern occurs in the ShortDesc, and the same two for the LongDesc. Each '_' stands for
// a blank. The matcher turns a leading "*" of the keyword into "."; when `keyword` is
// given, that change is made in it too, so a caller continuing the search (and showing the
// keyword) sees it. A null `keyword` asks for one, as the others do.
int find_by_keyword(Context& ctx, std::string* keyword, int resume);

}  // namespace vellomar
