// Micro-benchmarks of the pieces every pass over the database runs once per record: the tag
// pattern matcher, the index lookup, the description wrapper and the two entry layouts that
// the long lists and format-file lists write; and the submission reader, once per message.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/database.h"
#include "core/echo_record.h"
#include "core/message_header.h"
#include "core/text_stream.h"
#include "netmail/message_state.h"
#include "netmail/reader_notes.h"
#include "netmail/submission_reader.h"
#include "publish/entry_formats.h"
#include "publish/format_file.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

// Counts what a layout writes and keeps nothing, so the stream costs next to nothing. It
// has a buffer, as the list files and the listing's entries do, and empties it when full.
class CountingStream final : public TextStream {
 public:
  CountingStream() { set_buffer(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size()); }
  std::size_t bytes() const { return bytes_ + buffered().size(); }

 protected:
  void take(std::string_view text) override {
    bytes_ += buffered().size() + text.size();
    clear_buffer();
  }

 private:
  std::array<char, 64 * 1024> buffer_;
  std::size_t bytes_ = 0;
};

std::string words(std::size_t length) {
  static constexpr std::string_view kWords[] = {"echo", "for", "the", "discussion", "of", "software",
                                                "and", "hardware", "questions", "welcome", "moderated"};
  std::string text;
  for (std::size_t i = 0; text.size() < length; ++i) {
    if (!text.empty()) text += ' ';
    text += kWords[i % std::size(kWords)];
  }
  text.resize(length);
  return text;
}

ECHO full_echo(const std::string& tag, std::size_t description_length) {
  ECHO e;
  e.version = kRecordVersion;
  e.areatag.assign(tag);
  e.ShortDesc.assign("Recipes and kitchen talk from all zones");
  e.LongDesc.assign(words(description_length));
  e.Restr.assign("Real names only");
  e.group.assign("HOBBY");
  for (int m = 0; m < 3; ++m) {
    e.Mod[m].name.assign("Mara Quill");
    e.Mod[m].email.assign("mara@example.net");
    e.Mod[m].zone = 2;
    e.Mod[m].net = 250;
    e.Mod[m].node = static_cast<std::uint16_t>(100 + m);
  }
  e.Msgr = e.Mod[0];
  e.creation = date{2019, 12, 4};
  e.update = date{2026, 3, 11};
  e.nodes = 42;
  e.traffic = 120;
  e.OrigNetw.assign("FidoNet");
  e.distribution.assign("Zone 2 backbone");
  e.space.Language.assign("English");
  return e;
}

void BM_match_tagspec(benchmark::State& state) {
  struct Case {
    std::string_view pattern, text;
  };
  static constexpr Case kCases[] = {
      {"COOK*", "COOKING_CHAT_12345"}, {"*ING", "COOKING"},       {"*_CHAT_*", "POLITICS_NEWS_1"},
      {"A*B", "AXBXBXBXBXBXBXB"},      {"C?OK*", "cooking.ger"}, {"FIDONEWS", "fidonews"},
  };
  int matched = 0;
  for (auto _ : state) {
    for (const Case& c : kCases) matched += match_tagspec(c.pattern, c.text);
    benchmark::DoNotOptimize(matched);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kCases)));
}
BENCHMARK(BM_match_tagspec);

// find_echo of the last tag: the whole index is compared before the one record is read.
void BM_find_echo_last(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  testing::TestContext t;
  std::string bytes;
  ECHO e = full_echo("", 200);
  for (std::uint32_t i = 0; i < count; ++i) {
    e.areatag.assign_clean("BENCH_TAG_" + std::to_string(i));
    const std::vector<std::uint8_t> record = write_echo_record(e);
    bytes.append(record.begin(), record.end());
  }
  t.write("VELLOMAR.DAT", bytes);
  if (open_database(*t.ctx, "VELLOMAR.DAT") != 0 || build_tag_index(*t.ctx) != 0) {
    state.SkipWithError("the database could not be built");
    return;
  }
  const std::string last = "bench_tag_" + std::to_string(count - 1);
  for (auto _ : state) {
    if (find_echo(*t.ctx, last) != 0) state.SkipWithError("the last tag was not found");
  }
  state.SetItemsProcessed(state.iterations() * count);  // index entries compared
}
BENCHMARK(BM_find_echo_last)->Arg(2000)->Arg(65535);

