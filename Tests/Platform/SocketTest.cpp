#include <Tesk/Socket.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

using namespace Tesk;

namespace {
const int PortA = 47711;
const int PortB = 47712;

int receiveWithin(Socket& s, unsigned char* buffer, int size, unsigned& address, unsigned& port) {
  for (int i = 0; i < 200; ++i) {
    int n = s.receive(buffer, size, address, port);
    if (n > 0) return n;
    usleep(5000);
  }
  return -1;
}
}  // namespace

TEST(Socket, DatagramsOverLoopbackCarryTheSenderInHostOrder) {
  Socket a, b;
  a.open(PortA);
  b.open(PortB);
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
  s.open(PortA + 10);
  unsigned char buffer[16];
  unsigned address = 77, port = 88;
  EXPECT_LT(s.receive(buffer, sizeof(buffer), address, port), 0);
  EXPECT_EQ(address, 77u);
  EXPECT_EQ(port, 88u);
  s.close();
}

TEST(Socket, UnresolvableHostIsLogged) {
  Socket s;
  s.open(PortA + 20);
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
