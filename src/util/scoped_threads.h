#ifndef PLOXEN_UTIL_SCOPED_THREADS_H_
#define PLOXEN_UTIL_SCOPED_THREADS_H_

// Threads that all end before their owner goes on. Every started thread is
// joined on every path (join(), or the destructor); an exception escaping a
// thread's body is caught there and handed to the owning thread, where join()
// rethrows it as std::runtime_error "a scoped thread panicked: {what}" once
// all threads have ended.

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace util {

class ScopedThreads {
 public:
  ScopedThreads() = default;
  ScopedThreads(const ScopedThreads&) = delete;
  ScopedThreads& operator=(const ScopedThreads&) = delete;

  // Joins the threads still running; a failure of theirs is dropped.
  ~ScopedThreads();

  // Starts a thread running `body`. Throws std::system_error when the thread
  // cannot be started (`body` then does not run).
  void start(std::function<void()> body);

  // Waits for every started thread to end; then throws "a scoped thread
  // panicked: {what}" for the first body that threw, if any.
  void join();

  size_t size() const { return threads_.size(); }

 private:
  void wait_all();

  std::vector<std::thread> threads_;
  std::mutex mu_;
  std::string failure_;  // the first escaped exception's text
  bool failed_ = false;
};

// "a scoped thread panicked: {what}".
std::string panic_text(const std::string& what);

}  // namespace util

#endif  // PLOXEN_UTIL_SCOPED_THREADS_H_
