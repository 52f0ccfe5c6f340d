#pragma once
// The one fault-injecting file system of the tests: it passes every call on to a real one
// and breaks only what a test asks for, by file name (the last part of the path, letter
// case ignored; "*" stands for every file).
//   - read_only(name): opening the file to write or create fails with EACCES, as a file
//     the user may not write; reading it works. Renames onto it and its removal fail too.
//   - full_after(name, bytes): writes to the file fail with ENOSPC once `bytes` have been
//     written through this file system (0: the first write fails), as a full disk. What
//     still fits is written, as a real disk does.
//   - unreadable_after(name, bytes): reads of the file fail with EIO once `bytes` have been
//     read from it, as a bad sector.
//   - bad_spot(name, offset): the byte at `offset` of the file cannot be read, as a bad
//     sector there: a read that reaches it stops short of it, one that starts at it fails
//     with EIO, and the rest of the file reads as before, however often it is read.
//   - fail(op, name, nth, error): the nth call (counted from 1) of that kind on the file
//     fails with `error`; nth 0 fails every such call from now on. fail_from(...) fails
//     the nth and every later one. A rename is a call on
//     both of its names; an open of kind kCreate is one that may write (any mode but
//     reading), kOpen any open.
//   - fail_change(nth): the nth change of any file (an open that may write, a link, a
//     rename, a removal) fails; `on_change` is called before every change and after each
//     link, rename and removal, so a test can check what the disk holds at each step.
//     With failed_rename_loses_target, a rename failed by a rule first removes its target.
//   - vanish_on_open(name): the file is removed just before it is opened, as by another
//     program between a listing and the opening.
// It also counts, per file name, the opens (with their modes), the reads and the bytes read.
// Its files may be written from another thread (text files write behind): every call on it
// or on its files holds one lock, which a callback may take again.
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vellomar::testing {

enum class FileOp { kOpen, kCreate, kRead, kWrite, kFlush, kRename, kLink, kRemove };

class FaultFileSystem final : public ForwardingFileSystem {
 public:
  explicit FaultFileSystem(FileSystem& target) : ForwardingFileSystem(target) {}

  void read_only(const std::string& name) {
    const auto held = lock(); read_only_.insert(key(name)); }
  void full_after(const std::string& name, std::int64_t bytes) {
    const auto held = lock(); room_[key(name)] = bytes; }
  void unreadable_after(const std::string& name, std::int64_t bytes) {
    const auto held = lock(); readable_[key(name)] = bytes; }
  void bad_spot(const std::string& name, std::int64_t offset) {
    const auto held = lock(); bad_spots_[key(name)] = offset; }
  void fail(FileOp op, const std::string& name, int nth = 0, int error = EIO) {
    const auto held = lock();
    rules_.push_back(Rule{op, key(name), nth, error, 0, false});
  }
  // The nth such call and every one after it fail.
  void fail_from(FileOp op, const std::string& name, int nth, int error = EIO) {
    const auto held = lock();
    rules_.push_back(Rule{op, key(name), nth, error, 0, true});
  }
  void fail_change(int nth) {
    const auto held = lock(); fail_change_ = nth; }
  void vanish_on_open(const std::string& name) {
    const auto held = lock(); vanishing_.insert(key(name)); }
  std::function<void()> on_change;
  // A rename failed by a rule first removes its target, as a rename that is not atomic can.
  bool failed_rename_loses_target = false;

  // Every fault is taken back; the counts stay.
  void clear() {
    const auto held = lock();
    read_only_.clear();
    room_.clear();
    readable_.clear();
    bad_spots_.clear();
    rules_.clear();
    vanishing_.clear();
    fail_change_ = 0;
  }

  // What went through, per file name.
  int changes() const {
    const auto held = lock();
    return changes_;
  }
  std::size_t reads(const std::string& name) const {
    const auto held = lock();
    return stat(name).reads;
  }
  std::size_t bytes_read(const std::string& name) const {
    const auto held = lock();
    return stat(name).bytes_read;
  }
  std::vector<OpenMode> opens(const std::string& name) const {
    const auto held = lock();
    return stat(name).opens;
  }

  Status open(const std::string& path, OpenMode mode, std::unique_ptr<File>& file) override;
  Status remove(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status link(const std::string& existing, const std::string& new_name) override;
  bool can_write(const std::string& path) const override;

  static std::string key(const std::string& path);

  // Held by every call; the files it hands out take it around each of theirs.
  std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(mutex_); }
  // Used by the files it hands out: the failure of this call, if one is due (ok when not).
  // `other` is the second name of a rename.
  Status injected(FileOp op, const std::string& path, const std::string& other = "");
  std::int64_t* room_for(const std::string& path);
  std::int64_t* readable_for(const std::string& path);
  std::int64_t* bad_spot_for(const std::string& path);
  void count_read(const std::string& path, std::size_t bytes);

 private:
  struct Rule {
    FileOp op;
    std::string name;
    int nth;
    int error;
    int seen;
    bool onward;
  };
  struct Stat {
    std::size_t reads = 0, bytes_read = 0;
    std::vector<OpenMode> opens;
  };
  bool is_read_only(const std::string& path) const { return matches(read_only_, path); }
  static bool matches(const std::set<std::string>& names, const std::string& path) {
    return names.count(key(path)) != 0 || names.count("*") != 0;
  }
  template <typename Map>
  static auto* entry_for(Map& map, const std::string& path) {
    auto found = map.find(key(path));
    if (found == map.end()) found = map.find("*");
    return found == map.end() ? nullptr : &found->second;
  }
  const Stat& stat(const std::string& name) const {
    static const Stat kNone;
    const auto found = stats_.find(key(name));
    return found == stats_.end() ? kNone : found->second;
  }
  Status change(const std::string& path);  // counts one change; its failure when due
  void changed() {
    if (on_change) on_change();
  }

  std::set<std::string> read_only_, vanishing_;
  std::map<std::string, std::int64_t> room_;      // bytes that may still be written, per name
  std::map<std::string, std::int64_t> readable_;  // bytes that may still be read, per name
  std::map<std::string, std::int64_t> bad_spots_;  // the offset that cannot be read, per name
  std::vector<Rule> rules_;
  int fail_change_ = 0, changes_ = 0;
  std::map<std::string, Stat> stats_;
  mutable std::recursive_mutex mutex_;
};

}  // namespace vellomar::testing
