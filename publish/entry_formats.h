#pragma once
// The fixed layouts of one echo: the short list line, the outdated line, the long entry,
// the submission form and the HTML entry, plus the rule file pager. Each layout reads
// ctx.current_echo, writes to the stream, never changes the record, begins with a line
// end and ends without one (the next entry or the caller supplies it). All return 0.
#include <string>
#include <string_view>

#include "core/echo_record.h"
#include "core/text_stream.h"
#include "platform/status.h"

namespace vellomar {

struct Context;

int short_entry(Context& ctx, TextStream& out);
int outdated_entry(Context& ctx, TextStream& out);
int long_entry(Context& ctx, TextStream& out);
int form_entry(Context& ctx, TextStream& out);
int html_entry(Context& ctx, TextStream& out);
// Pages ctx.cfg.rulepath + RuleFile on the console, 22 lines a page, waiting for a key
// after each ("Q" or "'" stops). A RuleFile that is not a plain file name is never opened.
// A missing file shows nothing; one that is there but cannot be opened (a FIFO, a folder,
// no permission) sets `why`, when given, to the file and the system's reason. Result 0.
int show_rules(Context& ctx, TextStream& out, Status* why = nullptr);

// Word-wraps the current echo's LongDesc at 55 columns: each line is `line_prefix`, the
// next 55 characters filled up to 55, and the rest of a word the cut divided. Writes
// nothing when LongDesc is empty.
void wrap_description(Context& ctx, TextStream& out, std::string_view line_prefix);

// Shared pieces, also used by the format file layout.
// "%d:%d/%d" and ".%d" for a non-zero point; "" for a NODE without a net.
std::string node_address_text(const NODE& n);
// "Jan" .. "Dec"; "???" for a month outside 1-12.
const char* month_abbreviation(int month);

}  // namespace vellomar
