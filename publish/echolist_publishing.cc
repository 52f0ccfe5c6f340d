/*
 * Produces the list files that are given out, from the echo database and the configuration.
 * publish_command picks a publisher by its first word; the publisher opens its ListFile objects
 * under work names, lets each_record walk the database, and commits once all text is written.
 * each_record loads every record into ctx.current_echo, where the entry writers find it, so they
 * work only from inside its callback. The header and footer texts live in the shared NetmailState,
 * which each load_hdrftr call refills: a frame must be used before the next one is loaded. An
 * early return needs no cleanup, because the ListFile destructors remove uncommitted work files.
 */
#include "publish/echolist_publishing.h"

#include <cstdint>
#include <memory>

#include "console/progress_counter.h"
#include "core/context.h"
#include "core/database.h"
#include "core/echo_record.h"
#include "core/text_stream.h"
#include "platform/format.h"
#include "platform/path.h"
#include "publish/entry_formats.h"
#include "publish/field_text.h"
#include "publish/format_file.h"
#include "publish/html_text.h"

namespace vellomar {
namespace {

constexpr const char* kDefaultDeleteFile = "NETWORK.NO";
constexpr const char* kHtmlFile = "ECHOLIST.HTM";
constexpr const char* kLikeFile = "LIKE.LST";
constexpr const char* kOutdatedFile = "OUTDATED.LST";
constexpr const char* kDefaultHead1 = "<html>\n<head>\n<title>An VELLOMAR Echolist";
constexpr const char* kDefaultHead2 = "\n</title>\n</head>\n<body>\n<H2>An VELLOMAR Echolist</H2>";
constexpr const char* kDefaultFoot = "\n</body>\n</html>";
constexpr const char* kTopAnchor = "\n<a name=\"top\">";
// Every entry links back to "#top"; the pages get the anchor too, so no link of ours is dead.
constexpr const char* kPageTopAnchor = "\n<a name=\"top\"></a>";

// "path: reason" -> "reason".
std::string system_reason(const Status& s) {
  // The search runs from the end, so a path that itself holds ": " is still cut off whole.
  // "LIKE.LST: a folder has that name" gives "a folder has that name"; a message without the
  // separator comes back unchanged.
  const std::string& text = s.message();
  const std::size_t at = text.rfind(": ");
  return at == std::string::npos ? text : text.substr(at + 2);
}

// A list file written under a work name and put in place by commit(). One that is never
// committed is removed, and the list of an earlier run stays as it was.
class ListFile {
 public:
  // work_ is built from the member name_, because the parameter has been moved from by then.
  // Members are initialised in declaration order, so name_ must stay declared before work_.
  ListFile(FileSystem& fs, std::string name, TextFileStream::Buffer buffer = TextFileStream::Buffer::kLarge)
      : fs_(fs), name_(std::move(name)), work_(name_ + ".new"), buffer_(buffer) {}
  // A copy would remove or rename the same work file a second time, so each work file has exactly
  // one owner.
  ListFile(const ListFile&) = delete;
  ListFile& operator=(const ListFile&) = delete;
  ~ListFile() {
    // stream_ is empty when create() failed and again after commit(), so only a list abandoned in
    // between is removed here. The stream, which owns the file, is let go before the removal.
    if (stream_ && !committed_) {
      stream_.reset();
      (void)fs_.remove(work_);
    }
  }

  Status create() {
    // Checked before any record is read; otherwise the clash would first show at the rename, after
    // the whole list had been produced.
    if (fs_.is_directory(name_)) return Status::invalid(name_ + ": a folder has that name");
    std::unique_ptr<File> file;
    Status s = fs_.open(work_, OpenMode::kCreate, file);
    if (s.ok()) stream_ = std::make_unique<TextFileStream>(std::move(file), buffer_);
    return s;
  }
  // Valid only between a successful create() and commit(); outside that span stream_ is null.
  TextStream& out() { return *stream_; }
  const std::string& name() const { return name_; }

