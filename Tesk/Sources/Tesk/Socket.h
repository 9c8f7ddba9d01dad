#pragma once

namespace Tesk {

// A non-blocking IPv4 UDP socket.
class Socket {
 public:
  Socket();
  // Creates the socket and binds it to the wildcard address at port; port 0
  // lets the system pick a free one (see localPort).
  void open(int port);
  // The port the socket is bound to, in host byte order; 0 when it is not.
  int localPort() const;
  // Closes the descriptor this socket opened; does nothing when it opened none.
  void close();
  void send(const char* host, int port, const unsigned char* data, int size);
  // Receives one datagram without waiting: the byte count, or a negative value
  // when none is waiting. The sender's address and port are in host byte order.
  int receive(unsigned char* data, int maxSize, unsigned& fromAddress, unsigned& fromPort);

  int handle;
};

}  // namespace Tesk
