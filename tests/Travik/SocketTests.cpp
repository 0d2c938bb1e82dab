/*
 * Drives travik::os::Socket against the real system, with Python programs as independent peers and
 * resolvers. Outcomes are checked through the call's WaitResult, the Winsock-style code that
 * GetLastError returns, and what the system itself reports for the descriptor. TCP listeners bind
 * port 0 on loopback and read the chosen port back with LocalAddress, so a test needs no fixed
 * port. LoopbackPairTest supplies a connected pair, while PythonPeer starts a script and carries
 * its output to the test through a pipe.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Utilities/PythonReference.h"
#include "os/Socket.h"

using travik::os::kWaitFailure;
using travik::os::kWaitSuccess;
using travik::os::PollEntry;
using travik::os::Socket;
using travik::os::SocketEndpoint;
using travik::os::SocketErrorFromErrno;
using travik::os::SocketHandles;

namespace {

const uint32_t kLoopback = 0x7F000001;
// The address ::1 as bytes in network order, so the one set byte comes last.
const uint8_t kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

// Class-library numbers as the internal calls pass them: family index, type minus one, protocol.
const int32_t kIPv4 = 2;
const int32_t kIPv6 = 7;
const int32_t kUnixFamily = 1;
const int32_t kStream = 0;
const int32_t kDatagram = 1;
const int32_t kTCP = 6;
const int32_t kUDP = 17;
// The level passed to SetOption and GetOption for socket options; direct getsockopt calls in these
// tests take the system's SOL_SOCKET instead.
const int32_t kSocketLevel = 0xFFFF;

// Splits at white space; a run of blanks counts as one break, and a blank line gives an empty
// list.
std::vector<std::string> Split(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  std::string word;
  while (stream >> word) words.push_back(word);
  return words;
}

// A Python program that runs beside the test: the test reads its lines while it is still running
// (a server prints its port first).
class PythonPeer {
 public:
  // Runs also when a failed ASSERT leaves the test early, so the child is still waited for and its
  // script removed.
  ~PythonPeer() { Finish(); }

  // Call this once per object, as a second call would overwrite the open pipe. The arguments pass
  // through the shell unquoted, so blanks separate them into sys.argv entries. True means that the
  // shell was started; a script that fails later shows up in ReadLine or Finish.
  bool Start(const std::string& script, const std::string& arguments = "") {
    if (!python_reference::InterpreterAvailable()) return false;
    if (!python_reference::WriteTempFile(script, &m_Path)) return false;
    const std::string command = std::string(python_reference::kInterpreter) + " " + m_Path + " " + arguments;
    m_Pipe = popen(command.c_str(), "r");
    return m_Pipe != nullptr;
  }

  // Blocks until the program has written a line or closed its output. False means the end of the
  // output, while a blank line gives true and an empty string. Text longer than 4095 bytes arrives
  // in several pieces.
  bool ReadLine(std::string* line) {
    char buffer[4096];
    if (m_Pipe == nullptr || fgets(buffer, sizeof(buffer), m_Pipe) == nullptr) return false;
    *line = buffer;
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
    return true;
  }

  // True when the program exited cleanly.
  bool Finish() {
    bool ok = false;
    if (m_Pipe != nullptr) {
      // pclose waits for the program to end, so a peer still blocked in a socket call holds the
      // test until that call returns. The status is zero only for exit code 0.
      ok = pclose(m_Pipe) == 0;
      // Cleared so that a later call, such as the destructor's, does not close the pipe twice;
      // that call returns false.
      m_Pipe = nullptr;
    }
    // Removed after the wait, because the interpreter may not have opened the script yet while the
    // program is running.
    if (!m_Path.empty()) unlink(m_Path.c_str());
    m_Path.clear();
    return ok;
  }

 private:
  FILE* m_Pipe = nullptr;
  std::string m_Path;
};

// A server socket bound to a free loopback port, a client connected to it and the accepted end.
class LoopbackPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kWaitSuccess, listener.Create(kIPv4, kStream, kTCP));
    ASSERT_EQ(kWaitSuccess, listener.Bind(kLoopback, 0));
    ASSERT_EQ(kWaitSuccess, listener.Listen(4));
    SocketEndpoint endpoint = {};
    ASSERT_EQ(kWaitSuccess, listener.LocalAddress(endpoint));
    ASSERT_EQ(kIPv4, endpoint.family);
    ASSERT_EQ(kWaitSuccess, client.Create(kIPv4, kStream, kTCP));
    // One thread can connect before it accepts, because the system completes the handshake into
    // the backlog that Listen set up.
    ASSERT_EQ(kWaitSuccess, client.Connect(kLoopback, static_cast<uint16_t>(endpoint.data.ipv4.port)));
    Socket* accepted = nullptr;
    ASSERT_EQ(kWaitSuccess, listener.Accept(&accepted));
    // Accept hands over a heap object, and from here on the fixture owns it.
    server.reset(accepted);
  }

  // Waits (without limit) until the socket has something to read.
  static void WaitReadable(Socket& socket) {
    // Asks for readability alone; the zero is the place where the poll writes its result.
    std::vector<PollEntry> requests = {{socket.GetDescriptor(), POLLIN, 0}};
    int32_t ready = 0;
    int32_t error = 0;
    ASSERT_EQ(kWaitSuccess, Socket::Poll(requests, -1, &ready, &error));
  }

  Socket listener;
  Socket client;
  // Held by pointer so that a test can close this end early with reset().
  std::unique_ptr<Socket> server;
};

// The mapping is many-to-one: EPERM and EACCES both give 10013, and ENOENT, which a connect to a
// missing Unix path yields, gives the same 10061 as ECONNREFUSED. Later tests expect these codes
// from GetLastError.
TEST(SocketErrorFromErrnoTest, MapsSystemErrorsToWinsockCodes) {
  struct Case {
    int error;
    int32_t code;
  };
  const Case cases[] = {
      {0, 0},
      {EPERM, 10013},
      {EACCES, 10013},
      {ENOENT, 10061},
      {ECONNREFUSED, 10061},
      {EINTR, 10004},
      {ENXIO, 11001},
      {EBADF, 10038},
      {ENOTTY, 10038},
      {ENOTSOCK, 10038},
      {ENOMEM, 10055},
      {ENOBUFS, 10055},
      {EFAULT, 10014},
      {ENODEV, 10050},
      {ECONNABORTED, 10050},
      {EINVAL, 10022},
      {EMFILE, 10024},
      {EPIPE, 10058},
      {EAGAIN, 10035},
      {EWOULDBLOCK, 10035},
      {EINPROGRESS, 10036},
      {EALREADY, 10037},
      {EDESTADDRREQ, 10039},
      {EMSGSIZE, 10040},
      {ENOPROTOOPT, 10042},
      {EPROTONOSUPPORT, 10043},
      {ESOCKTNOSUPPORT, 10044},
      {EAFNOSUPPORT, 10047},
      {EADDRINUSE, 10048},
      {EADDRNOTAVAIL, 10049},
      {ENETUNREACH, 10051},
      {ECONNRESET, 10054},
      {EISCONN, 10056},
      {ENOTCONN, 10057},
      {ETIMEDOUT, 10060},
      {EHOSTDOWN, 10064},
      {EHOSTUNREACH, 10065},
      {EOPNOTSUPP, 10045},
      {ENOSPC, 10107},
      {EEXIST, 10107},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, SocketErrorFromErrno(c.error)) << "errno " << c.error;
}

// The system may hand a closed number out again at the next open, so the answer holds only until
// another descriptor is created.
bool DescriptorIsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(SocketHandlesTest, HandlesAreNonZeroAndUnknownOnesGiveNothing) {
  Socket* first = new Socket();
  Socket* second = new Socket();
  const uint32_t a = SocketHandles::Add(first);
  const uint32_t b = SocketHandles::Add(second);
  EXPECT_NE(0u, a);
  EXPECT_NE(0u, b);
  EXPECT_NE(a, b);
  // A successful Acquire takes a reference that one Release must give back. The release below
  // returns it, and the later release of the same handle drops the one that came with Add.
  EXPECT_EQ(first, SocketHandles::Acquire(a));
  SocketHandles::Release(a);
  EXPECT_EQ(nullptr, SocketHandles::Acquire(0));
  EXPECT_EQ(nullptr, SocketHandles::Acquire(0xFFFFFFF0u));
  SocketHandles::Release(0);
  SocketHandles::Release(0xFFFFFFF0u);
  SocketHandles::Release(a);
  SocketHandles::Release(b);
  EXPECT_EQ(nullptr, SocketHandles::Acquire(a));
  EXPECT_EQ(nullptr, SocketHandles::Acquire(b));
  // Releasing a handle already gone must not touch a deleted socket (the sanitizer builds would see it).
  SocketHandles::Release(a);
}

// References traced through the test: Add 1, Acquire 2, Release 1, Acquire 2, Release 1, Release
// 0. The descriptor must stay open down to the last step, and after it the handle gives null.
TEST(SocketHandlesTest, TheLastReferenceClosesTheSocket) {
  Socket* socket = new Socket();
  ASSERT_EQ(kWaitSuccess, socket->Create(kIPv4, kStream, kTCP));
  const int fd = socket->GetDescriptor();
  const uint32_t handle = SocketHandles::Add(socket);
  ASSERT_EQ(socket, SocketHandles::Acquire(handle));
  // The owner lets go while an operation still holds the socket.
  SocketHandles::Release(handle);
  EXPECT_TRUE(DescriptorIsOpen(fd));
  EXPECT_EQ(socket, SocketHandles::Acquire(handle));
  SocketHandles::Release(handle);
  EXPECT_TRUE(DescriptorIsOpen(fd));
  SocketHandles::Release(handle);
  EXPECT_FALSE(DescriptorIsOpen(fd));
  EXPECT_EQ(nullptr, SocketHandles::Acquire(handle));
}

// The threads' acquires and releases balance, so after up to 4 x 2000 pairs the reference from Add
// alone is left. A lost increment would close the descriptor too early, and a lost decrement would
// leave it open after the final release.
TEST(SocketHandlesTest, ConcurrentAcquireAndReleaseKeepCountsRight) {
  Socket* socket = new Socket();
  ASSERT_EQ(kWaitSuccess, socket->Create(kIPv4, kStream, kTCP));
  const int fd = socket->GetDescriptor();
  const uint32_t handle = SocketHandles::Add(socket);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([handle] {
      for (int i = 0; i < 2000; ++i) {
        Socket* held = SocketHandles::Acquire(handle);
        // Releasing without a reference of its own would use up the one that Add made.
        if (held != nullptr) SocketHandles::Release(handle);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(DescriptorIsOpen(fd));
  SocketHandles::Release(handle);
  EXPECT_FALSE(DescriptorIsOpen(fd));
}

TEST(SocketCreateTest, CreatesTheRequestedKinds) {
  struct Case {
    int32_t family;
    int32_t type;
    int32_t protocol;
    int domain;
    int systemType;
  };
  const Case cases[] = {
      {kIPv4, kStream, kTCP, AF_INET, SOCK_STREAM},     {kIPv4, kDatagram, kUDP, AF_INET, SOCK_DGRAM},
      {kIPv4, kStream, 0, AF_INET, SOCK_STREAM},        {kUnixFamily, kStream, 0, AF_UNIX, SOCK_STREAM},
      {kUnixFamily, kDatagram, 0, AF_UNIX, SOCK_DGRAM},
  };
  // Type and family are read back from the system rather than from the record, so a wrong
  // translation of the class-library numbers shows here.
  for (const Case& c : cases) {
    Socket socket;
    ASSERT_EQ(kWaitSuccess, socket.Create(c.family, c.type, c.protocol)) << c.family << "/" << c.type;
    int value = 0;
    socklen_t length = sizeof(value);
    ASSERT_EQ(0, getsockopt(socket.GetDescriptor(), SOL_SOCKET, SO_TYPE, &value, &length));
    EXPECT_EQ(c.systemType, value);
    sockaddr_storage address = {};
    // The length is both input and output, so it has to be set to the new buffer's size before the
    // next call.
    length = sizeof(address);
    // An unbound socket already reports its family, so no Bind is needed.
    ASSERT_EQ(0, getsockname(socket.GetDescriptor(), reinterpret_cast<sockaddr*>(&address), &length));
    EXPECT_EQ(c.domain, address.ss_family);
    // Address reuse is on from the start.
    ASSERT_EQ(0, getsockopt(socket.GetDescriptor(), SOL_SOCKET, SO_REUSEADDR, &value, &(length = sizeof(value))));
    EXPECT_NE(0, value);
    EXPECT_EQ(1, socket.Record().stillReadable);
    EXPECT_EQ(1, socket.Record().open);
  }
}

TEST(SocketCreateTest, UnsupportedKindsFailWithTheMappedCode) {
  Socket irda;
  EXPECT_EQ(kWaitFailure, irda.Create(8, kStream, 0));
  // 10047 is the code that EAFNOSUPPORT maps to in the table above.
  EXPECT_EQ(10047, irda.GetLastError());
  EXPECT_EQ(-1, irda.GetDescriptor());
  EXPECT_EQ(0, irda.Record().open);
  // A family number outside the table.
  Socket unknown;
  EXPECT_EQ(kWaitFailure, unknown.Create(42, kStream, 0));
  EXPECT_EQ(10047, unknown.GetLastError());
}

TEST(SocketCreateTest, RawIPv4WithoutProtocolRetriesWithIPInIP) {
  // Probes the system directly first: the retry can be seen only where a raw socket without a
  // protocol is refused.
  const int plain = socket(AF_INET, SOCK_RAW, 0);
  if (plain != -1) {
    close(plain);
    GTEST_SKIP() << "this system accepts raw IPv4 sockets without a protocol";
  }
  // Raw sockets usually need a privilege. If this call fails, the retry inside Create could not
  // succeed either.
  const int ipip = socket(AF_INET, SOCK_RAW, 4);
  if (ipip == -1) GTEST_SKIP() << "raw sockets are not allowed here";
  close(ipip);
  Socket raw;
  // Type 2 means raw under the minus-one rule, as SOCK_RAW is 3. Protocol 0 goes in, and the
  // record must show the 4 used by the retry.
  ASSERT_EQ(kWaitSuccess, raw.Create(kIPv4, 2, 0));
  EXPECT_EQ(4, raw.Record().protocol);
}

TEST(SocketCreateTest, CloseResetsTheRecord) {
  Socket socket;
  ASSERT_EQ(kWaitSuccess, socket.Create(kIPv4, kStream, kTCP));
  // Saved first, because after the close the record holds -1.
  const int fd = socket.GetDescriptor();
  EXPECT_EQ(kWaitSuccess, socket.Close());
  EXPECT_FALSE(DescriptorIsOpen(fd));
  const travik::os::SocketRecord& record = socket.Record();
  EXPECT_EQ(0, record.open);
  EXPECT_EQ(-1, record.fd);
  EXPECT_EQ(-1, record.family);
  EXPECT_EQ(-1, record.type);
  EXPECT_EQ(-1, record.protocol);
  EXPECT_EQ(0, record.stillReadable);
  EXPECT_EQ(0, record.lastError);
  // A second close has nothing to do and still succeeds.
  EXPECT_EQ(kWaitSuccess, socket.Close());
}

// Two threads closing one socket at the same moment: one of them closes the descriptor, the other
// finds nothing left to close. A second close(2) of the number would fail (EBADF, stored as the
// socket's error) or, had the number been reused meanwhile, close a stranger's descriptor.
TEST(SocketCreateTest, TwoThreadsClosingOneSocketCloseItsDescriptorOnce) {
  // The two closes overlap by chance, so many rounds are needed to make a clash likely.
  for (int round = 0; round < 500; ++round) {
    Socket socket;
    ASSERT_EQ(kWaitSuccess, socket.Create(kIPv4, kStream, kTCP));
    std::atomic<int> arrived{0};
    bool closedHere[2] = {false, false};
    // Starts as failure, so a thread that stored no result would be noticed.
    travik::os::WaitResult results[2] = {kWaitFailure, kWaitFailure};
    auto closer = [&](int index) {
      // A small barrier: both threads count themselves in and spin until the count is 2, so the
      // two closes start almost together. Without it the first could be done before the second
      // thread exists.
      arrived.fetch_add(1);
      while (arrived.load() < 2) {
      }
      results[index] = socket.Close(&closedHere[index]);
    };
    std::thread first(closer, 0);
    std::thread second(closer, 1);
    // Both joins must come before the checks, since the result arrays are plain memory written by
    // the threads.
    first.join();
    second.join();
    ASSERT_EQ(kWaitSuccess, results[0]) << "round " << round;
    ASSERT_EQ(kWaitSuccess, results[1]) << "round " << round;
    ASSERT_NE(closedHere[0], closedHere[1]) << "round " << round << ": exactly one thread closes";
    ASSERT_EQ(0, socket.GetLastError()) << "round " << round << ": the descriptor was closed twice";
    ASSERT_EQ(-1, socket.GetDescriptor());
  }
}

TEST(SocketCreateTest, AFailedShutdownLeavesTheSocketReadable) {
  Socket socket;
  ASSERT_EQ(kWaitSuccess, socket.Create(kIPv4, kStream, kTCP));
  // The socket was never connected, so the system answers ENOTCONN, which maps to 10057. The
  // record must keep its readable mark, since a receive side that was not shut down must not count
  // as ended.
  EXPECT_EQ(kWaitFailure, socket.Shutdown(0));
  EXPECT_EQ(10057, socket.GetLastError());
  EXPECT_EQ(1, socket.Record().stillReadable);
}

TEST(SocketConnectTest, RefusedLoopbackConnectGivesConnectionRefused) {
  // Bound but not listening: the port is ours and nobody accepts on it.
  Socket bound;
  ASSERT_EQ(kWaitSuccess, bound.Create(kIPv4, kStream, kTCP));
  ASSERT_EQ(kWaitSuccess, bound.Bind(kLoopback, 0));
  SocketEndpoint endpoint = {};
  ASSERT_EQ(kWaitSuccess, bound.LocalAddress(endpoint));
  Socket client;
  ASSERT_EQ(kWaitSuccess, client.Create(kIPv4, kStream, kTCP));
  EXPECT_EQ(kWaitFailure, client.Connect(kLoopback, static_cast<uint16_t>(endpoint.data.ipv4.port)));
  // With no listener on the port, the system rejects the connection and gives ECONNREFUSED, mapped
  // to 10061.
  EXPECT_EQ(10061, client.GetLastError());
}

// Echoes what it receives until the client closes, then prints the client's address as it saw it.
const char kEchoServer[] = R"PY(
import socket, sys
family = socket.AF_INET6 if sys.argv[1] == '6' else socket.AF_INET
host = '::1' if sys.argv[1] == '6' else '127.0.0.1'
try:
    server = socket.socket(family, socket.SOCK_STREAM)
    server.bind((host, 0))
except OSError:
    print('unavailable', flush=True)
    sys.exit(0)
server.listen(1)
server.settimeout(20)
print(server.getsockname()[1], flush=True)
connection, peer = server.accept()
connection.settimeout(20)
while True:
    data = connection.recv(65536)
    if not data:
        break
    connection.sendall(data)
connection.close()
print(peer[0], peer[1], flush=True)
)PY";

// The name becomes the suffix of the generated test's name, so it may hold only letters, digits
// and underscores.
struct EchoCase {
  const char* name;
  bool ipv6;
};

class SocketEchoTest : public ::testing::TestWithParam<EchoCase> {};

TEST_P(SocketEchoTest, EchoesThroughAPythonServer) {
  const EchoCase& c = GetParam();
  PythonPeer peer;
  // The argument picks the family inside the script, which must agree with the family the client
  // is created with below.
  ASSERT_TRUE(peer.Start(kEchoServer, c.ipv6 ? "6" : "4")) << "the Python peer did not start";
  std::string line;
  ASSERT_TRUE(peer.ReadLine(&line));
  // When its bind fails, the script prints this word in place of the port and exits with 0, so a
  // machine without that loopback skips the test instead of failing it.
  if (line == "unavailable") GTEST_SKIP() << c.name << " loopback is not configured";
  const uint16_t port = static_cast<uint16_t>(std::stoi(line));

  Socket client;
  ASSERT_EQ(kWaitSuccess, client.Create(c.ipv6 ? kIPv6 : kIPv4, kStream, kTCP));
  if (c.ipv6)
    ASSERT_EQ(kWaitSuccess, client.Connect(kLoopback6, 0, port));
  else
    ASSERT_EQ(kWaitSuccess, client.Connect(kLoopback, port));

  // Larger than one segment so partial transfers are exercised.
  std::vector<uint8_t> message(100000);
  // The shifted term keeps the pattern from repeating after 256 bytes: index 0 gives 0, while
  // index 256 gives 1792 + 1, which is 1 as a byte. Data displaced by one such block therefore
  // does not compare equal.
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  std::vector<uint8_t> echoed;
  size_t sentTotal = 0;
  std::vector<uint8_t> buffer(8192);
  // Sending and reading take turns. Sending the whole message first could stall both sides, with
  // the server unable to write its echo into full buffers while the client waits for it to read.
  while (echoed.size() < message.size()) {
    if (sentTotal < message.size()) {
      int32_t sent = 0;
      // 100000 bytes make six chunks of 16384 and a last one of 1696, if the system takes each in
      // full.
      const int32_t chunk = static_cast<int32_t>(std::min<size_t>(16384, message.size() - sentTotal));
      ASSERT_EQ(kWaitSuccess, client.Send(message.data() + sentTotal, chunk, 0, &sent)) << client.GetLastError();
      ASSERT_GT(sent, 0);
      sentTotal += static_cast<size_t>(sent);
    }
    int32_t waiting = 0;
    ASSERT_EQ(kWaitSuccess, client.Available(&waiting));
    // With nothing to read and data left to send, the loop goes on sending, because Receive would
    // block. Once the message is out, blocking is fine, as the rest of the echo is still to come.
    if (waiting == 0 && sentTotal < message.size()) continue;
    int32_t received = 0;
    ASSERT_EQ(kWaitSuccess, client.Receive(buffer.data(), static_cast<int32_t>(buffer.size()), 0, &received))
        << client.GetLastError();
    // Zero would mean that the server closed early, and the loop would then never reach the full
    // length.
    ASSERT_GT(received, 0);
    echoed.insert(echoed.end(), buffer.begin(), buffer.begin() + received);
  }
  EXPECT_EQ(message, echoed);

  SocketEndpoint local = {};
  ASSERT_EQ(kWaitSuccess, client.LocalAddress(local));
  // Ends the sending side. The server's recv then returns nothing, so it leaves its loop and
  // prints the client's address; without this the next ReadLine would wait for the script's
  // time-out.
  ASSERT_EQ(kWaitSuccess, client.Shutdown(1));
  ASSERT_TRUE(peer.ReadLine(&line));
  const std::vector<std::string> seen = Split(line);
  ASSERT_EQ(2u, seen.size()) << line;
  if (c.ipv6) {
    ASSERT_EQ(kIPv6, local.family);
    const uint8_t* bytes = local.data.ipv6;
    // The port sits in bytes 2 and 3, high byte first: 0x1F and 0x90 give 8080.
    EXPECT_EQ(std::stoi(seen[1]), (bytes[2] << 8) | bytes[3]);
    char text[INET6_ADDRSTRLEN];
    ASSERT_NE(nullptr, inet_ntop(AF_INET6, bytes + 8, text, sizeof(text)));
    EXPECT_EQ(seen[0], text);
    // These bytes carry neither the port nor the address and must be zero.
    const uint8_t unused[] = {bytes[0], bytes[1], bytes[4], bytes[5], bytes[6], bytes[7]};
    for (uint8_t b : unused) EXPECT_EQ(0, b);
  } else {
    ASSERT_EQ(kIPv4, local.family);
    EXPECT_EQ(std::stoi(seen[1]), local.data.ipv4.port);
    in_addr address;
    // The endpoint holds the address in host order, while inet_ntoa expects network order.
    address.s_addr = htonl(local.data.ipv4.address);
    EXPECT_EQ(seen[0], inet_ntoa(address));
  }
  EXPECT_TRUE(peer.Finish());
}

// The lambda supplies the case's name as the suffix, in place of the default index.
INSTANTIATE_TEST_SUITE_P(SocketLoopback, SocketEchoTest,
                         ::testing::Values(EchoCase{"IPv4", false}, EchoCase{"IPv6", true}),
                         [](const ::testing::TestParamInfo<EchoCase>& info) { return info.param.name; });

// Connects to the port given, sends a greeting, prints the reply.
const char kGreetingClient[] = R"PY(
import socket, sys
client = socket.create_connection(('127.0.0.1', int(sys.argv[1])), timeout=20)
client.sendall(b'hello from the peer')
client.shutdown(socket.SHUT_WR)
reply = b''
while True:
    data = client.recv(4096)
    if not data:
        break
    reply += data
print(reply.decode())
)PY";

TEST(SocketServerTest, AcceptsAPythonClient) {
  Socket listener;
  ASSERT_EQ(kWaitSuccess, listener.Create(kIPv4, kStream, kTCP));
  ASSERT_EQ(kWaitSuccess, listener.Bind(kLoopback, 0));
  // Listening starts before the peer does, so the peer's connect finds a listener.
  ASSERT_EQ(kWaitSuccess, listener.Listen(1));
  SocketEndpoint endpoint = {};
  ASSERT_EQ(kWaitSuccess, listener.LocalAddress(endpoint));
  PythonPeer peer;
  ASSERT_TRUE(peer.Start(kGreetingClient, std::to_string(endpoint.data.ipv4.port))) << "the Python peer did not start";
  Socket* accepted = nullptr;
  ASSERT_EQ(kWaitSuccess, listener.Accept(&accepted));
  std::unique_ptr<Socket> connection(accepted);
  // The record holds the system's numbers, not those given to Create: kStream went in as 0, but
  // SOCK_STREAM is expected here.
  EXPECT_EQ(AF_INET, connection->Record().family);
  EXPECT_EQ(SOCK_STREAM, connection->Record().type);
  EXPECT_EQ(IPPROTO_TCP, connection->Record().protocol);
  std::string greeting;
  char buffer[64];
  // TCP may deliver the 19 bytes in pieces, so the loop reads until a receive of 0, which the
  // peer's SHUT_WR brings about.
  for (;;) {
    int32_t received = 0;
    ASSERT_EQ(kWaitSuccess, connection->Receive(reinterpret_cast<uint8_t*>(buffer), sizeof(buffer), 0, &received));
    if (received == 0) break;
    greeting.append(buffer, static_cast<size_t>(received));
  }
  EXPECT_EQ("hello from the peer", greeting);
  // Built from the received bytes, "reep eht morf olleh", so a match at the peer confirms both
  // directions.
  const std::string reply(greeting.rbegin(), greeting.rend());
  int32_t sent = 0;
  ASSERT_EQ(kWaitSuccess, connection->Send(reinterpret_cast<const uint8_t*>(reply.data()),
                                           static_cast<int32_t>(reply.size()), 0, &sent));
  EXPECT_EQ(static_cast<int32_t>(reply.size()), sent);
  // The peer prints only after it has seen the end of the stream; without this shutdown its line
  // would not come.
  ASSERT_EQ(kWaitSuccess, connection->Shutdown(2));
  std::string line;
  ASSERT_TRUE(peer.ReadLine(&line));
  EXPECT_EQ(reply, line);
  EXPECT_TRUE(peer.Finish());
}

// Answers one datagram with its bytes reversed and prints the sender's port.
const char kDatagramPeer[] = R"PY(
import socket
peer = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
peer.bind(('127.0.0.1', 0))
peer.settimeout(20)
print(peer.getsockname()[1], flush=True)
data, sender = peer.recvfrom(2048)
peer.sendto(data[::-1], sender)
print(sender[1], flush=True)
)PY";

TEST(SocketDatagramTest, SendToAndRecvFromAPythonPeer) {
  PythonPeer peer;
  ASSERT_TRUE(peer.Start(kDatagramPeer)) << "the Python peer did not start";
  std::string line;
  ASSERT_TRUE(peer.ReadLine(&line));
  const uint16_t peerPort = static_cast<uint16_t>(std::stoi(line));
  Socket socket;
  ASSERT_EQ(kWaitSuccess, socket.Create(kIPv4, kDatagram, kUDP));
  // Binding to loopback fixes the local address and port before the first datagram leaves.
  ASSERT_EQ(kWaitSuccess, socket.Bind(kLoopback, 0));
  const std::string message = "datagram 0123456789";
  int32_t sent = 0;
  ASSERT_EQ(kWaitSuccess, socket.SendTo(kLoopback, peerPort, reinterpret_cast<const uint8_t*>(message.data()),
                                        static_cast<int32_t>(message.size()), 0, &sent));
  EXPECT_EQ(static_cast<int32_t>(message.size()), sent);
  uint8_t buffer[2048];
  int32_t received = 0;
  SocketEndpoint sender = {};
  // A datagram arrives whole, so one call is enough, and the buffer is as large as the peer's.
  ASSERT_EQ(kWaitSuccess, socket.RecvFrom(0u, 0, buffer, sizeof(buffer), 0, &received, sender));
  // The peer sends the bytes back reversed, "9876543210 margatad", so the socket's own message
  // cannot pass for the answer.
  EXPECT_EQ(std::string(message.rbegin(), message.rend()),
            std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(received)));
  EXPECT_EQ(kIPv4, sender.family);
  EXPECT_EQ(peerPort, sender.data.ipv4.port);
  EXPECT_EQ(kLoopback, sender.data.ipv4.address);
  ASSERT_TRUE(peer.ReadLine(&line));
  SocketEndpoint local = {};
  ASSERT_EQ(kWaitSuccess, socket.LocalAddress(local));
  // The port that the peer saw as the sender must be the one the socket reports for itself.
  EXPECT_EQ(std::stoi(line), local.data.ipv4.port);
  EXPECT_TRUE(peer.Finish());
}

// Written by a signal handler and read by the test, hence the type that the language allows for
// this.
volatile sig_atomic_t g_BrokenPipeSignals = 0;

void CountBrokenPipe(int) { g_BrokenPipeSignals = g_BrokenPipeSignals + 1; }

TEST_F(LoopbackPairTest, SendToAClosedPeerReportsItWithoutASignal) {
  struct sigaction counting = {};
  // The default action of SIGPIPE would end the whole test program; with this handler a stray
  // signal becomes a count that can be checked.
  counting.sa_handler = CountBrokenPipe;
  sigemptyset(&counting.sa_mask);
  struct sigaction previous = {};
  ASSERT_EQ(0, sigaction(SIGPIPE, &counting, &previous));
  g_BrokenPipeSignals = 0;

  server.reset();
  listener.Close();
  const uint8_t data[512] = {};
  travik::os::WaitResult result = kWaitSuccess;
  // The first sends may still be buffered before the peer's reset arrives.
  for (int attempt = 0; attempt < 200 && result == kWaitSuccess; ++attempt) {
    int32_t sent = 0;
    result = client.Send(data, sizeof(data), 0, &sent);
    if (result == kWaitSuccess) usleep(5000);
  }
  // Restored before the first check that can leave the test, so later tests do not inherit the
  // counting handler.
  sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_EQ(kWaitFailure, result);
  EXPECT_EQ(10058, client.GetLastError());
  EXPECT_EQ(0, g_BrokenPipeSignals);
}

TEST_F(LoopbackPairTest, ReceiveTimeOutFailsAsWouldBlock) {
  // Option 0x1006 is the receive time-out, here 50 ms. Nothing is sent, so the receive runs out
  // with EAGAIN, mapped to 10035.
  ASSERT_EQ(kWaitSuccess, client.SetOption(kSocketLevel, 0x1006, 50));
  uint8_t buffer[16];
  int32_t received = -1;
  EXPECT_EQ(kWaitFailure, client.Receive(buffer, sizeof(buffer), 0, &received));
  EXPECT_EQ(10035, client.GetLastError());
  // The count started at -1, so 0 shows that the failing call wrote it.
  EXPECT_EQ(0, received);
}

TEST_F(LoopbackPairTest, PollTimesOutThenSeesData) {
  // poll skips a negative descriptor and reports no events for it. The first entry checks that it
  // neither fails the call nor adds to the ready count.
  std::vector<PollEntry> requests = {{-1, POLLIN, 0}, {client.GetDescriptor(), POLLIN, 0}};
  int32_t ready = -1;
  int32_t error = -1;
  ASSERT_EQ(kWaitSuccess, Socket::Poll(requests, 20000, &ready, &error));
  EXPECT_EQ(0, ready);
  EXPECT_EQ(0, error);
  EXPECT_EQ(0, requests[1].revents);
  const uint8_t data[5] = {1, 2, 3, 4, 5};
  int32_t sent = 0;
  ASSERT_EQ(kWaitSuccess, server->Send(data, sizeof(data), 0, &sent));
  // The same list is used again, so the results of this poll must replace those of the first.
  ASSERT_EQ(kWaitSuccess, Socket::Poll(requests, -1, &ready, &error));
  EXPECT_EQ(1, ready);
  EXPECT_EQ(0, requests[0].revents);
  EXPECT_NE(0, requests[1].revents & POLLIN);
  int32_t waiting = 0;
  ASSERT_EQ(kWaitSuccess, client.Available(&waiting));
  EXPECT_EQ(5, waiting);
}

// A handler with an empty body still interrupts a system call, whereas an ignored signal would
// not.
void IgnoreSignal(int) {}

TEST_F(LoopbackPairTest, InterruptedPollStillTimesOut) {
  struct sigaction quiet = {};
  quiet.sa_handler = IgnoreSignal;
  sigemptyset(&quiet.sa_mask);
  // No restart flag: every signal breaks the system poll with EINTR.
  struct sigaction previous = {};
  ASSERT_EQ(0, sigaction(SIGUSR1, &quiet, &previous));
  std::atomic<bool> done{false};
  // Neither a time-out nor a ready count, so a result that was not stored stands out.
  int result = -2;
  std::thread poller([&] {
    pollfd request = {client.GetDescriptor(), POLLIN, 0};
    result = Socket::PollInterruptible(&request, 1, 300000);
    // Set after the result is stored; the test reads the result after the join.
    done = true;
  });
  // Interrupt far more often than the time-out; the poll must still end by timing out.
  for (int i = 0; i < 3000 && !done; ++i) {
    // Aimed at the polling thread alone. Its handle stays valid even after the thread has ended,
    // because the join comes later.
    pthread_kill(poller.native_handle(), SIGUSR1);
    usleep(10000);
  }
  // Read before the join, since after it the flag would be true in either case.
  const bool endedWhileInterrupted = done;
  poller.join();
  sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_TRUE(endedWhileInterrupted);
  EXPECT_EQ(0, result);
}

TEST_F(LoopbackPairTest, PollOfAClosedDescriptorReportsIt) {
  Socket closed;
  ASSERT_EQ(kWaitSuccess, closed.Create(kIPv4, kStream, kTCP));
  // Nothing opens a descriptor between the close and the poll in this test, so the number still
  // names a closed one.
  const int fd = closed.GetDescriptor();
  closed.Close();
  std::vector<PollEntry> requests = {{fd, POLLIN, 0}};
  int32_t ready = 0;
  int32_t error = 0;
  // poll does not fail for such a number; it counts the entry as ready and marks it POLLNVAL, so
  // the call itself succeeds.
  ASSERT_EQ(kWaitSuccess, Socket::Poll(requests, 0, &ready, &error));
  EXPECT_EQ(1, ready);
  EXPECT_NE(0, requests[0].revents & POLLNVAL);
}

// At system level a receive on a side that was shut down returns zero bytes, just like the end of
// the peer's stream. The class must tell them apart: here the result is a failure with 10004,
// while the peer's end, tested next, is a success.
TEST_F(LoopbackPairTest, ShutdownOfTheReceiveSideEndsABlockedReceive) {
  travik::os::WaitResult result = kWaitSuccess;
  int32_t code = 0;
  std::thread reader([&] {
    uint8_t buffer[16];
    int32_t received = 0;
    result = client.Receive(buffer, sizeof(buffer), 0, &received);
    code = client.GetLastError();
  });
  // Whether the reader is already blocked or not, the receive must end as interrupted.
  usleep(20000);
  ASSERT_EQ(kWaitSuccess, client.Shutdown(0));
  reader.join();
  EXPECT_EQ(kWaitFailure, result);
  EXPECT_EQ(10004, code);
  EXPECT_EQ(0, client.Record().stillReadable);
  // An empty buffer asks for nothing, so nothing was interrupted.
  uint8_t none[1];
  int32_t received = -1;
  EXPECT_EQ(kWaitSuccess, client.Receive(none, 0, 0, &received));
  EXPECT_EQ(0, received);
}

TEST_F(LoopbackPairTest, ThePeersEndIsAnEmptySuccessfulReceive) {
  // Ends the server's sending side only; the client sees this as a receive of 0 bytes without an
  // error.
  ASSERT_EQ(kWaitSuccess, server->Shutdown(1));
  uint8_t buffer[16];
  int32_t received = -1;
  EXPECT_EQ(kWaitSuccess, client.Receive(buffer, sizeof(buffer), 0, &received));
  EXPECT_EQ(0, received);
}

TEST_F(LoopbackPairTest, TransferFlagsOutsideTheAllowedSetAreRefused) {
  const uint8_t data[4] = {9, 8, 7, 6};
  int32_t sent = -1;
  // A refused flag gives 10045 and sets the count to 0, so a caller does not see the -1 left from
  // before.
  EXPECT_EQ(kWaitFailure, client.Send(data, sizeof(data), 0x20, &sent));
  EXPECT_EQ(10045, client.GetLastError());
  EXPECT_EQ(0, sent);
  uint8_t buffer[8];
  int32_t received = -1;
  EXPECT_EQ(kWaitFailure, server->Receive(buffer, sizeof(buffer), 0x100, &received));
  EXPECT_EQ(10045, server->GetLastError());
  // The partial flag is the class library's own: the system sees none.
  ASSERT_EQ(kWaitSuccess, client.Send(data, sizeof(data), 0x8000, &sent));
  EXPECT_EQ(4, sent);
  WaitReadable(*server);
  // Peek leaves the bytes for the next receive.
  ASSERT_EQ(kWaitSuccess, server->Receive(buffer, sizeof(buffer), 0x2, &received));
  EXPECT_EQ(4, received);
  // Wiped so that the comparison below can pass only with bytes from the second receive, not with
  // those left by the peek.
  std::memset(buffer, 0, sizeof(buffer));
  ASSERT_EQ(kWaitSuccess, server->Receive(buffer, sizeof(buffer), 0x8000, &received));
  ASSERT_EQ(4, received);
  EXPECT_EQ(0, std::memcmp(buffer, data, sizeof(data)));
}

TEST_F(LoopbackPairTest, NegativeCountsAreRefusedBeforeTheSystem) {
  uint8_t buffer[4] = {};
  int32_t count = -1;
  // Turned into an unsigned size, -1 would become a huge length. It must be refused with 10022,
  // the code for EINVAL.
  EXPECT_EQ(kWaitFailure, client.Send(buffer, -1, 0, &count));
  EXPECT_EQ(10022, client.GetLastError());
  EXPECT_EQ(kWaitFailure, client.Receive(buffer, -4, 0, &count));
  EXPECT_EQ(10022, client.GetLastError());
}

TEST_F(LoopbackPairTest, OptionsRoundTrip) {
  struct Case {
    int32_t level;
    int32_t name;
    int32_t set;
    int32_t expected;
  };
  // The rows run in order on one socket, and each writes its option before reading it. The set and
  // expected values differ only in the last row, where 1 is accepted and 0 is read back.
  const Case cases[] = {
      {6, 1, 1, 1},  // no delay
      {6, 1, 0, 0},
      {kSocketLevel, 8, 1, 1},             // keep alive
      {kSocketLevel, 0x1005, 1500, 1500},  // send time-out in milliseconds
      // Whole multiples of every clock tick the system may keep time-outs in.
      {kSocketLevel, 0x1006, 3000, 3000},
      {kSocketLevel, 4, 0, 0},   // reuse address
      {kSocketLevel, -5, 1, 1},  // exclusive address use
      {kSocketLevel, -5, 0, 0},
      {0, 4, 33, 33},  // time to live
      {0, 14, 1, 0},   // do not fragment: ignored, reads 0
  };
  for (const Case& c : cases) {
    ASSERT_EQ(kWaitSuccess, client.SetOption(c.level, c.name, c.set)) << c.level << "/" << c.name;
    // No row expects -7, so an output that was not written is noticed.
    int32_t value = -7;
    int32_t second = -7;
    ASSERT_EQ(kWaitSuccess, client.GetOption(c.level, c.name, &value, &second)) << c.level << "/" << c.name;
    EXPECT_EQ(c.expected, value) << c.level << "/" << c.name << " set " << c.set;
    // The second output carries a value only for lingering; for these options it must be set to 0.
    EXPECT_EQ(0, second);
  }
}

TEST_F(LoopbackPairTest, ExclusiveAddressUseIsTheInverseOfReuse) {
  int32_t value = -1;
  ASSERT_EQ(kWaitSuccess, client.SetOption(kSocketLevel, 4, 1));
  // The second output may be null for an option that has a single value.
  ASSERT_EQ(kWaitSuccess, client.GetOption(kSocketLevel, -5, &value, nullptr));
  EXPECT_EQ(0, value);
  // Turning exclusive use on must clear the reuse flag set above, which the next read shows.
  ASSERT_EQ(kWaitSuccess, client.SetOption(kSocketLevel, -5, 1));
  ASSERT_EQ(kWaitSuccess, client.GetOption(kSocketLevel, 4, &value, nullptr));
  EXPECT_EQ(0, value);
}

TEST_F(LoopbackPairTest, LingerForms) {
  int32_t value = -1;
  int32_t seconds = -1;
  ASSERT_EQ(kWaitSuccess, client.SetLingerOption(kSocketLevel, 128, true, 7));
  // Lingering has two results: whether it is on, and for how many seconds.
  ASSERT_EQ(kWaitSuccess, client.GetOption(kSocketLevel, 128, &value, &seconds));
  EXPECT_EQ(1, value);
  EXPECT_EQ(7, seconds);
  // Name -129 is the inverse view of 128, so with lingering on it reads 0.
  ASSERT_EQ(kWaitSuccess, client.GetOption(kSocketLevel, -129, &value, &seconds));
  EXPECT_EQ(0, value);
  // Do-not-linger 1 turns lingering off.
  ASSERT_EQ(kWaitSuccess, client.SetOption(kSocketLevel, -129, 1));
  ASSERT_EQ(kWaitSuccess, client.GetOption(kSocketLevel, 128, &value, &seconds));
  EXPECT_EQ(0, value);
  const uint8_t zero[1] = {0};
  // The byte form with a single zero means do-not-linger off, so lingering is on again and -129
  // reads 0.
  ASSERT_EQ(kWaitSuccess, client.SetOptionBytes(kSocketLevel, -129, zero, 1));
  ASSERT_EQ(kWaitSuccess, client.GetOption(kSocketLevel, -129, &value, &seconds));
  EXPECT_EQ(0, value);
  const uint8_t two[2] = {0, 0};
  // This option takes exactly one byte here; two are refused with 10022 although both are zero.
  EXPECT_EQ(kWaitFailure, client.SetOptionBytes(kSocketLevel, -129, two, 2));
  EXPECT_EQ(10022, client.GetLastError());
}

TEST_F(LoopbackPairTest, UnsupportedOptionsGiveProtocolOption) {
  struct Case {
    int32_t level;
    int32_t name;
  };
  // Levels 6, 0 and kSocketLevel also occur in the round-trip test with names that work, so these
  // rows show that the name is checked as well as the level.
  const Case cases[] = {{41, 1}, {17, 1}, {6, 2}, {0, 5}, {kSocketLevel, 3}, {kSocketLevel, 0x7FFFFFFF}};
  for (const Case& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(kWaitFailure, client.GetOption(c.level, c.name, &value, nullptr)) << c.level << "/" << c.name;
    EXPECT_EQ(10042, client.GetLastError());
    EXPECT_EQ(kWaitFailure, client.SetOption(c.level, c.name, 1)) << c.level << "/" << c.name;
    EXPECT_EQ(10042, client.GetLastError());
  }
}

TEST(SocketOptionTest, AddressReuseOnADatagramSocketAlsoReusesThePort) {
  Socket socket;
  ASSERT_EQ(kWaitSuccess, socket.Create(kIPv4, kDatagram, kUDP));
  ASSERT_EQ(kWaitSuccess, socket.SetOption(kSocketLevel, 4, 1));
  int value = 0;
  socklen_t length = sizeof(value);
  // Asks the system directly, because SO_REUSEPORT is a separate flag from the address reuse that
  // option 4 reads back.
  ASSERT_EQ(0, getsockopt(socket.GetDescriptor(), SOL_SOCKET, SO_REUSEPORT, &value, &length));
  EXPECT_NE(0, value);
}

TEST(SocketOptionTest, JoinsAMulticastGroup) {
  Socket socket;
  ASSERT_EQ(kWaitSuccess, socket.Create(kIPv4, kDatagram, kUDP));
  ASSERT_EQ(kWaitSuccess, socket.Bind(0, 0));
  uint32_t group = 0;
  // inet_pton writes network byte order, so both values go to SetMembershipOption in that order,
  // unlike the host-order kLoopback.
  ASSERT_EQ(1, inet_pton(AF_INET, "239.1.2.3", &group));
  uint32_t local = 0;
  ASSERT_EQ(1, inet_pton(AF_INET, "127.0.0.1", &local));
  // Option 12 joins and 13 leaves. A machine without multicast on loopback fails the join, and the
  // test is then skipped.
  if (socket.SetMembershipOption(0, 12, group, local) != kWaitSuccess)
    GTEST_SKIP() << "no multicast here: " << socket.GetLastError();
  EXPECT_EQ(kWaitSuccess, socket.SetMembershipOption(0, 13, group, local));
  // Leaving a group never joined is the system's error, mapped.
  EXPECT_EQ(kWaitFailure, socket.SetMembershipOption(0, 13, group, local));
  EXPECT_NE(0, socket.GetLastError());
}

TEST(SocketUnixTest, BindsAPathAndReportsIt) {
  char folder[] = "/tmp/travik_socket_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string path = std::string(folder) + "/endpoint";
  {
    // The inner scope closes the sockets before the path and the folder are removed.
    Socket socket;
    ASSERT_EQ(kWaitSuccess, socket.Create(kUnixFamily, kStream, 0));
    ASSERT_EQ(kWaitSuccess, socket.Bind(path.c_str()));
    SocketEndpoint endpoint = {};
    ASSERT_EQ(kWaitSuccess, socket.LocalAddress(endpoint));
    EXPECT_EQ(kUnixFamily, endpoint.family);
    EXPECT_EQ(path, endpoint.data.path);
    ASSERT_EQ(kWaitSuccess, socket.Listen(1));
    Socket client;
    ASSERT_EQ(kWaitSuccess, client.Create(kUnixFamily, kStream, 0));
    // Succeeds without an Accept, since the connection waits in the backlog.
    EXPECT_EQ(kWaitSuccess, client.Connect(path.c_str()));
    // A path longer than the system's address holds is refused rather than cut or overrun.
    const std::string tooLong(300, 'x');
    Socket other;
    ASSERT_EQ(kWaitSuccess, other.Create(kUnixFamily, kStream, 0));
    EXPECT_EQ(kWaitFailure, other.Bind(tooLong.c_str()));
    EXPECT_EQ(10022, other.GetLastError());
    EXPECT_EQ(kWaitFailure, other.Connect(tooLong.c_str()));
    EXPECT_EQ(10022, other.GetLastError());
  }
  // Closing a bound Unix socket leaves its file behind, and rmdir removes only an empty folder, so
  // the file goes first.
  unlink(path.c_str());
  rmdir(folder);
}

// Prints the official name and the addresses of a host the way the resolver gives them.
const char kResolver[] = R"PY(
import socket, sys
try:
    entries = socket.getaddrinfo(sys.argv[1], None, socket.AF_UNSPEC, socket.SOCK_STREAM, 0,
                                 socket.AI_CANONNAME | socket.AI_ADDRCONFIG)
except socket.gaierror:
    print('unknown')
    sys.exit(0)
kept = [e for e in entries if e[0] in (socket.AF_INET, socket.AF_INET6)]
print(kept[0][3] if kept else '')
print(' '.join(e[4][0] for e in kept))
)PY";

// Runs a script to its end and returns its lines. A failed start or a non-zero exit gives an empty
// list, so partial output from a broken script is not taken as a reference.
std::vector<std::string> RunPython(const char* script, const std::string& argument) {
  PythonPeer peer;
  std::vector<std::string> lines;
  if (!peer.Start(script, argument)) return lines;
  std::string line;
  while (peer.ReadLine(&line)) lines.push_back(line);
  if (!peer.Finish()) lines.clear();
  return lines;
}

TEST(SocketResolveTest, LocalhostMatchesThePythonResolver) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<std::string> expected = RunPython(kResolver, "localhost");
  ASSERT_FALSE(expected.empty()) << "the Python resolver failed";
  if (expected[0] == "unknown") GTEST_SKIP() << "localhost does not resolve here";
  // A blank first line still counts, so a missing official name does not shift the addresses into
  // its place.
  ASSERT_EQ(2u, expected.size());
  std::string official;
  // Filled beforehand, so the check at the end proves that the call clears the list.
  std::vector<std::string> aliases = {"stale"};
  std::vector<std::string> addresses;
  int32_t error = -1;
  ASSERT_EQ(kWaitSuccess, Socket::GetHostByName("localhost", official, aliases, addresses, error));
  EXPECT_EQ(0, error);
  EXPECT_EQ(expected[0], official);
  // Compared unsorted: the addresses must come in the resolver's own order.
  EXPECT_EQ(Split(expected[1]), addresses);
  EXPECT_TRUE(aliases.empty());
}

TEST(SocketResolveTest, AnUnknownNameSucceedsWithNoAddresses) {
  // An unknown name is reported as success with no addresses, so callers must look at the list to
  // notice it. The stale values show that old output is cleared.
  std::string official = "stale";
  std::vector<std::string> aliases;
  std::vector<std::string> addresses = {"stale"};
  int32_t error = 0;
  // The reserved top-level name never resolves, with or without a network.
  EXPECT_EQ(kWaitSuccess, Socket::GetHostByName("no-such-host.invalid", official, aliases, addresses, error));
  EXPECT_EQ(0, error);
  EXPECT_TRUE(official.empty());
  EXPECT_TRUE(addresses.empty());
  EXPECT_TRUE(aliases.empty());
}

// The IPv4 addresses of the interfaces that are up, loopback left out when anything else is up.
const char kInterfaces[] = R"PY(
import fcntl, socket, struct
SIOCGIFFLAGS, SIOCGIFADDR, IFF_UP, IFF_LOOPBACK = 0x8913, 0x8915, 0x1, 0x8
probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
found, other_up = [], False
for index, name in socket.if_nameindex():
    request = struct.pack('256s', name.encode())
    try:
        address = socket.inet_ntoa(fcntl.ioctl(probe, SIOCGIFADDR, request)[20:24])
        flags = struct.unpack('H', fcntl.ioctl(probe, SIOCGIFFLAGS, request)[16:18])[0]
    except OSError:
        continue
    if not flags & IFF_UP:
        continue
    if not flags & IFF_LOOPBACK:
        other_up = True
    found.append(address)
if other_up:
    found = [a for a in found if not a.startswith('127.')]
print(socket.gethostname())
print(' '.join(sorted(found)))
)PY";

TEST(SocketResolveTest, TheMachinesOwnNameGivesItsInterfaceAddresses) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<std::string> expected = RunPython(kInterfaces, "");
  ASSERT_FALSE(expected.empty()) << "the Python interface listing failed";
  ASSERT_EQ(2u, expected.size());
  std::vector<std::string> interfaces = Split(expected[1]);
  if (interfaces.empty()) GTEST_SKIP() << "no interface with an IPv4 address is up";
  // The machine's own name and an empty name must both lead to the interface list.
  for (const std::string& name : {expected[0], std::string()}) {
    std::string official = "stale";
    std::vector<std::string> aliases;
    std::vector<std::string> addresses;
    int32_t error = -1;
    ASSERT_EQ(kWaitSuccess, Socket::GetHostByName(name, official, aliases, addresses, error)) << name;
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(interfaces, addresses) << "'" << name << "'";
    // For the machine itself no official name is given, and the stale one must be gone.
    EXPECT_TRUE(official.empty());
  }
}

// The host name of an address, and that name resolved again.
const char kReverse[] = R"PY(
import socket, sys
name = socket.getnameinfo((sys.argv[1], 0), 0)[0]
entries = socket.getaddrinfo(name, None, socket.AF_UNSPEC, socket.SOCK_STREAM, 0,
                             socket.AI_CANONNAME | socket.AI_ADDRCONFIG)
kept = [e for e in entries if e[0] in (socket.AF_INET, socket.AF_INET6)]
print(kept[0][3] if kept else '')
print(' '.join(e[4][0] for e in kept))
)PY";

TEST(SocketResolveTest, AnAddressResolvesLikeThePythonResolver) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<std::string> expected = RunPython(kReverse, "127.0.0.1");
  // The script does not catch a failed lookup, so it exits with an error and RunPython returns an
  // empty list; this check covers that too.
  if (expected.size() != 2u) GTEST_SKIP() << "no name for 127.0.0.1";
  std::string official;
  std::vector<std::string> aliases;
  std::vector<std::string> addresses;
  int32_t error = -1;
  ASSERT_EQ(kWaitSuccess, Socket::GetHostByAddr("127.0.0.1", official, aliases, addresses, error));
  EXPECT_EQ(expected[0], official);
  // The addresses come from resolving the found name again, so there may be more than the one
  // asked about, and their order counts.
  EXPECT_EQ(Split(expected[1]), addresses);
  EXPECT_TRUE(aliases.empty());
}

TEST(SocketResolveTest, TextThatIsNoAddressFails) {
  std::string official;
  std::vector<std::string> aliases;
  std::vector<std::string> addresses;
  int32_t error = 0;
  for (const char* text : {"", "not an address", "300.1.1.1", "::1::2"}) {
    EXPECT_EQ(kWaitFailure, Socket::GetHostByAddr(text, official, aliases, addresses, error)) << text;
    EXPECT_NE(0, error);
  }
}

}  // namespace
