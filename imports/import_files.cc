/*
 * Holds the steps a list import goes through: log the start, open the list, create the output,
 * append records, finish. The steps that can fail print their own message, so the caller only has
 * to stop. A write error travels in the caller's Status from append to finish, which commits only
 * when neither writing nor reading failed.
 */
#include "imports/import_files.h"

#include "platform/format.h"

namespace vellomar::import_files {

EntryProgress::EntryProgress(ImportIo& io, bool asks, int column)
    : console_(io.out, counter_),
      counted_{io.fs, console_, io.log_activity, io.today, io.keeper_zone, io.terminal, io.clock} {
  // Without a terminal and a clock, or when questions are asked, counter_ stays empty.
  if (!asks && io.terminal != nullptr && io.clock != nullptr) {
    counter_.emplace(*io.terminal, *io.clock, OpenEnded{"entries"}, column);
  }
}

void log_start(ImportIo& io, std::string_view list_name) {
  if (!io.log_activity) return;
  io.log_activity(format_text("Importing %.*s and creating \"CONVERTS.DAT\"", static_cast<int>(list_name.size()),
                              list_name.data()));
}

bool open_list(ImportIo& io, const std::string& list_name, std::unique_ptr<File>& file) {
  if (!list_name.empty() && io.fs.open(list_name, OpenMode::kRead, file).ok()) return true;
  io.out.print("Can't find file %s\n", list_name.c_str());
  io.out.write("Please check your files or read\n");
  io.out.write("the documentation for more information.\n");
  return false;
}

bool create_output(ImportIo& io, ConvertsFile& output) {
  const Status s = output.create();
  if (s.ok()) return true;
  io.out.print("\nCan't create %s: %s\n", output.path().c_str(), s.message().c_str());
  return false;
}

bool append(ImportIo& io, ConvertsFile& output, const ECHO& echo, Status& failure) {
  failure = output.append(echo);
  if (failure.ok()) return true;
  io.out.print("\nCan't write %s: %s\n", output.path().c_str(), failure.message().c_str());
  return false;
}

ImportOutcome finish(ImportIo& io, ConvertsFile& output, const TextLines& lines, const std::string& list_name,
                     const Status& write_failure) {
  // Already told by append, so not printed again; the uncommitted work file goes with the output's
  // destructor.
  if (!write_failure.ok()) return {ImportResult::kOutputFailed, 0};
  // Checked before the commit, since a read error can end the import's loop just as the end of the
  // list does, and a shortened file would replace the complete one.
  if (!lines.status().ok()) {
    io.out.print("\nCan't read %s: %s\n", list_name.c_str(), lines.status().message().c_str());
    io.out.print("%s is left as it was.\n", output.path().c_str());
    return {ImportResult::kReadFailed, 0};
  }
  const Status s = output.commit();
  if (!s.ok()) {
    io.out.print("\nCan't create %s: %s\n", output.path().c_str(), s.message().c_str());
    return {ImportResult::kOutputFailed, 0};
  }
  return {ImportResult::kDone, output.records()};
}

}  // namespace vellomar::import_files
