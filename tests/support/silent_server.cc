/*
 * Opens a TCP socket, binds it to a kernel-chosen loopback port, listens and records the port, but
 * never calls accept, so clients connect and then get no reply.
 */
#include "support/silent_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

SilentServer::SilentServer() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_GE(fd_, 0) << "cannot open a socket";
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, read back through getsockname.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // Each step runs only if the ones before it succeeded.
  bool listening = fd_ >= 0 &&
                   ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                   ::listen(fd_, 16) == 0 &&
                   ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  EXPECT_TRUE(listening) << "cannot listen on a loopback port";
  // On failure port_ stays -1, and Url() carries that number.
  if (listening) port_ = ntohs(address.sin_port);
}

SilentServer::~SilentServer() {
  if (fd_ >= 0) ::close(fd_);
}

std::string SilentServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace testing_support
