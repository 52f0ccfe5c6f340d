#pragma once
// Answers to queries that anybody may send by netmail: the echolist query (a message to an
// ECHO* name whose subject begins with ECHO and holds QUE) gets the echoes its search words
// find, in the form its switches choose; the cookbook query (to a COOK* name) gets the
// recipes whose titles match its subject. Each answer is one "Query response" message in
// mailpath. The caller marks, saves and deletes the query afterwards, answered or not.
#include <string_view>

#include "core/text_stream.h"
#include "netmail/query_reader.h"
#include "core/message_header.h"
#include "output/netmail_writer.h"

namespace vellomar {

struct Context;

inline constexpr const char* kQueryHelpFile = "VELLOMAR.QUE";
inline constexpr const char* kQueryAnswerSubject = "Query response";

// Answers the query whose header is `query` and whose text (after the header, up to its NUL)
// is `text`. The answer is always Private and Local, never routed by the netmail defaults.
// netmail.header becomes the answer's header. Result 0, or 1 when no answer was written.
int query_reply(Context& ctx, NetmailState& netmail, const MessageHeader& query, std::string_view text);

// One search word, run in the settings' search mode; what it finds goes into `answer` in
// the settings' response form.
void query_search(Context& ctx, const QuerySettings& settings, std::string word, TextStream& answer);
// The current echo in the settings' response form; `word` is the search word it was found by.
void query_respond(Context& ctx, const QuerySettings& settings, std::string_view word, TextStream& answer);

// Answers a cookbook query with the recipes of cookpath whose titles match its subject. The
// answer follows the configured netmail defaults. Result 0, or 1 when no answer was written.
int cookbook_reply(Context& ctx, NetmailState& netmail, const MessageHeader& query, std::string_view text);

}  // namespace vellomar
