// The rate limit of a 10-per-second DatasetClient. Sends 50 requests against
// a loopback server, from one thread and then from two threads sharing the
// client, and prints the achieved rate as a ratio to 10 with the most request
// arrivals the server saw in any one-second window [t, t + 1 s). Arrival
// times carry the scheduling jitter of both ends, so it also prints the most
// starts in any one-second window among the start instants the client's
// limiter grants to two threads.
//
//   http_rate_bench [requests, default 50]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/dataset_client.h"
#include "http/rate_limiter.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kInterval = std::chrono::milliseconds(100);

// Sorts `instants` and returns the most of them within any [t, t + 1 s).
size_t MostPerSecond(std::vector<Clock::time_point>& instants) {
  std::sort(instants.begin(), instants.end());
  size_t most = 0;
  for (size_t i = 0, j = 0; i < instants.size(); ++i) {
    while (j < instants.size() && instants[j] - instants[i] < std::chrono::seconds(1)) ++j;
    most = std::max(most, j - i);
  }
  return most;
}

// Starts per second over the sorted `instants`, as a ratio to 10.
double RateRatio(const std::vector<Clock::time_point>& instants) {
  double span = std::chrono::duration<double>(instants.back() - instants.front()).count();
  return (static_cast<double>(instants.size()) - 1) / span / 10.0;
}

// Runs `requests` calls of `work(i)` spread over `threads` threads.
template <typename Work>
void RunThreads(int requests, int threads, Work work) {
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([=] {
      for (int i = t; i < requests; i += threads) work(i);
    });
  }
  for (auto& worker : workers) worker.join();
}

}  // namespace

int main(int argc, char** argv) {
  int requests = argc > 1 ? std::atoi(argv[1]) : 50;
  std::mutex mu;
  std::vector<Clock::time_point> arrivals;
  httplib::Server server;
  server.Get("/ok", [&](const httplib::Request&, httplib::Response& res) {
    {
      std::lock_guard<std::mutex> lock(mu);
      arrivals.push_back(Clock::now());
    }
    res.set_content("ok", "text/plain");
  });
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/ok";

  std::printf("%-28s %8s %9s %18s\n", "measured", "threads", "rate/10", "most in any 1 s");
  for (int threads : {1, 2}) {
    arrivals.clear();
    http::DatasetClientConfig config;
    config.user_agent = "ploxen-bench/1";
    config.timeout = std::chrono::seconds(10);
    config.rate_per_sec = 10;
    http::DatasetClient client(config);
    RunThreads(requests, threads, [&](int) {
      if (!client.fetch_bytes(url)) std::fprintf(stderr, "request failed\n");
    });
    std::lock_guard<std::mutex> lock(mu);
    size_t most = MostPerSecond(arrivals);
    std::printf("%-28s %8d %9.4f %18zu\n", "server arrivals", threads, RateRatio(arrivals), most);
  }

  http::RateLimiter limiter;
  std::vector<Clock::time_point> granted(static_cast<size_t>(requests));
  RunThreads(requests, 2, [&](int i) {
    granted[static_cast<size_t>(i)] = limiter.wait_for_slot(kInterval);
  });
  size_t most = MostPerSecond(granted);
  std::printf("%-28s %8d %9.4f %18zu\n", "limiter start instants", 2, RateRatio(granted), most);

  server.stop();
  serving.join();
  return 0;
}
