/*
 * Sends and receives UDP datagrams over IPv4 through one descriptor. open creates the descriptor,
 * binds it to a port on all local interfaces and makes it non-blocking; send and receive then use
 * it until close. Failures in open and send are logged, not returned to the caller.
 */
#include <Tesk/Log.h>
#include <Tesk/Socket.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace Tesk {

namespace {
bool networkInitialised = false;
}

Socket::Socket() : handle(0) { networkInitialised = true; }

void Socket::open(int port) {
  handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (handle <= 0) {
    log(Error, "Could not create socket.");
    return;
  }
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = INADDR_ANY;
  address.sin_port = htons((unsigned short)port);
  if (bind(handle, (const sockaddr*)&address, sizeof(address)) < 0) {
    log(Error, "Could not bind socket.");
    return;
  }
  if (fcntl(handle, F_SETFL, O_NONBLOCK) == -1) {
    log(Error, "Could not set non-blocking mode.");
  }
}

// Asks the system for the bound port, which gives the real number after open(0), where the system
// picks a free one. Returns 0 without an open socket.
int Socket::localPort() const {
  sockaddr_in address = {};
  socklen_t length = sizeof(address);
  if (handle <= 0 || getsockname(handle, (sockaddr*)&address, &length) != 0) return 0;
  return ntohs(address.sin_port);
}

void Socket::close() {
  // The handle starts at 0 (standard input) and a failed open leaves -1: close
  // only a descriptor this socket really opened.
  if (handle > 0) ::close(handle);
  handle = 0;
}

void Socket::send(const char* host, int port, const unsigned char* data, int size) {
  // getaddrinfo takes the port as text.
  char service[16];
  snprintf(service, sizeof(service), "%d", port);
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* result = nullptr;
  if (getaddrinfo(host, service, &hints, &result) != 0 || !result) {
    log(Error, "Could not resolve address.");
    return;
  }
  // Only the first resolved address is tried. The name is looked up on each call, which can block
  // even though the socket does not.
  ssize_t sent = sendto(handle, data, size, 0, result->ai_addr, result->ai_addrlen);
  freeaddrinfo(result);
  if (sent != size) log(Error, "Could not send packet.");
}

int Socket::receive(unsigned char* data, int maxSize, unsigned& fromAddress, unsigned& fromPort) {
  sockaddr_in from = {};
  socklen_t fromLength = sizeof(from);
  // With nothing waiting this returns -1 at once; a datagram longer than maxSize is cut off.
  int bytes = (int)recvfrom(handle, data, maxSize, MSG_DONTWAIT, (sockaddr*)&from, &fromLength);
  if (bytes > 0) {
    fromAddress = ntohl(from.sin_addr.s_addr);
    fromPort = ntohs(from.sin_port);
  }
  return bytes;
}

}  // namespace Tesk
