#pragma once
// The steps ELIST and CONVERT share: the log line, opening the list, creating CONVERTS.DAT
// and putting it in place at the end.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/progress_counter.h"
#include "imports/converts_file.h"
#include "imports/list_imports.h"
#include "imports/text_lines.h"

namespace vellomar::import_files {

// The count of the entries an import has passed, on a terminal ("12000 entries"), for an
// import that asks nothing: a question per entry sets its own pace and needs no counter,
// and a counter drawn while a question waits would stand in its way. A text list's number
// of entries is not known before it has been read through, so the count has no total.
// Every line the import writes goes through io(): it rubs the counter out first, and
// entry_done() puts it back behind the entry's lines, so it never stands inside them.
class EntryProgress {
 public:
  EntryProgress(ImportIo& io, bool asks, int column);
  EntryProgress(const EntryProgress&) = delete;
  EntryProgress& operator=(const EntryProgress&) = delete;
  // The import's io, its console through the counter.
  ImportIo& io() { return counted_; }
  void entry_done() {
    if (!counter_) return;
    counter_->put_back();
    counter_->update(++entries_);
  }

 private:
  class Console final : public TextStream {
   public:
    Console(TextStream& out, std::optional<ProgressCounter>& counter) : out_(out), counter_(counter) {}
    bool failed() const override { return out_.failed(); }

   protected:
    // No buffer: every piece comes here, and the counter goes before it is shown.
    void take(std::string_view text) override {
      if (counter_) counter_->hide();
      out_.write(text);
    }

   private:
    TextStream& out_;
    std::optional<ProgressCounter>& counter_;
  };

  std::optional<ProgressCounter> counter_;
  Console console_;
  ImportIo counted_;
  std::uint32_t entries_ = 0;
};

void log_start(ImportIo& io, std::string_view list_name);
// False (the three "Can't find file" lines shown) when the list cannot be opened.
bool open_list(ImportIo& io, const std::string& list_name, std::unique_ptr<File>& file);
// False (a line saying why shown) when CONVERTS.DAT cannot be started.
bool create_output(ImportIo& io, ConvertsFile& output);
// Appends one record; false (said on the console) when the write failed.
bool append(ImportIo& io, ConvertsFile& output, const ECHO& echo, Status& failure);
// Puts CONVERTS.DAT in place unless reading or writing failed on the way.
ImportOutcome finish(ImportIo& io, ConvertsFile& output, const TextLines& lines, const std::string& list_name,
                     const Status& write_failure);

}  // namespace vellomar::import_files
