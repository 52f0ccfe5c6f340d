#pragma once
// Writing behind: a full buffer of output goes to one thread, which writes it while the
// program fills the next buffer. A long list spends about as long in the system's write
// calls (and a text file in its line-end translation) as in reading and laying out its
// records; the two now take their time side by side.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/status.h"

namespace vellomar {

// Where the buffers go: an output whose buffers the write-behind thread may write. The
// output must not write by itself while any of its buffers is on the way; wait() settles
// them first.
class BehindWrites {
 public:
  BehindWrites() = default;
  BehindWrites(const BehindWrites&) = delete;
  BehindWrites& operator=(const BehindWrites&) = delete;
  // Waits for the buffers still on the way, so that nothing is written after the owner.
  virtual ~BehindWrites();

  // Hands `text`, a full buffer of `size` bytes of which `length` hold output, to the
  // thread, and gives back an empty buffer of the same size in its place. When no thread
  // can be started the buffer stays, and false says the caller is to write it itself.
  bool hand_off(std::unique_ptr<char[]>& text, std::size_t length, std::size_t size);
  // Returns once no buffer is on the way: the first failure among their writes, if any.
  Status wait();
  // A write on the way failed (the failure itself comes with wait()).
  bool failed() const { return failed_.load(std::memory_order_acquire); }

 protected:
  // Writes one buffer's output; on the write-behind thread for a buffer handed off. After a
  // failure the later buffers are dropped unwritten.
  virtual Status write_out(std::string_view text) = 0;

 private:
  friend class WriteBehind;

  bool handed_off_ = false;  // by the owner's thread; no wait is needed before the first
  // Kept under the write-behind thread's lock.
  int on_the_way_ = 0;
  Status failure_;
  std::atomic<bool> failed_{false};
};

}  // namespace vellomar
