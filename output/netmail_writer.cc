#include "output/netmail_writer.h"

#include "core/context.h"

#include <span>
#include <vector>

#include "platform/format.h"
#include "platform/path.h"

namespace vellomar {
namespace {

constexpr char kSoh = '\x01';
constexpr char kEsc = '\x1B';
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

Status write_bytes(File& file, std::string_view bytes) {
  return file.write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The decimal number a name begins with; 0 when it begins with anything else. Kept below
// the 16-bit limit so a stray "99999.MSG" cannot turn the counter negative.
int leading_number(std::string_view name) {
  int value = 0;
  for (char c : name) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > 32766) return 32766;
  }
  return value;
}

// highmail and highrcvd: names that do not begin with a number count as 0, so they never
// raise the counter.
int scan_folder(FileSystem& fs, std::string_view folder, Screen& screen) {
  std::vector<DirEntry> names;
  if (!fs.find(std::string(folder) + "*.MSG", names).ok() || names.empty()) return 1;
  screen.print("\n%d message%s found in mail area %s", static_cast<int>(names.size()),
               names.size() == 1 ? "" : "s", std::string(folder).c_str());
  int highest = 0;
  for (const DirEntry& e : names) highest = std::max(highest, leading_number(e.name));
  return highest + 1;
}

bool message_exists(FileSystem& fs, const std::string& pattern) {
  std::vector<DirEntry> found;
  return fs.find(pattern, found).ok() && !found.empty();
}

// A folder other than the two configured ones: the highest n.MSG below the first hundred
// that holds a file, plus one.
std::optional<std::string> search_other_folder(FileSystem& fs, Screen& screen, const std::string& folder) {
  int bound = 99;
  for (int d = 9; d >= 1; --d) {
    if (message_exists(fs, folder + std::to_string(d) + "??.MSG")) {
      bound = d * 100 + 99;
      break;
    }
  }
  for (int n = bound; n >= 1; --n) {
    if (message_exists(fs, folder + std::to_string(n) + ".MSG")) return folder + std::to_string(n + 1) + ".MSG";
  }
  const std::string first = folder + "1.MSG";
  screen.print("\nCan't get msgnumber - starting at %s", first.c_str());
  return first;
}

std::string control_lines(const MessageHeader& h) {
  std::string lines = format_text("%cINTL %d:%d/%d ", kSoh, h.dest_zone, h.dest_net, h.dest_node);
  lines += format_text("%d:%d/%d\r\n", h.orig_zone, h.orig_net, h.orig_node);
  if (h.orig_point != 0) lines += format_text("%cFMPT %d\r\n", kSoh, h.orig_point);
  if (h.dest_point != 0) lines += format_text("%cTOPT %d\r\n", kSoh, h.dest_point);
  return lines;
}

std::string id_lines(Clock& clock, const NODE& origin) {
  clock.sleep_one_second();  // consecutive messages never share a serial
  std::string lines = format_text("%cMSGID: ", kSoh) + msgid_address(origin) + " " + msgid_serial(clock.local_now()) + "\r\n";
  lines += format_text("%cPID: %s %s\r", kSoh, kProgramName, kProgramVersion);
  return lines;
}

// The header bytes, then the control lines and `trailer`, each write checked. The buffer may
// still hold the header of the message being answered, so the words a new message always
// has at 0 are set here, whatever was read into them.
int write_head_and_lines(Clock& clock, MessageHeader& h, std::string_view domain, File& file,
                         std::string_view trailer) {
  h.times_read = 0;
  h.cost = 0;
  h.reply_to = 0;
  h.next_reply = 0;
  if (!file.write(write_message_header(h)).ok()) return 1;
  NODE origin;
  origin.zone = h.orig_zone;
  origin.net = h.orig_net;
  origin.node = h.orig_node;
  origin.point = h.orig_point;
  origin.domain.assign(domain);
  std::string lines = control_lines(h) + id_lines(clock, origin);
  lines.append(trailer);
  return write_bytes(file, lines).ok() && file.flush().ok() ? 0 : 1;
}

// Bytes as a text-mode read gives them: CR LF becomes LF.
std::string text_mode(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

bool read_text_file(FileSystem& fs, std::string_view name, std::string& text) {
  std::string raw;
  if (!fs.read_file(std::string(name), raw).ok()) return false;
  text = text_mode(raw);
  return true;
}

// The file's text in a zero-filled buffer as long as the file; an ESC in the buffer's last
// place is dropped. Where the text-mode read took CR LF pairs down to LF, the text is shorter
// than the file and that place holds the zero fill, so such a file keeps a final ESC.
std::string frame_text(FileSystem& fs, const std::string& name) {
  std::string raw;
  if (!fs.read_file(name, raw).ok()) return {};
  std::string text = text_mode(raw);
  text.resize(raw.size(), '\0');
  if (!text.empty() && text.back() == kEsc) text.back() = '\0';
  return text.substr(0, text.find('\0'));  // the buffer is used as a C string
}

}  // namespace

NetmailState& run_netmail(Context& ctx) {
  if (!ctx.netmail.counted) {
    (void)highmail(ctx.fs, ctx.cfg, ctx.screen, ctx.netmail);
    (void)highrcvd(ctx.fs, ctx.cfg, ctx.screen, ctx.netmail);
    ctx.netmail.counted = true;
  }
  return ctx.netmail;
}

int highmail(FileSystem& fs, const CFG& cfg, Screen& screen, NetmailState& state) {
  state.mail_counter = scan_folder(fs, cfg.mailpath.view(), screen);
  return 0;
}

int highrcvd(FileSystem& fs, const CFG& cfg, Screen& screen, NetmailState& state) {
  state.rcvd_counter = scan_folder(fs, cfg.rcvdpath.view(), screen);
  return 0;
}

std::optional<std::string> next_msgname(FileSystem& fs, const CFG& cfg, Screen& screen, NetmailState& state,
                                        std::string_view folder) {
  const std::string f(folder);
  if (equal_ignoring_case(folder, cfg.mailpath.view())) return f + std::to_string(state.mail_counter++) + ".MSG";
  if (equal_ignoring_case(folder, cfg.rcvdpath.view())) return f + std::to_string(state.rcvd_counter++) + ".MSG";
  return search_other_folder(fs, screen, f);
}

void give_back_msgnumber(NetmailState& state) { --state.mail_counter; }

std::string stored_message_name(std::string_view path) {
  std::string name(path);
  const std::size_t start = name.size() - file_name_part(path).size();
  for (std::size_t i = start; i < name.size(); ++i) {
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
  }
  return name;
}

void set_msgattr(const CFG& cfg, MessageHeader& header) {
  std::uint16_t attribute = kAttrLocal;
  if (cfg.replybit & 0x01) attribute |= kAttrPrivate;
  if (cfg.replybit & 0x02) attribute |= kAttrCrash;
  if (cfg.replybit & 0x04) attribute |= kAttrKillSent;
  if (cfg.replybit & 0x08) attribute |= kAttrHold;
  header.attribute = attribute;
}

std::string msg_date_text(const CivilTime& t) {
  const char* month = (t.month >= 1 && t.month <= 12) ? kMonths[t.month - 1] : "???";
  return format_text("%02d %s %02d  %02d:%02d:08", t.day, month, t.year % 100, t.hour, t.minute);
}

std::string msgid_serial(const CivilTime& t) {
  return format_text("%02d%02d%02d%x%x", t.second, t.minute, t.hour, static_cast<unsigned>(t.weekday),
                     static_cast<unsigned>(t.month - 1));
}

std::string msgid_address(const NODE& n) {
  std::string text = format_text("%d:%d/%d", n.zone, n.net, n.node);
  if (n.point != 0) text += format_text(".%d", n.point);
  if (!n.domain.empty()) text += "@" + n.domain.str();
  return text;
}

int write_msghead(Clock& clock, const CFG& cfg, MessageHeader& h, std::string_view from_name, const NODE& from,
                  const NODE& to, File& file) {
  h.date_text.assign_clean(msg_date_text(clock.local_now()));
  h.from_name.assign_clean(from_name.substr(0, 35));
  h.orig_zone = from.zone;
  h.orig_net = from.net;
  h.orig_node = from.node;
  h.orig_point = from.point;
  const NODE& gateway = cfg.InternetGateway;
  const bool via_gateway = !to.email.empty() && gateway.net != 0;
  const NODE& dest = via_gateway ? gateway : to;
  if (via_gateway) {
    h.to_name.assign_clean(gateway.name.view());
  } else {
    h.to_name.assign_clean(to.name.empty() ? to.email.view() : to.name.view());
  }
  h.dest_zone = dest.zone != 0 ? dest.zone : from.zone;
  h.dest_net = dest.net;
  h.dest_node = dest.node;
  h.dest_point = dest.point;
  const std::string to_line = to.email.empty() ? std::string() : "To: " + to.email.str() + "\r\n";
  return write_head_and_lines(clock, h, from.domain.view(), file, to_line);
}

int write_replyhead(Clock& clock, const CFG& cfg, MessageHeader& h, File& file) {
  const NODE& keeper = cfg.ListKeeper;
  h.date_text.assign_clean(msg_date_text(clock.local_now()));
  h.from_name.assign_clean(keeper.name.view());
  h.orig_zone = keeper.zone;
  h.orig_net = keeper.net;
  h.orig_node = keeper.node;
  h.orig_point = keeper.point;
  if (h.dest_zone == 0) h.dest_zone = keeper.zone;
  return write_head_and_lines(clock, h, keeper.domain.view(), file, {});
}

void load_hdrftr(FileSystem& fs, NetmailState& state, std::string_view kind) {
  state.frame_header = frame_text(fs, std::string(kind) + ".HDR");
  state.frame_footer = frame_text(fs, std::string(kind) + ".FTR");
}

int append_text(FileSystem& fs, std::string_view name, TextStream& out) {
  std::string text;
  if (!read_text_file(fs, name, text)) return 1;
  for (std::size_t at = text.find("\n---"); at != std::string::npos; at = text.find("\n---", at + 1)) {
    text[at + 2] = '!';
  }
  out.write(text);
  return 0;
}

Status end_msg(std::unique_ptr<TextFileStream> body) {
  body->write(format_text("\r--- %s %s\r", kProgramName, kProgramVersion));
  body->write(std::string_view("\0\0", 2));
  return body->flush();
}

OpenedMessage open_message(FileSystem& fs, Screen& screen, const std::string& path,
                           const std::function<int(File&)>& write_head) {
  OpenedMessage opened;
  const std::string disk_name = stored_message_name(path);
  {
    std::unique_ptr<File> file;
    opened.why = fs.open(disk_name, OpenMode::kCreate, file);
    if (!opened.why.ok()) return opened;
    if (write_head(*file) != 0) {
      file.reset();
      (void)fs.remove(disk_name);  // a header-less message would only confuse the mailer
      opened.why = Status::io_error(disk_name + ": the header could not be written");
      return opened;
    }
  }
  std::unique_ptr<File> file;
  opened.why = fs.open(disk_name, OpenMode::kAppend, file);
  if (!opened.why.ok()) {
    screen.print("\nCan't write %s", path.c_str());
    opened.result = MessageOpen::kNotReopened;
    return opened;
  }
  opened.result = MessageOpen::kOk;
  opened.body = std::make_unique<TextFileStream>(std::move(file));
  return opened;
}

}  // namespace vellomar