  // To be called once, after the last write. The flush comes first because its status decides
  // whether the work file is complete enough to replace the old list; the stream is then released
  // before the rename. On a failure of either step the work file is removed and the first error is
  // returned.
  Status commit() {
    Status s = stream_->flush();
    stream_.reset();
    if (s.ok()) s = fs_.rename(work_, name_);
    if (!s.ok()) {
      (void)fs_.remove(work_);
    } else {
      committed_ = true;
    }
    return s;
  }

 private:
  FileSystem& fs_;
  std::string name_, work_;
  TextFileStream::Buffer buffer_;
  std::unique_ptr<TextFileStream> stream_;
  bool committed_ = false;
};

void report_not_created(Context& ctx, const std::string& name, const Status& s) {
  ctx.screen.print_error("\nCan't create %s: %s\n", name.c_str(), system_reason(s).c_str());
}

// Creates every file or none: on a failure the ones already made are dropped again.
bool create_all(Context& ctx, std::initializer_list<ListFile*> files) {
  // Stops at the first failure. The files already made are not removed here but by their
  // destructors, so the caller must return at once on false and must not touch out() of any file
  // in the set.
  for (ListFile* f : files) {
    const Status s = f->create();
    if (!s.ok()) {
      report_not_created(ctx, f->name(), s);
      return false;
    }
  }
  return true;
}

// Puts the finished files in place; a failure is reported, never passed off as success.
int commit_all(Context& ctx, std::initializer_list<ListFile*> files) {
  // Each file is committed on its own: a failure does not hold back the later ones, so a set can
  // end up with some lists replaced and others still those of an earlier run. One failure is
  // enough to make the result kListNotCreated.
  int result = 0;
  for (ListFile* f : files) {
    const Status s = f->commit();
    if (!s.ok()) {
      ctx.screen.print_error("\nCan't write %s: %s\n", f->name().c_str(), system_reason(s).c_str());
      result = kListNotCreated;
    }
  }
  return result;
}

// Reads the database from its first record into the current echo, calling `each` for every
// record. 1 when positioning or a read fails.
template <typename Each>
int each_record(Context& ctx, Each each) {
  // `each` gets a reference to ctx.current_echo, which the next read overwrites, so it must not
  // keep it. Reading is sequential, so `each` must not move the database position either. The
  // count is taken once before the loop; with a count of 0 `each` is never called.
  if (!ctx.db.seek_record(0)) return 1;
  const std::uint32_t count = record_count(ctx);
  ProgressCounter progress(ctx.terminal, ctx.clock, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    progress.update(i);
    if (read_next_echo(ctx) != 0) return 1;
    each(ctx.current_echo);
  }
  return 0;
}

bool is_deleted(const ECHO& e) { return e.ActiveStatus == kStatusDeleted; }
// Compared by hand because isalpha depends on the locale and is undefined for a negative char,
// which a byte above 127 can be. Such bytes count as non-letters here.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Runs a keeper's command line through the command interpreter. False when it could not be
// started, after both reports.
bool run_keeper_command(Context& ctx, const std::string& command) {
  int exit_code = 0;
  const Status s = ctx.runner.run_command(command, exit_code);
  if (s.ok()) return true;  // the command's own exit status is not ours to judge
  const std::string reason = system_reason(s);
  ctx.screen.print_error(" error in archive command: %s\n", reason.c_str());
  log_activity(ctx, " Error: %s", reason.c_str());
  return false;
}

// The record is taken from ctx.current_echo, not passed in. `format` is read for kLike only, so
// the other layouts may hand over an empty one.
void write_entry(Context& ctx, TextStream& out, ListLayout layout, const FormatBuffer& format) {
  switch (layout) {
    case ListLayout::kShort: (void)short_entry(ctx, out); break;
    case ListLayout::kLong: (void)long_entry(ctx, out); break;
    case ListLayout::kLike: (void)like_entry(ctx, format, out); break;
  }
}

// In a special list the short layout takes only active entries; the others take all selected.
void write_selected(Context& ctx, TextStream& out, ListLayout layout, const FormatBuffer& format) {
  if (layout == ListLayout::kShort && ctx.current_echo.ActiveStatus != kStatusActive) return;
  write_entry(ctx, out, layout, format);
}

// The link must match the anchor html_entry writes: the tag as it stands, with a "d" before it
// when it does not begin with a letter. With A-to-Z pages "COOKING" links to "c.htm#COOKING" and
// "4DOS" to "etal.htm#d4DOS"; in the single file they are "#COOKING" and "#d4DOS". Only the page
// name is in lower case; the anchor keeps the case of the tag.
void index_row(TextStream& out, const ECHO& e, bool a_to_z, const std::string& extension) {
  const char c = lower(e.areatag.first());
  out.write("\n<tr><td width=30%><a href=\"");
  if (!a_to_z) {
    out.write(is_ascii_letter(c) ? "#" : "#d");
  } else if (is_ascii_letter(c)) {
    out.write(std::string_view(&c, 1));
    out.write(".");
    out.write(extension);
    out.write("#");
  } else {
    out.write("etal.");
    out.write(extension);
    out.write("#d");
  }
  write_html_text(out, e.areatag);
  out.write("\">");
  write_html_text(out, e.areatag);
  out.write("</A></td><td>");
  write_html_text(out, e.ShortDesc);
  out.write("</td></tr>");
}

// Uses whichever frame was loaded last, so the matching load_hdrftr call has to come before it. An
// empty header is replaced by the built-in one, which makes the page open its html and body tags
// in either case only if the keeper's header does so itself.
void write_head(TextStream& out, const NetmailState& frames) {
  if (!frames.frame_header.empty()) {
    out.write(frames.frame_header);
  } else {
    out.write(kDefaultHead1);
    out.write(kDefaultHead2);
  }
}

void write_foot(TextStream& out, const NetmailState& frames) {
  out.write("\n");
  out.write(frames.frame_footer.empty() ? std::string_view(kDefaultFoot) : std::string_view(frames.frame_footer));
}

int special_by_tags(Context& ctx, NetmailState& frames, char lead, std::string_view rest, ListLayout layout,
                    const FormatBuffer& format) {
  AreaTagTable tags;
  // The tags are collected before any file is created, so a failure here passes its code on and
  // leaves the existing lists alone.
  const int got = lead == '#' ? collect_node_tags(ctx, rest, tags) : collect_areafile_tags(ctx, rest, tags);
  if (got != 0) return got;
  std::string name;
  // A '#' list has fixed names of its own. A '!' list goes to the same names that SHORT, LONG and
  // LIKE write, and so replaces those lists.
  if (lead == '#') {
    name = layout == ListLayout::kShort ? "ECHOLIST.##" : layout == ListLayout::kLike ? "LIKE.###" : "ECHOLIST.###";
  } else {
    name = layout == ListLayout::kShort  ? ctx.cfg.uplinkfile.str()
           : layout == ListLayout::kLike ? std::string(kLikeFile)
                                         : ctx.cfg.listfile.str();
  }
  ListFile list(ctx.fs, name);
  if (!create_all(ctx, {&list})) return kListNotCreated;
  const int read = each_record(ctx, [&](const ECHO& e) {
    // The database sets the order of the entries, not the tag table. The loop goes on after a
    // match, so a tag standing twice in the table would give its entry twice.
    for (std::size_t i = 0; i < tags.size(); ++i) {
      if (equal_ignoring_case(e.areatag.view(), tags.tag(i))) write_selected(ctx, list.out(), layout, format);
    }
  });
  if (read != 0) return 1;
  ctx.screen.put("\nFinished with special echolist ...\n");
  list.out().write("\n");
  list.out().write(frames.frame_footer);  // whatever an earlier list of the run left loaded
  return commit_all(ctx, {&list});
}

}  // namespace

std::uint16_t list_age(const date& today, const date& update) {
  // From 15 December 2025 to 1 March 2026: 365 * 1 + 30 * (3 - 12) + (1 - 15) = 365 - 270 - 14 =
  // 81 days. Negative month and day parts are balanced by the year part, so the sum must be formed
  // in signed numbers before the cast.
  const int days = 365 * (today.da_year - update.da_year) + 30 * (today.da_mon - update.da_mon) +
                   (today.da_day - update.da_day);
  // An update dated after today gives a negative sum, which wraps: -1 becomes 65535, and the entry
  // counts as very old.
  return static_cast<std::uint16_t>(days);
}

std::string uplink_time_text(const CivilTime& now) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const char* day = now.weekday >= 0 && now.weekday < 7 ? kDays[now.weekday] : "???";
  return format_text("%s %s %02d %02d:%02d:%02d %4d", day, month_abbreviation(now.month), now.day, now.hour,
                     now.minute, now.second, now.year);
}

