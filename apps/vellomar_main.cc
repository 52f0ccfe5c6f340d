/*
 * Builds the terminal, clock, file system and process runner, joins them in one Context and
 * returns run_vellomar's result as the exit code. The runner needs the terminal, so that comes
 * first.
 */
#include <memory>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/process_runner.h"
#include "platform/terminal.h"
#include "core/context.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  auto terminal = vellomar::make_process_terminal();
  auto clock = vellomar::make_system_clock();
  auto fs = vellomar::make_posix_file_system();
  auto runner = vellomar::make_posix_process_runner(terminal.get());
  auto ctx = std::make_unique<vellomar::Context>(*fs, *clock, *terminal, *runner);
  return vellomar::run_vellomar(*ctx, argc, argv);
}
