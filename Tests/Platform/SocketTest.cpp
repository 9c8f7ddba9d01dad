#include <Tesk/Socket.h>
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

using namespace Tesk;

namespace {
// Waits for a datagram on the socket: readable within a generous limit.
int receiveWithin(Socket& s, unsigned char* buffer, int size, unsigned& address, unsigned& port) {
  pollfd readable = {s.handle, POLLIN, 0};
  if (poll(&readable, 1, 10000) != 1) return -1;
  return s.receive(buffer, size, address, port);
}
}  // namespace

// Every socket binds port 0 and reads back the port the system gave it, so
// that nothing else on the machine can be in the way.
TEST(Socket, PortZeroBindsAFreePortThatReadsBack) {
  Socket a, b;
  a.open(0);
  b.open(0);
  EXPECT_GT(a.localPort(), 0);
  EXPECT_GT(b.localPort(), 0);
  EXPECT_NE(a.localPort(), b.localPort());
  a.close();
  EXPECT_EQ(a.localPort(), 0);
  b.close();
}

TEST(Socket, DatagramsOverLoopbackCarryTheSenderInHostOrder) {
  Socket a, b;
  a.open(0);
  b.open(0);
  const int PortA = a.localPort(), PortB = b.localPort();
  ASSERT_GT(PortA, 0);
  ASSERT_GT(PortB, 0);
  const unsigned char message[] = "tank 7 fires";
  a.send("127.0.0.1", PortB, message, sizeof(message));
  unsigned char buffer[64];
  unsigned address = 0, port = 0;
  int n = receiveWithin(b, buffer, sizeof(buffer), address, port);
  ASSERT_EQ(n, (int)sizeof(message));
  EXPECT_EQ(memcmp(buffer, message, sizeof(message)), 0);
  EXPECT_EQ(address, 2130706433u);
  EXPECT_EQ(port, (unsigned)PortA);
  // A host name resolves too.
  b.send("localhost", PortA, message, 5);
  n = receiveWithin(a, buffer, sizeof(buffer), address, port);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(port, (unsigned)PortB);
  a.close();
  b.close();
}

TEST(Socket, ReceiveOnIdleSocketReturnsAtOnceAndLeavesOutputs) {
  Socket s;
  s.open(0);
  unsigned char buffer[16];
  unsigned address = 77, port = 88;
  EXPECT_LT(s.receive(buffer, sizeof(buffer), address, port), 0);
  EXPECT_EQ(address, 77u);
  EXPECT_EQ(port, 88u);
  s.close();
}

TEST(Socket, UnresolvableHostIsLogged) {
  Socket s;
  s.open(0);
  testing::internal::CaptureStderr();
  const unsigned char data[1] = {1};
  s.send("no-such-host.invalid", 65535, data, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not resolve address.\n");
  s.close();
}

TEST(Socket, CloseNeverClosesADescriptorItDidNotOpen) {
  // A socket that was never opened holds 0, standard input: it must stay open.
  Socket s;
  s.close();
  EXPECT_NE(fcntl(0, F_GETFD), -1);
  s.close();
  EXPECT_NE(fcntl(0, F_GETFD), -1);
}