int publish_uplink(Context& ctx) {
  const CivilTime now = ctx.clock.local_now();
  // The default is stored in the configuration itself, so it also holds for whatever reads
  // deletefile later in the run.
  if (ctx.cfg.deletefile.empty()) ctx.cfg.deletefile.assign(kDefaultDeleteFile);
  const std::string uplink_name = ctx.cfg.uplinkfile.str();
  ListFile uplink(ctx.fs, uplink_name), deleted(ctx.fs, ctx.cfg.deletefile.str());
  if (!create_all(ctx, {&uplink, &deleted})) return kListNotCreated;
  log_activity(ctx, "Publishing uplink list report %s", uplink_name.c_str());
  ctx.screen.print("\nProducing areafix uplink file %s ...\n", uplink_name.c_str());
  uplink.out().print("!An echomail uplink file for %-24.24s", uplink_time_text(now).c_str());
  const int read = each_record(ctx, [&](const ECHO& e) {
    if (e.ActiveStatus == kStatusActive) {
      (void)short_entry(ctx, uplink.out());
    } else {
      (void)outdated_entry(ctx, deleted.out());
    }
  });
  // Both lists are still uncommitted here, so returning drops their work files together.
  if (read != 0) return 1;
  ctx.screen.print("\nFinished with areafix uplink file %s ...\n", uplink_name.c_str());
  const int written = commit_all(ctx, {&uplink, &deleted});
  // The hatch program runs only once both lists are in place, so it cannot pick up the list of an
  // earlier run.
  if (written != 0) return written;
  const std::string hatch = ctx.cfg.upl_hatchcmd.str();
  if (!hatch.empty()) {
    int exit_code = 0;
    // Its exit code is not examined; a program that cannot be started at all is told, so
    // the keeper does not take the list for hatched.
    const Status started = ctx.runner.run_program(hatch, exit_code);
    // Unlike the commands of publish_echolist, a hatch program that cannot be started leaves the
    // result at 0.
    if (!started.ok()) {
      const std::string reason = system_reason(started);
      ctx.screen.print_error(" error in hatch command: %s\n", reason.c_str());
      log_activity(ctx, " Error: %s", reason.c_str());
    }
  }
  ctx.screen.print("\nHatching areafix uplink file %s ...\n(%s)", uplink_name.c_str(), hatch.c_str());
  return 0;
}

