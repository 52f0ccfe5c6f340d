#pragma once
// Forwarding an echo's listing to the outside echolist service (SUBMIT, the "Forward
// submissions" setting, the follow-up actions): the submission form of the entry, sent as
// netmail from SubmitFrom to the group's keeper or OtherListKeeper.
#include <optional>
#include <string_view>

#include "core/echo_record.h"
#include "output/netmail_writer.h"
#include "platform/fatal_end.h"

namespace vellomar {

struct Context;

// SUBMIT's words behind the selector: "TO", then an address, or a one-word name and an
// address. All empty when the command gave none.
struct SubmitWords {
  std::string_view to, first, second;
};

// The recipient SUBMIT's words ask for. Without "TO": nullopt in `asked`, the lookup
// decides. With "TO" and no number at the start of either word: `usable` is false.
struct AskedRecipient {
  bool asked = false;
  bool usable = false;
  NODE node;
};
AskedRecipient recipient_from_words(const SubmitWords& words, std::uint16_t default_zone);

// Forwards the current echo's listing. `new_password` is the second password word of the
// submission being processed (empty outside one). 0; 1 no message name, no usable address,
// or the body could not be written; 3 the file could not be created.
OrEnd<int> submit_echo(Context& ctx, NetmailState& netmail, const SubmitWords& words,
                       std::string_view new_password = {});

// SUBMIT <tagspec|@group> [TO address | TO name address]: every selected echo forwarded,
// then its rule file submitted when it has one. 0, or 1 when the database cannot be read.
OrEnd<int> submit_echoes(Context& ctx, NetmailState& netmail, std::string_view selector, const SubmitWords& words);

}  // namespace vellomar
