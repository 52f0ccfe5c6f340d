#pragma once
// The netmail writer: stored messages (*.MSG) in the mail folders, their numbering, the
// addressing and control lines, the frame texts that open and close each kind of message,
// and the tear line.
//
// One message, as every sender writes it:
//   next_msgname(mailpath)             no name: the message is not written
//   header.subject, set_msgattr
//   open_message(path, write_msghead)  binary header and control lines, reopened as text
//   body text ("\n" becomes CR LF), frame texts from load_hdrftr
//   end_msg
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "core/config_record.h"
#include "core/echo_record.h"
#include "core/text_stream.h"
#include "core/message_header.h"
#include "core/netmail_state.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace vellomar {

struct Context;

// Start-up: the counters from the message files in mailpath and rcvdpath. Shows
// "\n%d message%s found in mail area %s" when the folder holds any. Result 0.
int highmail(FileSystem& fs, const CFG& cfg, Screen& screen, NetmailState& state);
int highrcvd(FileSystem& fs, const CFG& cfg, Screen& screen, NetmailState& state);
// The run's writer state (ctx.netmail), its counters taken from the two folders the first
// time it is asked for: at start-up in a run, on first use where a test skips start-up.
NetmailState& run_netmail(Context& ctx);

// The path of the next new message in `folder`, in the program's own spelling ("MAIL\13.MSG");
// create it under stored_message_name(). mailpath and rcvdpath take their counter and raise
// it; another folder is searched for its highest number.
std::optional<std::string> next_msgname(FileSystem& fs, const CFG& cfg, Screen& screen, NetmailState& state,
                                        std::string_view folder);
// A caller that deleted the message it had just created in mailpath gives its number back.
void give_back_msgnumber(NetmailState& state);
// The name a message is created under on disk: the last component in lower case
// ("MAIL\13.MSG" -> "MAIL\13.msg"), as tossers sharing the folder open only "N.msg".
std::string stored_message_name(std::string_view path);

// The attribute word from the netmail defaults: Local, plus Private, Crash, Kill/Sent and
// Hold as `replybit` says.
void set_msgattr(const CFG& cfg, MessageHeader& header);

// "05 Mar 03  14:07:08": the seconds are always 08.
std::string msg_date_text(const CivilTime& local);
// The 8-character MSGID serial: seconds, minutes, hours, day of the week, month (0 = January).
std::string msgid_serial(const CivilTime& local);
// "8:8101/999", ".5" for a point, "@domain" when the NODE has one.
std::string msgid_address(const NODE& n);

// Fills the addressing fields (routing a message for an email address through the
// InternetGateway when it has a net), writes the 190 header bytes and the control lines,
// and the "To:" line for an email recipient. Waits one second before the MSGID line.
// Result 0, or 1 when a write failed (nothing more is written).
int write_msghead(Clock& clock, const CFG& cfg, MessageHeader& header, std::string_view from_name,
                  const NODE& from, const NODE& to, File& file);
// The same for an answer whose to-name and destination the caller has set: from ListKeeper,
// no gateway, no "To:" line.
int write_replyhead(Clock& clock, const CFG& cfg, MessageHeader& header, File& file);

// NAME.HDR and NAME.FTR of the current folder into the frame buffers (a missing file leaves
// its buffer empty). An ESC as the file's last byte is dropped when the file has no CR LF
// line ends (the test looks at the last place of a buffer as long as the file).
void load_hdrftr(FileSystem& fs, NetmailState& state, std::string_view kind);

// Copies a text file into a body; "\n---" is written as "\n-!-" so no copied line ends a
// form. A file that cannot be opened adds nothing (result 1, else 0).
int append_text(FileSystem& fs, std::string_view name, TextStream& out);

// "\r--- Vellomar 3.48\r", two NUL bytes, then the file is closed. The result tells whether
// everything written since the file was opened reached it.
Status end_msg(std::unique_ptr<TextFileStream> body);

// Steps 3 and 4 of the body frame: creates `path` (as stored_message_name), lets
// `write_head` write the header and control lines in binary, closes it and opens it again for
// appending in text mode.
enum class MessageOpen { kOk, kNotCreated, kNotReopened };
struct OpenedMessage {
  MessageOpen result = MessageOpen::kNotCreated;
  std::unique_ptr<TextFileStream> body;  // set only with kOk
  Status why;                             // the system's reason when not kOk
};
// kNotCreated: the file could not be created or its header not written; nothing is left on
// disk. kNotReopened: the console shows "\nCan't write %s".
OpenedMessage open_message(FileSystem& fs, Screen& screen, const std::string& path,
                           const std::function<int(File&)>& write_head);

}  // namespace vellomar