void BM_wrap_description(benchmark::State& state) {
  testing::TestContext t;
  t.ctx->current_echo = full_echo("COOKING", static_cast<std::size_t>(state.range(0)));
  CountingStream out;
  for (auto _ : state) wrap_description(*t.ctx, out, "                    ");
  benchmark::DoNotOptimize(out.bytes());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_wrap_description)->Arg(100)->Arg(1000);

void BM_long_entry(benchmark::State& state) {
  testing::TestContext t;
  t.ctx->current_echo = full_echo("COOKING", static_cast<std::size_t>(state.range(0)));
  CountingStream out;
  for (auto _ : state) long_entry(*t.ctx, out);
  benchmark::DoNotOptimize(out.bytes());
}
BENCHMARK(BM_long_entry)->Arg(0)->Arg(1000);

void BM_like_entry(benchmark::State& state) {
  testing::TestContext t;
  t.ctx->current_echo = full_echo("COOKING", 500);
  const FormatBuffer format{"%TAG.20 %TITL.40 (%TOT nodes) %MOD\n%DESC\n"};
  CountingStream out;
  for (auto _ : state) like_entry(*t.ctx, format, out);
  benchmark::DoNotOptimize(out.bytes());
}
BENCHMARK(BM_like_entry);

// Takes the reader's log lines and console text and keeps nothing.
class DiscardedNotes final : public ReaderNotes {
 public:
  void log(std::string_view message) override { benchmark::DoNotOptimize(message.size()); }
  void console(std::string_view text) override { benchmark::DoNotOptimize(text.size()); }
};

// A whole submission as a moderator sends it: every keyword once, a description of
// `range(0)` characters over lines of 60, CR line ends as in a stored message, a tear line.
std::string submission_form(std::size_t description_length) {
  std::string form =
      "FROM 2:250/100 mara@example.net Mara Quill\r"
      "TAGname cooking.chat\r"
      "TITLe Recipes and kitchen talk from all zones\r"
      "MODerator Mara Quill, 2:250/100, mara@example.net\r"
      "Moderator Ed Pike, 2:250/101\r"
      "Pass secret,newsecret\r"
      "TOTalnodes 42\r"
      "VOLume 120/month\r"
      "RESTrictions /REAL\r"
      "ORIGin FidoNet\r"
      "DISTribution Zone 2 backbone\r"
      "GROUP HOBBY\r"
      "GATEway none\r"
      "RULEfile COOKING.RUL\r";
  const std::string description = words(description_length);
  for (std::size_t at = 0; at < description.size(); at += 60) {
    form += "DESC " + description.substr(at, 60) + "\r";
  }
  form += "--- \r";
  return form;
}

void BM_read_submission(benchmark::State& state) {
  const std::string form = submission_form(static_cast<std::size_t>(state.range(0)));
  MessageHeader sender;
  sender.from_name.assign("Mara Quill");
  sender.orig_zone = 2;
  sender.orig_net = 250;
  sender.orig_node = 100;
  DiscardedNotes notes;
  ECHO work;
  for (auto _ : state) {
    MessageHeader header = sender;
    MessageState message;
    if (read_submission(form, 2, header, work, message, notes) != 0) {
      state.SkipWithError("the form gave no areatag");
      break;
    }
    benchmark::DoNotOptimize(work.areatag.first());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(form.size()));
}
BENCHMARK(BM_read_submission)->Arg(0)->Arg(1000);

}  // namespace
}  // namespace vellomar
