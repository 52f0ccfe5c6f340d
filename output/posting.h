#pragma once
// POST: an echo's rules or its listing for checking, or any text file, posted as echomail
// into the packet in the secure inbound folder.
#include <functional>
#include <optional>
#include <string_view>

#include "console/screen.h"
#include "core/config_record.h"
#include "core/echo_record.h"
#include "core/logs.h"
#include "core/text_stream.h"
#include "output/netmail_writer.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace vellomar {

// What a posting needs from the run.
struct PostTools {
  FileSystem& fs;
  Clock& clock;
  const CFG& cfg;
  Screen& screen;
  LogFile& activity;
  NetmailState& netmail;
  // Set when the packet could not be created, opened or written: the caller reports it and
  // the run does not end as a success.
  Status write_error{};
};

// The echo's rule file (rulepath and RuleFile) into the echo itself. `typed_tag` is the tag
// as the keeper typed it, for the console and log lines. 0 posted; 1 the rule file is missing
// or the message could not be written; 3 the rule file is there but could not be read (a
// FIFO, a folder, no permission): nothing is posted, and `why`, when given, holds the file
// and the system's reason.
int post_rules(PostTools& tools, const ECHO& echo, std::string_view typed_tag, Status* why = nullptr);
// The echo's listing, framed by QUERY.HDR and QUERY.FTR, into the echo for its moderator to
// check; `entry` writes the listing. 0, or 1 when the message could not be written.
int post_query(PostTools& tools, const ECHO& echo, const std::function<void(TextStream&)>& entry);
// A text file into `area`; lines beginning with "---" are defused. 0, or 1.
int post_file(PostTools& tools, std::string_view file, std::string_view area);

}  // namespace vellomar
