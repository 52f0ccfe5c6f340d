#pragma once
// Announcements of new, changed and deleted echoes: echomail messages into the packet in
// the secure inbound folder, posted in the group's announcement area.
#include <optional>
#include <string_view>

#include "output/netmail_writer.h"
#include "platform/fatal_end.h"

namespace vellomar {

struct Context;

// What the submission being processed says about the echo; both clear outside MSGS, so an
// announcement made by a command carries "Update - ".
struct AnnouncementWords {
  bool new_echo = false;
  bool deletion = false;
};

// Announces the current echo in its group's area (else the configured one, else its own).
// 0, or 1 when the packet could not be written.
OrEnd<int> announce_echo(Context& ctx, NetmailState& netmail, AnnouncementWords words = {});

// The list of every deleted echo in the configured area. 0, or 1 when the database could
// not be read (the message is still ended) or the packet could not be written.
int announce_deleted(Context& ctx, NetmailState& netmail);

// ANNOUNCE <tag|DELETED>: without a word the menu asks for a tag. 0, or 1 when the echo is
// not found.
OrEnd<int> announce(Context& ctx, NetmailState& netmail, std::optional<std::string_view> tag,
                    AnnouncementWords words = {});

}  // namespace vellomar
