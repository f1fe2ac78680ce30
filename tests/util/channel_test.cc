/*
 * Tests Channel: senders register first, each sender's values arrive in order, and receive ends
 * once every sender is done or the receiver has closed.
 */
#include "util/channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace util {
namespace {

TEST(ChannelTest, DeliversInOrderAndEndsWhenAllSendersAreDone) {
  Channel<int> channel;
  // Both senders register before any thread runs, so the first one finishing cannot end the
  // channel early.
  channel.add_sender();
  channel.add_sender();
  std::vector<std::thread> senders;
  for (int s = 0; s < 2; ++s) {
    senders.emplace_back([&, s] {
      for (int i = 0; i < 1000; ++i) EXPECT_TRUE(channel.send(s * 1000 + i));
      channel.sender_done();
    });
  }
  // Each start lies just below that sender's first value, 0 and 1000.
  std::vector<int> last = {-1, 999};
  int received = 0;
  while (std::optional<int> value = channel.receive()) {
    int sender = *value / 1000;
    EXPECT_GT(*value, last[sender]);  // each sender's values arrive in order
    last[sender] = *value;
    ++received;
  }
  EXPECT_EQ(received, 2000);
  for (auto& sender : senders) sender.join();
}

TEST(ChannelTest, SendsFailOnceTheReceiverHasClosed) {
  Channel<int> channel;
  channel.add_sender();
  EXPECT_TRUE(channel.send(1));
  channel.close_receiver();
  EXPECT_FALSE(channel.send(2));
  // After close_receiver, receive ends even though 1 was sent.
  EXPECT_EQ(channel.receive(), std::nullopt);
  channel.sender_done();
}

}  // namespace
}  // namespace util
