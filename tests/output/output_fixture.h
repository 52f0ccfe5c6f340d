#pragma once
// A temporary folder, a fake clock and a captured console for the writers' tests.
#include <memory>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "core/config_record.h"
#include "output/netmail_writer.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/scripted_terminal.h"
#include "tests/support/test_context.h"

#include "tests/support/records.h"

namespace vellomar::testing {

// Monday 1 December 2003, 13:07:04 local (= UTC): the MSGID after the one-second wait
// carries the serial 0507131b.
inline constexpr std::int64_t kMonday1307 = 1070284024;

struct OutputFixture {
  OutputFixture() : fs(make_posix_file_system(dir.path())), screen(terminal) {
    cfg.ListKeeper = node_of("Echo Keeper", 8, 8101, 999, 0);
    cfg.mailpath.assign("MAIL\\");
    cfg.rcvdpath.assign("RCVD\\");
    cfg.secure.assign("SECURE\\");
    cfg.rulepath.assign("RULES\\");
    cfg.originline.assign("The Keeper's Desk");
    cfg.ann_areatag.assign("ANNOUNCE");
    for (const char* folder : {"MAIL", "RCVD", "SECURE", "RULES"}) (void)fs->make_directory(folder);
  }
  void write(const std::string& name, std::string_view bytes) { (void)fs->write_file(name, std::string(bytes)); }
  std::string read(const std::string& name) const {
    std::string text;
    (void)fs->read_file(name, text);
    return text;
  }

  TempDir dir;
  std::unique_ptr<FileSystem> fs;
  FakeClock clock{kMonday1307, 0};
  ScriptedTerminal terminal;
  Screen screen;
  CFG cfg;
  NetmailState state;
};

}  // namespace vellomar::testing
