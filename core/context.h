#pragma once
// The program's state for one run: the configuration, the two echo buffers, the open
// database and its tag index, the run's switches, the logs, the screen, the editors' shared
// state and the prompt the operations ask their questions through. Made by main (or by a
// test) and passed by reference. The argument table is the shell's: below it, operations
// get their words as parameters.
#include "core/config_record.h"
#include "console/input_state.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "core/database.h"
#include "core/echo_record.h"
#include "core/follow_up_actions.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/process_runner.h"
#include "platform/terminal.h"
#include "core/logs.h"

namespace vellomar {

// The switches start-up sets from the command line, read where they change behaviour.
struct RunSwitches {
  bool menu_mode = false;           // no command given: the menu asks for what it needs
  bool show_passwords = false;      // "/PASS" answered with Y
  bool skip_version_check = false;  // "/T"
};

struct Context {
  Context(FileSystem& file_system, Clock& system_clock, Terminal& console, ProcessRunner& process_runner)
      : fs(file_system),
        clock(system_clock),
        terminal(console),
        runner(process_runner),
        screen(console),
        keyboard_prompt(screen) {}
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
  RunSwitches switches;
  Logs logs;
  Screen screen;
  InputState input;
  KeyboardPrompt keyboard_prompt;
  Prompt* prompt = &keyboard_prompt;  // questions of the operations; the keyboard unless replaced
  FollowUpActions* follow_up = &placeholder_follow_up_actions();
};

// Today's date from the local clock, as stored in records.
date today(const Context& ctx);

}  // namespace vellomar