int publish_echolist(Context& ctx, NetmailState& frames) {
  // Taken once, so all entries are measured against the same day even when the run passes
  // midnight.
  const date now = today(ctx);
  const std::string name = ctx.cfg.listfile.str();
  ListFile list(ctx.fs, name);
  if (!create_all(ctx, {&list})) return kListNotCreated;
  log_activity(ctx, "Publishing echolist %s", name.c_str());
  ctx.screen.print("\nProducing echolist %s ...\n", name.c_str());
  // This loads header and footer together. The footer is written only after the last record, so
  // nothing in between may load another frame.
  load_hdrftr(ctx.fs, frames, "LONG");
  TextStream& out = list.out();
  out.write(frames.frame_header);
  const unsigned purge = ctx.cfg.PurgePeriod, warn = ctx.cfg.WarnPeriod;
  const int read = each_record(ctx, [&](const ECHO& e) {
    if (is_deleted(e)) return;
    (void)long_entry(ctx, out);
    const unsigned age = list_age(now, e.update);
    // With a purge period of 365 and a warning period of 180, an entry of 336 days gets the
    // removal warning (336 + 30 = 366), one of 181 to 335 days gets the note, and a younger one
    // gets neither. The removal test comes first, so an entry never carries both. The note counts
    // 30 days as a month: 200 days print as 6.
    if (age + 30 > purge) {
      out.write("\n    WARNING! This listing is subject to being removed within the next 30 ");
      out.write("\n    days if it is not updated by a moderator or messenger. ");
    } else if (age > warn) {
      out.print("\n    NOTE! This entry for %s is %d months old and may not be accurate. ", e.areatag.str().c_str(),
                static_cast<int>(age / 30));
    }
    out.write("\n");
  });
  if (read != 0) return 1;
  ctx.screen.print("\nFinished with echolist %s ...\n", name.c_str());
  out.write("\n");
  out.write(frames.frame_footer);
  const int written = commit_all(ctx, {&list});
  if (written != 0) return written;

  const std::string archive = ctx.cfg.list_archivecmd.str(), hatch = ctx.cfg.list_hatchcmd.str();
  ctx.screen.print("\nArchiving echolist %s ...\n(%s)", name.c_str(), archive.c_str());
  // Flushed so that the message is on the screen before the command starts writing its own output.
  ctx.screen.flush();
  // An archive command that cannot be started also keeps the hatch command from running. The new
  // list is already in place by then, so a result of 1 from here on does not mean that the old one
  // stayed.
  if (!archive.empty() && !run_keeper_command(ctx, archive)) return 1;
  ctx.screen.print("\nHatching echolist %s ...\n(%s)", name.c_str(), hatch.c_str());
  ctx.screen.flush();
  if (!hatch.empty() && !run_keeper_command(ctx, hatch)) return 1;
  return 0;
}

