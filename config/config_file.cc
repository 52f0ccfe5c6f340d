#include "config/config_file.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "core/context.h"
#include "core/logs.h"

namespace vellomar {
namespace {

constexpr int kConfigExitCode = 1;

// The system's own words from a status ("path: reason" -> "reason").
std::string system_reason(const Status& s) {
  if (!s.system_words().empty()) return s.system_words();
  const std::string& text = s.message();
  const std::size_t at = text.rfind(": ");
  return at == std::string::npos ? text : text.substr(at + 2);
}

FatalEnd cannot_write_config(const Status& s) {
  FatalEnd end(kConfigExitCode);
  end.to_error_output(std::string(kCantWriteConfigText) + ": " + system_reason(s) + "\n");
  return end;
}

// Reads up to one record's worth of the open file over `image`; returns the bytes read.
std::size_t read_over(File& file, std::vector<std::uint8_t>& image) {
  std::size_t filled = 0;
  while (filled < image.size()) {
    std::size_t got = 0;
    const std::span<std::uint8_t> rest(image.data() + filled, image.size() - filled);
    if (!file.read(rest, got).ok() || got == 0) break;  // read errors are not reported
    filled += got;
  }
  return filled;
}

// Opens the file for reading (a read-only configuration is used as it is) and lays its bytes
// over `base`. False when it does not open; `why` then says why.
bool read_config_file(Context& ctx, const CFG& base, CFG& result, Status* why = nullptr) {
  std::unique_ptr<File> file;
  const Status s = ctx.fs.open(kConfigFileName, OpenMode::kRead, file);
  if (!s.ok()) {
    if (why != nullptr) *why = s;
    return false;
  }
  std::vector<std::uint8_t> image = write_config_record(base);
  read_over(*file, image);
  return read_config_record(image, result);
}

MaybeEnd write_new_config(Context& ctx) {
  const std::vector<std::uint8_t> image = write_config_record(ctx.cfg);
  std::unique_ptr<File> file;
  Status s = ctx.fs.open(kConfigFileName, OpenMode::kCreate, file);
  if (s.ok()) s = file->write(image);
  if (s.ok()) s = file->flush(true);
  if (!s.ok()) return cannot_write_config(s);
  return Done{};
}

void run_config_menu_placeholder(Context& ctx) { ctx.screen.put(kNoConfigEditorText); }

MaybeEnd check_version(Context& ctx) {
  if (ctx.cfg.version == kRecordVersion) return Done{};
  ctx.screen.print("Need to update files with kestrel\n");
  ctx.screen.print(" (config = %d; this version = %d)", ctx.cfg.version, kRecordVersion);
  return FatalEnd(kConfigExitCode);
}

template <std::size_t N>
void ensure_folder(Context& ctx, const FixedText<N>& path) {
  std::string folder = path.str();
  if (folder.empty() || folder.back() != '\\') return;
  folder.pop_back();
  if (folder.empty() || ctx.fs.exists(folder)) return;
  (void)ctx.fs.make_directory(folder);  // no message: a missing folder shows up where it is used
}

}  // namespace

CFG default_config() {
  CFG c;
  c.ListKeeper.name.assign(kDefaultKeeperName);
  c.ListKeeper.zone = kDefaultKeeperZone;
  c.ListKeeper.net = kDefaultKeeperNet;
  c.ListKeeper.node = kDefaultKeeperNode;
  c.OtherListKeeper.name.assign(kDefaultServiceName);
  c.OtherListKeeper.zone = kDefaultServiceZone;
  c.OtherListKeeper.net = kDefaultServiceNet;
  c.OtherListKeeper.node = kDefaultServiceNode;
  c.database.assign("VELLOMAR.DAT");
  c.logfile.assign("VELLOMAR.LOG");
  c.listfile.assign("ECHOMAIL.LST");
  c.uplinkfile.assign("NETWORK.NA");
  c.deletefile.assign("NETWORK.NO");
  c.mailpath.assign("MAIL\\");
  c.rulepath.assign("RULES\\");
  c.rcvdpath.assign("RCVD\\");
  c.helpfile.assign("VELLOMAR.HLP");
  c.WarnPeriod = 150;
  c.MaxWarnings = 4;
  c.PurgePeriod = 180;
  c.replybit = kReplyPrivate;
  c.otherbit = static_cast<std::uint8_t>(c.otherbit & ~kOtherHtmlHrefs);
  c.ruletype = 1;
  c.InternetGateway.name.assign("UUCP");
  c.cookpath.assign("COOKBOOK\\");
  c.version = kRecordVersion;
  return c;
}

void apply_sender_fallbacks(CFG& cfg) {
  if (cfg.SubmitFrom.name.empty()) cfg.SubmitFrom.name.assign(cfg.ListKeeper.name.view());
  if (cfg.SubmitFrom.net == 0) cfg.SubmitFrom = cfg.ListKeeper;
  // The keeper's name field is wider than AnnounceFrom: cut, always terminated.
  if (cfg.AnnounceFrom.empty()) cfg.AnnounceFrom.assign(cfg.ListKeeper.name.view());
}

void ensure_config_folders(Context& ctx) {
  ensure_folder(ctx, ctx.cfg.mailpath);
  ensure_folder(ctx, ctx.cfg.rulepath);
  ensure_folder(ctx, ctx.cfg.rcvdpath);
}

MaybeEnd load_config(Context& ctx) {
  ctx.cfg.clear();
  ctx.group.clear();
  ctx.cfg = default_config();
  CFG loaded;
  Status why;
  if (read_config_file(ctx, ctx.cfg, loaded, &why)) {
    ctx.cfg = loaded;
  } else if (!why.is_not_found()) {
    // Only a missing configuration is written anew; one that is there but cannot be read
    // (a FIFO, a folder, no permission) is never replaced by the defaults.
    FatalEnd end(kConfigExitCode);
    end.to_error_output("\nCannot open " + why.message() + "\n");
    return end;
  } else {
    MaybeEnd written = write_new_config(ctx);
    if (written.ended()) return written;
    run_config_menu_placeholder(ctx);
  }
  MaybeEnd checked = check_version(ctx);
  if (checked.ended()) return checked;
  ensure_config_folders(ctx);
  apply_sender_fallbacks(ctx.cfg);
  return Done{};
}

int reread_config(Context& ctx) {
  ctx.cfg.clear();
  CFG loaded;
  if (!read_config_file(ctx, CFG{}, loaded)) return 1;
  ctx.cfg = loaded;
  apply_sender_fallbacks(ctx.cfg);
  ctx.group.clear();
  return 0;
}

MaybeEnd save_config(Context& ctx) {
  log_activity(ctx, "%s", kSavingConfigText);
  ctx.screen.print("\n%s", kSavingConfigText);
  // A file we may not write stays as it is, as creating it anew would refuse.
  if (ctx.fs.exists(kConfigFileName)) {
    std::unique_ptr<File> probe;
    const Status s = ctx.fs.open(kConfigFileName, OpenMode::kReadWrite, probe);
    if (!s.ok()) return cannot_write_config(s);
  }
  const std::vector<std::uint8_t> image = write_config_record(ctx.cfg);
  const Status s = replace_file(ctx.fs, kConfigFileName, image);
  if (!s.ok()) return cannot_write_config(s);
  return Done{};
}

}  // namespace vellomar
