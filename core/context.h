#pragma once
// The program's state for one run: the configuration, the two echo buffers, the open
// database and its tag index, the argument table, the logs, the screen and the editors'
// shared state. Made by main (or by a test) and passed by reference.
#include "core/config_record.h"
#include "console/input_state.h"
#include "console/screen.h"
#include "core/database.h"
#include "core/echo_record.h"
#include "core/follow_up_actions.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/process_runner.h"
#include "platform/terminal.h"
#include "shell/command_line.h"
#include "core/logs.h"

namespace vellomar {

struct Context {
  Context(FileSystem& file_system, Clock& system_clock, Terminal& console, ProcessRunner& process_runner)
      : fs(file_system), clock(system_clock), terminal(console), runner(process_runner), screen(console) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  FileSystem& fs;
  Clock& clock;
  Terminal& terminal;
  ProcessRunner& runner;

  CFG cfg;
  GROUP group;            // the current group record
  ECHO current_echo;      // the record last read from the database
  ECHO work_echo;         // an edit copy, a new entry, or the fields of a submission
  Database db;
  CommandLine args;
  FixedText<95> elist_file;  // the EList file name last stored by ELIST or REDATE
  Logs logs;
  Screen screen;
  InputState input;
  FollowUpActions* follow_up = &placeholder_follow_up_actions();
};

// Today's date from the local clock, as stored in records.
date today(const Context& ctx);

}  // namespace vellomar