int publish_like(Context& ctx, NetmailState& frames, const std::string& format_name) {
  // A name without a dot also names the frame; one with a dot leaves loaded whatever header and
  // footer an earlier list used.
  if (format_name.find('.') == std::string::npos) load_hdrftr(ctx.fs, frames, format_name);
  FormatBuffer format;
  // The format is loaded before the list is created, so a bad format file leaves the existing list
  // untouched.
  if (load_format(ctx, format, format_name) != 0) return 1;
  ListFile list(ctx.fs, kLikeFile);
  if (!create_all(ctx, {&list})) return kListNotCreated;
  // each_record positions the database again; trying it here means that a database that cannot be
  // positioned ends the run before the log line is written.
  if (!ctx.db.seek_record(0)) return 1;
  log_activity(ctx, "Publishing formatted echolist %s", kLikeFile);
  ctx.screen.print("\nProducing formatted echolist %s ...\n", kLikeFile);
  TextStream& out = list.out();
  out.write(frames.frame_header);
  const int read = each_record(ctx, [&](const ECHO& e) {
    if (!is_deleted(e)) (void)like_entry(ctx, format, out);
  });
  if (read != 0) return 1;
  ctx.screen.print("\nFinished with formatted echolist %s ...\n", kLikeFile);
  out.write("\n");
  out.write(frames.frame_footer);
  return commit_all(ctx, {&list});
}

