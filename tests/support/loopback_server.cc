/*
 * Runs an httplib server on its own thread and provides gzip encoders for test bodies. Start()
 * binds a free loopback port, runs listen_after_bind on the thread and polls until the server
 * runs; the destructor stops and joins it. GzipZeros streams a shared zero buffer through deflate
 * so a large decoded size needs little memory.
 */
#include "support/loopback_server.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>

namespace testing_support {

LoopbackServer::~LoopbackServer() {
  // stop() makes listen_after_bind return, so the join cannot hang.
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void LoopbackServer::Start() {
  port_ = server_.bind_to_any_port("127.0.0.1");
  // On a failed bind the assertion returns before any thread is started.
  ASSERT_GT(port_, 0) << "cannot bind a loopback port";
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // Polls up to 500 times at 2 ms, about one second.
  for (int i = 0; i < 500 && !server_.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(server_.is_running());
}

std::string LoopbackServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string Gzip(const std::string& text) {
  z_stream stream{};
  // 15 + 16: a gzip header and trailer instead of the zlib ones.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // Sized from deflateBound plus a margin so that a single Z_FINISH call can write the whole
  // stream.
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string GzipZeros(uint64_t decoded_bytes) {
  // One 1 MiB buffer of zeros, fed again and again; e.g. 2.5 MiB decoded is fed as 1 MiB, 1 MiB
  // and 0.5 MiB.
  static const std::string zeros(1 << 20, '\0');
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::string out;
  char buffer[1 << 16];
  uint64_t left = decoded_bytes;
  for (;;) {
    // Refilled only once deflate has consumed the previous piece.
    if (stream.avail_in == 0 && left > 0) {
      uint64_t piece = left < zeros.size() ? left : zeros.size();
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
      stream.avail_in = static_cast<uInt>(piece);
      left -= piece;
    }
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    // Z_FINISH begins with the call after the last piece is handed over; zero bytes finish on the
    // first call with an empty gzip stream.
    int result = deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
    // Appends whatever this call produced, which may be nothing while deflate buffers input.
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (result == Z_STREAM_END || result == Z_STREAM_ERROR) break;
  }
  deflateEnd(&stream);
  return out;
}

}  // namespace testing_support
