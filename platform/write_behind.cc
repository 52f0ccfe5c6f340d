#include "platform/write_behind.h"

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vellomar {

// The one thread, started by the first hand-off. It writes the buffers in the order they
// were handed off, so each output's bytes keep their order. At most a few buffers wait: a
// hand-off then waits for room, and the memory stays that of a few buffers more than the
// outputs hold anyway. Written buffers are kept for the next hand-offs of their size.
class WriteBehind {
 public:
  // Never destroyed: an output may end after the static objects do.
  static WriteBehind& instance() {
    static WriteBehind* const writer = new WriteBehind;
    return *writer;
  }

  bool take(BehindWrites& output, std::unique_ptr<char[]>& text, std::size_t length, std::size_t size) {
    std::unique_lock lock(mutex_);
    if (stopped_ || (!started_ && !start())) return false;
    room_.wait(lock, [this] { return waiting_.size() < kMostWaiting; });
    std::unique_ptr<char[]> empty = spare(size);
    waiting_.push_back(Job{&output, std::move(text), length, size});
    ++output.on_the_way_;
    lock.unlock();
    work_.notify_one();
    text = empty != nullptr ? std::move(empty) : std::unique_ptr<char[]>(new char[size]);
    return true;
  }

  Status wait_for(BehindWrites& output) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&output] { return output.on_the_way_ == 0; });
    return output.failure_;
  }

  // At the end of the program whatever was handed off is still written; a hand-off after
  // that is written by its owner. The thread is left waiting for work that never comes.
  static void finish_at_exit() {
    WriteBehind& writer = instance();
    std::unique_lock lock(writer.mutex_);
    writer.stopped_ = true;
    writer.done_.wait(lock, [&writer] { return writer.waiting_.empty() && !writer.writing_; });
  }

 private:
  struct Job {
    BehindWrites* output;
    std::unique_ptr<char[]> text;
    std::size_t length, size;
  };
  // Enough for the writes to go on while the program fills a buffer, few enough that a fast
  // producer waits on a slow disk instead of gathering its output in memory.
  static constexpr std::size_t kMostWaiting = 3;

  WriteBehind() = default;

  // The thread takes no signals from outside: they reach the program's own thread, as they
  // did before there was a second one. Those its own writes raise (a closed pipe, a file
  // past the size limit) and its faults act as they would on the program's thread.
  bool start() {
    sigset_t others, before;
    sigfillset(&others);
    for (const int own : {SIGPIPE, SIGXFSZ, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&others, own);
    pthread_sigmask(SIG_SETMASK, &others, &before);
    bool made = true;
    try {
      std::thread([this] { run(); }).detach();
    } catch (const std::system_error&) {
      made = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!made) return false;
    started_ = true;
    (void)std::atexit(finish_at_exit);
    return true;
  }

  std::unique_ptr<char[]> spare(std::size_t size) {
    for (auto it = spares_.begin(); it != spares_.end(); ++it) {
      if (it->size != size) continue;
      std::unique_ptr<char[]> text = std::move(it->text);
      spares_.erase(it);
      return text;
    }
    return nullptr;
  }

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return !waiting_.empty(); });
      Job job = std::move(waiting_.front());
      waiting_.pop_front();
      BehindWrites& output = *job.output;
      const bool write = output.failure_.ok();
      writing_ = true;
      lock.unlock();
      room_.notify_one();
      Status s;
      if (write) s = output.write_out(std::string_view(job.text.get(), job.length));
      lock.lock();
      if (!s.ok()) {
        output.failure_ = s;
        output.failed_.store(true, std::memory_order_release);
      }
      --output.on_the_way_;
      writing_ = false;
      spares_.push_back(std::move(job));
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_, room_, done_;
  std::deque<Job> waiting_;
  std::vector<Job> spares_;
  bool started_ = false, stopped_ = false, writing_ = false;
};

BehindWrites::~BehindWrites() {
  if (handed_off_) (void)WriteBehind::instance().wait_for(*this);
}

bool BehindWrites::hand_off(std::unique_ptr<char[]>& text, std::size_t length, std::size_t size) {
  if (!WriteBehind::instance().take(*this, text, length, size)) return false;
  handed_off_ = true;
  return true;
}

Status BehindWrites::wait() {
  if (!handed_off_) return Status();
  return WriteBehind::instance().wait_for(*this);
}

}  // namespace vellomar