int publish_html(Context& ctx, NetmailState& frames, bool a_to_z) {
  // The extension applies to the letter pages and the links to them; the main file keeps its fixed
  // name.
  const std::string extension = (ctx.cfg.otherbit & 0x02) != 0 ? "html" : "htm";
  ListFile main_file(ctx.fs, kHtmlFile);
  if (!create_all(ctx, {&main_file})) return kListNotCreated;
  log_activity(ctx, "Publishing HTML echolist %s", kHtmlFile);
  ctx.screen.print("\nProducing HTML echolist %s ...\n", kHtmlFile);
  TextStream& out = main_file.out();
  load_hdrftr(ctx.fs, frames, "HTML");
  write_head(out, frames);
  out.write(kTopAnchor);
  out.write("\n<TABLE WIDTH=85%>");

  const auto write_row = [&](const ECHO& e, TextStream& to) { index_row(to, e, a_to_z, extension); };
  const auto write_html_entry = [&](TextStream& to) {
    (void)html_entry(ctx, to);
    to.write("\n");
  };
  // A ListFile can be neither copied nor moved, so the vector holds pointers. References to the
  // pages also stay good while it grows, and an early return removes every page made so far.
  std::vector<std::unique_ptr<ListFile>> pages;
  if (!a_to_z) {
    // In the single file all index rows must stand before the first entry, so the database is read
    // twice: once for the table, once for the entries.
    if (each_record(ctx, [&](const ECHO& e) {
          if (!is_deleted(e)) write_row(e, out);
        }) != 0) {
      return 1;
    }
    out.write("\n</table>");
    if (each_record(ctx, [&](const ECHO& e) {
          if (!is_deleted(e)) write_html_entry(out);
        }) != 0) {
      return 1;
    }
  } else {
    // 'a' to 'z', then 0 for the page of every tag that does not begin with a letter. One
    // pass over the database writes the index rows and fills all pages side by side, each in
    // file order, as a pass per file would; a page that cannot be created still stops the
    // run before any entry.
    std::string letters = "abcdefghijklmnopqrstuvwxyz";
    letters += '\0';
    load_hdrftr(ctx.fs, frames, "ATOZ");  // every page has the same frame
    for (const char letter : letters) {
      const std::string page_name =
          letter != '\0' ? format_text("%c.%s", letter, extension.c_str()) : "etal." + extension;
      // All 27 pages stay open, each with its own buffer, until they are committed at the end.
      pages.push_back(std::make_unique<ListFile>(ctx.fs, page_name, TextFileStream::Buffer::kUsual));
      ListFile& page = *pages.back();
      if (!create_all(ctx, {&page})) return kListNotCreated;
      write_head(page.out(), frames);
      page.out().write(kPageTopAnchor);
    }
    if (each_record(ctx, [&](const ECHO& e) {
          if (is_deleted(e)) return;
          write_row(e, out);
          const char c = lower(e.areatag.first());
          // "Cooking" goes to page 2 and "4DOS" to page 26, the last one. This must pick the same
          // page as index_row does, or the links of the index lead to the wrong file.
          const std::size_t page = c >= 'a' && c <= 'z' ? static_cast<std::size_t>(c - 'a') : letters.size() - 1;
          write_html_entry(pages[page]->out());
        }) != 0) {
      return 1;
    }
    out.write("\n</table>");
    // The page footers have to go out now, while the A-to-Z frame is still loaded; the next load
    // replaces it.
    for (auto& page : pages) write_foot(page->out(), frames);
  }
  // The A-to-Z branch has overwritten the shared frame, so the main file's own footer is loaded
  // again.
  load_hdrftr(ctx.fs, frames, "HTML");
  write_foot(out, frames);
  // The pages are committed even when the main file fails, and each failure is reported by itself;
  // any one of them makes the result kListNotCreated.
  int result = commit_all(ctx, {&main_file});
  for (auto& page : pages) {
    if (commit_all(ctx, {page.get()}) != 0) result = kListNotCreated;
  }
  ctx.screen.print("\nFinished with HTML echolist %s ...\n", kHtmlFile);
  return result;
}

