/*
 * Runs each body on its own std::thread, which records any escaped exception in mutex-guarded
 * state shared with the owner; wait_all joins every thread, and join then rethrows the first
 * recorded text.
 */
#include "util/scoped_threads.h"

#include <stdexcept>
#include <utility>

namespace util {

std::string panic_text(const std::string& what) { return "a scoped thread panicked: " + what; }

ScopedThreads::~ScopedThreads() { wait_all(); }

void ScopedThreads::start(std::function<void()> body) {
  threads_.emplace_back([this, body = std::move(body)] {
    try {
      body();
    } catch (const std::exception& error) {
      std::lock_guard lock(mu_);
      // Only the first failure's text is kept; a later one leaves it as is and just keeps failed_
      // set.
      if (!failed_) failure_ = error.what();
      failed_ = true;
    } catch (...) {
      std::lock_guard lock(mu_);
      if (!failed_) failure_ = "unknown exception";
      failed_ = true;
    }
  });
}

void ScopedThreads::join() {
  wait_all();
  std::lock_guard lock(mu_);
  if (failed_) throw std::runtime_error(panic_text(failure_));
}

void ScopedThreads::wait_all() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace util
