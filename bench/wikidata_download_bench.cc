// Downloads a generated 2 GB body from a loopback server through the dump
// keeper's download path and, on the same URL, with `curl -o /dev/null` and
// with curl into a file beside ours; prints the throughputs, the ratios and
// the resident memory during our transfer. The files go to a fresh directory
// under $TMPDIR (default /tmp) and are deleted.
//
//   wikidata_download_bench [size in MiB, default 2048]
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "wikidata/dump.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The resident set size of this process in KiB, from /proc.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // rfind with position 0 only matches at the line's start, and atol skips the blanks after
    // "VmRSS:" and stops at the unit, so the field's number is returned; -1 when no such line is
    // read.
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Samples the resident size every 20 ms and keeps the largest.
class RssWatch {
 public:
  // Members start in declaration order, so peak_ and done_ hold values before thread_ starts
  // run(); peak_ begins with the current reading, so stopping at once still returns a real size.
  RssWatch() : peak_(resident_kib()), thread_([this] { run(); }) {}
  ~RssWatch() { stop(); }
  // Stop can be called again, as the destructor does after main's call, because a joined thread is
  // no longer joinable.
  long stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return peak_;
  }

 private:
  void run() {
    while (!done_) {
      // The load and the store are separate steps, which is enough because run() is the only
      // writer once the thread has started.
      peak_ = std::max(peak_.load(), resident_kib());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::atomic<long> peak_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Bytes are divided by 2^20 first and then by the seconds, giving MiB per second.
double mib_per_second(uint64_t bytes, double seconds) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds;
}

}  // namespace

// The size argument is in MiB and is shifted into bytes, so the default 2048 becomes 2048 << 20 =
// 2147483648 bytes; strtoull gives 0 for a non-numeric argument, which makes an empty body.
int main(int argc, char** argv) {
  const uint64_t size = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2048) << 20;
  std::string block(1 << 16, '\0');
  // The same 64 KiB block is served again and again, so a body of any size needs no more memory
  // than this block.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);

  httplib::Server server;
  server.Get("/dump", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Last-Modified", "Wed, 01 May 2024 10:00:00 GMT");
    res.set_content_provider(
        size, "application/octet-stream",
        [&](size_t offset, size_t length, httplib::DataSink& sink) {
          // Each call writes at most up to the end of the block from the offset's position in it;
          // for example offset 70000 lands at 70000 % 65536 = 4464, so at most 61072 bytes go out,
          // and httplib calls again with the offset advanced.
          size_t piece = std::min<size_t>(length, block.size() - offset % block.size());
          return sink.write(block.data() + offset % block.size(), piece);
        });
  });
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/dump";

  // mkdtemp replaces the XXXXXX in the buffer itself, which is why pattern.data() is passed and
  // pattern then names the created directory.
  std::string pattern = (fs::temp_directory_path() / "ploxen-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  fs::path workdir = pattern;

  wikidata::DumpSource source;
  source.url = url;
  long rss_before = resident_kib();
  RssWatch watch;
  auto start = Clock::now();
  // Only this call lies between start and watch.stop(), so the time and the peak resident size
  // cover our transfer alone.
  auto ensured = wikidata::ensure_dump(workdir, 31, false, source);
  double ours = seconds_since(start);
  long rss_peak = watch.stop();
  if (!ensured) {
    std::fprintf(stderr, "ensure_dump failed: %s\n", wikidata::message(ensured.error()).c_str());
    return 1;
  }
  uint64_t got = fs::file_size(ensured->path);
  // Our file is deleted before curl runs, so the two copies never share the disk at once.
  fs::remove(ensured->path);

  start = Clock::now();
  int curl_status = std::system(("curl -s -o /dev/null " + url).c_str());
  double curl = seconds_since(start);

  fs::path curl_file = workdir / "curl.out";
  start = Clock::now();
  // The exit statuses are ORed, so a failure of either curl run leaves curl_status nonzero.
  curl_status |= std::system(("curl -s -o " + curl_file.string() + " " + url).c_str());
  double curl_to_file = seconds_since(start);
  fs::remove_all(workdir);

  server.stop();
  serving.join();
  // The comparison of got with size checks that our file holds the whole body; any failure is
  // reported only after the server has stopped and its thread has joined.
  if (got != size || curl_status != 0) {
    std::fprintf(stderr, "size %llu of %llu, curl status %d\n",
                 static_cast<unsigned long long>(got), static_cast<unsigned long long>(size),
                 curl_status);
    return 1;
  }
  double ours_rate = mib_per_second(size, ours);
  double curl_rate = mib_per_second(size, curl);
  double curl_file_rate = mib_per_second(size, curl_to_file);
  std::printf("body                %llu MiB\n", static_cast<unsigned long long>(size >> 20));
  std::printf("ensure_dump         %8.1f MiB/s  (%.2f s, into a file)\n", ours_rate, ours);
  std::printf("curl -o /dev/null   %8.1f MiB/s  (%.2f s)\n", curl_rate, curl);
  std::printf("curl -o <file>      %8.1f MiB/s  (%.2f s, same directory)\n", curl_file_rate,
              curl_to_file);
  std::printf("ratio to /dev/null  %8.2f\n", ours_rate / curl_rate);
  std::printf("ratio to <file>     %8.2f\n", ours_rate / curl_file_rate);
  std::printf("resident memory     %ld KiB before, %ld KiB peak during the transfer\n",
              rss_before, rss_peak);
  return 0;
}