int publish_special(Context& ctx, NetmailState& frames, std::string_view criterion, ListLayout layout,
                    const std::string& format_name, const GroupListFiles* group) {
  FormatBuffer format;
  if (layout == ListLayout::kLike && load_format(ctx, format, format_name) != 0) return 1;
  // An empty criterion gets a zero lead, matches no form below and ends with the finishing message
  // and 0.
  const char lead = criterion.empty() ? '\0' : criterion[0];
  const std::string_view rest = criterion.empty() ? criterion : criterion.substr(1);

  if (lead == '#' || lead == '!') return special_by_tags(ctx, frames, lead, rest, layout, format);

  const bool outdated = equal_ignoring_case(criterion, "OUTDATED");
  // A criterion of no known form creates no file and is not treated as an error.
  if (!outdated && lead != '@') {
    ctx.screen.put("\nFinished with special echolist ...\n");
    return 0;
  }
  std::string name;
  // A group is known by at most five characters: "@COOKING" becomes "COOKI", which names the list
  // COOKI.LST, selects the frame and is compared with the group field of each record.
  const std::string abbreviation(rest.substr(0, 5));
  if (outdated) {
    name = kOutdatedFile;
  } else {
    name = abbreviation + ".LST";
    // The group's own file names replace the default for the short and long layouts only; a
    // formatted list keeps the name made from the abbreviation.
    if (group != nullptr && layout == ListLayout::kShort && !group->uplinkfile.empty()) name = group->uplinkfile;
    if (group != nullptr && layout == ListLayout::kLong && !group->listfile.empty()) name = group->listfile;
  }
  ListFile list(ctx.fs, name);
  if (!create_all(ctx, {&list})) return kListNotCreated;
  TextStream& out = list.out();
  int read = 0;
  if (outdated) {
    const date now = today(ctx);
    log_activity(ctx, "Publishing list of outdated entries");
    ctx.screen.put("Publishing list of outdated entries");
    load_hdrftr(ctx.fs, frames, "OUTDATED");
    out.write(frames.frame_header);
    read = each_record(ctx, [&](const ECHO& e) {
      // The limit itself is not outdated: with a purge period of 365 an entry of 365 days is left
      // out and one of 366 days is listed.
      if (!is_deleted(e) && list_age(now, e.update) > ctx.cfg.PurgePeriod) write_selected(ctx, out, layout, format);
    });
  } else {
    log_activity(ctx, "Publishing special echolist %s", name.c_str());
    ctx.screen.print("\nPublishing special echolist %s ...\n", name.c_str());
    load_hdrftr(ctx.fs, frames, abbreviation);
    out.write(frames.frame_header);
    out.write("\n");
    read = each_record(ctx, [&](const ECHO& e) {
      if (!is_deleted(e) && equal_ignoring_case(e.group.view(), abbreviation)) write_selected(ctx, out, layout, format);
    });
  }
  if (read != 0) return 1;
  ctx.screen.put("\nFinished with special echolist ...\n");
  out.write("\n");
  out.write(frames.frame_footer);
  return commit_all(ctx, {&list});
}

int publish_command(Context& ctx, NetmailState& frames, const std::vector<std::string>& words,
                    const GroupListFiles* group) {
  if (words.empty() || words[0].empty()) return 0;
  const std::string& word = words[0];
  // A word that was not given reads as empty, so the calls below need no length checks.
  const auto at = [&](std::size_t i) { return i < words.size() ? words[i] : std::string(); };
  if (equal_ignoring_case(word, "LONG")) return publish_echolist(ctx, frames);
  if (equal_ignoring_case(word, "SHORT")) return publish_uplink(ctx);
  // LIKE without a format name does nothing and returns 0.
  if (equal_ignoring_case(word, "LIKE")) return at(1).empty() ? 0 : publish_like(ctx, frames, at(1));
  if (equal_ignoring_case(word, "HTML")) return publish_html(ctx, frames, equal_ignoring_case(at(1), "A-Z"));
  // Any other first word is taken as a special criterion, so a mistyped command ends in
  // publish_special, which writes no list for it.
  return publish_special(ctx, frames, word, choose_layout(at(1)), at(2), group);
}

}  // namespace vellomar
