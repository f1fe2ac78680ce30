#ifndef PLOXEN_UTIL_CHANNEL_H_
#define PLOXEN_UTIL_CHANNEL_H_

// An unbounded channel from any number of sending threads to one receiving
// thread. Senders are counted: receive() reports the end once every sender
// has called sender_done() and nothing is left; after close_receiver() every
// send fails, so senders learn that nobody listens any more.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace util {

template <typename T>
class Channel {
 public:
  // Counts one more sender; each must call sender_done() once.
  void add_sender() {
    std::lock_guard lock(mu_);
    ++senders_;
  }

  void sender_done() {
    std::lock_guard lock(mu_);
    if (--senders_ == 0) ready_.notify_all();
  }

  // Queues `value`; false (and `value` dropped) when the receiver has closed.
  bool send(T value) {
    std::lock_guard lock(mu_);
    if (receiver_closed_) return false;
    queue_.push_back(std::move(value));
    ready_.notify_one();
    return true;
  }

  // The next value in order of sending, waiting for one; none once all
  // senders are done and the queue is empty, or after close_receiver().
  std::optional<T> receive() {
    std::unique_lock lock(mu_);
    ready_.wait(lock, [&] { return !queue_.empty() || senders_ == 0 || receiver_closed_; });
    if (queue_.empty() || receiver_closed_) return std::nullopt;
    T value = std::move(queue_.front());
    queue_.pop_front();
    return value;
  }

  // Drops what is queued; later sends fail.
  void close_receiver() {
    std::lock_guard lock(mu_);
    receiver_closed_ = true;
    queue_.clear();
    ready_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<T> queue_;
  size_t senders_ = 0;
  bool receiver_closed_ = false;
};

}  // namespace util

#endif  // PLOXEN_UTIL_CHANNEL_H_
