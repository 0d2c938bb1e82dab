// The network assembly's socket, name-resolution, stopwatch and error-message calls: validation order and
// Winsock codes, socket-address arrays from scripts (malformed ones raise, nothing is read past them), and
// an echo against a Python server on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "System.h"
#include "Utilities/PythonReference.h"
#include "icalls/CoreClasses.h"
#include "mscorlib/ClassLibraryTestSupport.h"
#include "os/Socket.h"
#include "vm/Array.h"
#include "vm/Image.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace {

using classlib_test::ClassLibraryTest;
using classlib_test::Raised;
using classlib_test::Utf8;

// These are the numbers of .NET and Winsock, not those of the host: IPv6 is 23 here but has other
// values on Linux and macOS, so the calls have to translate.
const int32_t kInterNetwork = 2;
const int32_t kInterNetworkV6 = 23;
const int32_t kUnix = 1;
const int32_t kStream = 1;
const int32_t kDgram = 2;
const int32_t kTcp = 6;
const int32_t kUdp = 17;

class SocketCallsTest : public ClassLibraryTest {
 protected:
  static TravikClass* SystemClass(const char* namespaceName, const char* name) {
    TravikClass* klass = travik::vm::Image::ClassFromName(travik::vm::Image::GetByName("System.dll"), namespaceName, name);
    // Names the missing class in the failure, but doesn't stop the test: null is still returned.
    EXPECT_NE(nullptr, klass) << namespaceName << "." << name;
    return klass;
  }

  // A socket address holding exactly these bytes.
  static System_Net_SocketAddress_o* Address(const std::vector<uint8_t>& bytes) {
    // The SocketAddress constructor is not run; the array is put in directly. That is what allows
    // lengths and contents which a well-formed address would never have.
    auto* address = reinterpret_cast<System_Net_SocketAddress_o*>(travik::vm::Object::New(SystemClass("System.Net", "SocketAddress")));
    address->data = travik::vm::Array::New(travik::icalls::ByteClass(), static_cast<int32_t>(bytes.size()));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) memcpy(TravikArrayElements(address->data), bytes.data(), bytes.size());
    return address;
  }

  // The family goes low byte first, but the port and address go high byte first, as on the
  // network. Port 8080 is 0x1F90 and becomes 0x1F, 0x90; 0x7F000001 becomes 127, 0, 0, 1.
  static System_Net_SocketAddress_o* IPv4(uint32_t address, uint16_t port) {
    return Address({kInterNetwork, 0, static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port),
                    static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                    static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)});
  }

  // Copies the managed array into a vector, so that two addresses compare by content and not by
  // object.
  static std::vector<uint8_t> Bytes(System_Net_SocketAddress_o* address) {
    const uint8_t* data = static_cast<const uint8_t*>(TravikArrayElements(address->data));
    return std::vector<uint8_t>(data, data + address->data->length);
  }

  // A handle of 0 means failure, with the Winsock code left in error.
  static intptr_t NewSocket(int32_t family, int32_t type, int32_t protocol, int32_t* error) {
    return System_Net_Sockets_Socket_Socket_internal(nullptr, family, type, protocol, error, nullptr);
  }

  static void Close(intptr_t handle) {
    // Starts at -1, which is no result code, so a call that never writes its error is noticed. The
    // other tests do the same.
    int32_t error = -1;
    System_Net_Sockets_Socket_Close_internal(nullptr, handle, &error, nullptr);
    EXPECT_EQ(0, error);
  }

  static TravikArray* Buffer(int32_t length) {
    return travik::vm::Array::New(travik::icalls::ByteClass(), length);
  }
};

TEST_F(SocketCallsTest, CreationValidatesFamilyTypeAndProtocolInOrder) {
  struct Case {
    int32_t family;
    int32_t type;
    int32_t protocol;
    int32_t error;
  };
  // Cases with several faults fix the order of the checks. {99, 0, 4} is wrong in all three and
  // gives the family's code, 10047; {2, 0, 4} is wrong in type and protocol and gives the type's,
  // 10044; with just the protocol wrong it is 10043.
  const Case cases[] = {
      {kInterNetworkV6, kStream, kTcp, 0},
      {kInterNetwork, kDgram, kUdp, 0},
      {kInterNetwork, kStream, 4, 10043},
      {99, 0, 4, 10047},
      {-1, kStream, kTcp, 10047},
      {kInterNetwork, 0, 4, 10044},
      {kInterNetwork, 6, kTcp, 10044},
  };
  for (const Case& c : cases) {
    int32_t error = -1;
    const intptr_t handle = NewSocket(c.family, c.type, c.protocol, &error);
    EXPECT_EQ(c.error, error) << c.family << "/" << c.type << "/" << c.protocol;
    // The handle and the code must agree: a handle exactly when there is no error.
    EXPECT_EQ(c.error == 0, handle != 0);
    if (handle != 0) Close(handle);
  }
}

TEST_F(SocketCallsTest, MalformedAddressArraysRaiseAndUnknownFamiliesAreErrors) {
  int32_t error = -1;
  const intptr_t handle = NewSocket(kInterNetwork, kStream, kTcp, &error);
  ASSERT_NE(0, handle);
  // Two bytes of family and 255 of path. The fill also covers the family, so both of its bytes are
  // set below: with the second left as 'p' (0x70) the family would read as 0x7001 instead of 1.
  std::vector<uint8_t> longPath(2 + 255, 'p');
  longPath[0] = kUnix;
  longPath[1] = 0;
  // One byte short of the 28 that the IPv6 bind test passes.
  std::vector<uint8_t> shortIPv6(27, 0);
  shortIPv6[0] = kInterNetworkV6;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    intptr_t handle;
    // The exception expected, or an empty string when the call should return normally; error is
    // compared in that second case alone.
    const char* raised;
    int32_t error;
  };
  // The pairs with handle 987654 show the order of the checks. A single byte can't hold the family
  // and raises even for an unknown handle. Seven bytes of IPv4 do hold it, so the handle is looked
  // up next and gives 6; with a known handle the missing byte raises.
  const Case cases[] = {
      {"empty", {}, handle, "System.SystemException", 0},
      {"one byte", {kInterNetwork}, handle, "System.SystemException", 0},
      {"one byte, unknown handle", {kInterNetwork}, 987654, "System.SystemException", 0},
      {"IPv4 of 7 bytes", {kInterNetwork, 0, 0, 80, 127, 0, 0}, handle, "System.SystemException", 0},
      {"IPv4 of 7 bytes, unknown handle", {kInterNetwork, 0, 0, 80, 127, 0, 0}, 987654, "", 6},
      {"IPv6 of 27 bytes", shortIPv6, handle, "System.SystemException", 0},
      {"Unix path of 255 bytes", longPath, handle, "System.SystemException", 0},
      {"unknown family", {5, 0, 1, 2, 3, 4, 5, 6}, handle, "", 10047},
      {"unspecified family", {0, 0, 1, 2, 3, 4, 5, 6}, handle, "", 10047},
  };
  for (const Case& c : cases) {
    System_Net_SocketAddress_o* address = Address(c.bytes);
    error = -1;
    const std::string raised = Raised([&] { System_Net_Sockets_Socket_Connect_internal(nullptr, c.handle, address, &error, nullptr); });
    EXPECT_EQ(c.raised, raised) << c.what;
    if (*c.raised == '\0') {
      EXPECT_EQ(c.error, error) << c.what;
    }
  }
  // A null address object raises the same way.
  EXPECT_EQ("System.SystemException",
            Raised([&] { System_Net_Sockets_Socket_Bind_internal(nullptr, handle, nullptr, &error, nullptr); }));
  // The socket is still usable after the raises: they released the call's reference.
  EXPECT_EQ(0, System_Net_Sockets_Socket_Available_internal(nullptr, handle, &error, nullptr));
  // Close expects error 0, so it would also fail if a raise had dropped the owner's reference
  // along with the call's own.
  Close(handle);
}

TEST_F(SocketCallsTest, TransferRangesOutsideTheBufferDoNothing) {
  int32_t error = -1;
  const intptr_t handle = NewSocket(kInterNetwork, kStream, kTcp, &error);
  TravikArray* buffer = Buffer(15);
  struct Range {
    int32_t offset;
    int32_t count;
  };
  // The buffer has 15 bytes. {10, 10} starts inside but ends at 20; {16, 0} is empty but starts
  // past the end. In the last, the sum is 0xFFFFFFFE, which is -2 as a signed 32-bit number, so a
  // check that simply added the two could take it for in range.
  for (const Range& range : {Range{10, 10}, Range{16, 0}, Range{-1, 4}, Range{0, -1}, Range{0x7FFFFFFF, 0x7FFFFFFF}}) {
    error = -1;
    // The socket isn't connected, so a receive that reached the system would report an error.
    // Getting 0 with error 0 shows that the call returned before that.
    EXPECT_EQ(0, System_Net_Sockets_Socket_Receive_internal(nullptr, handle, buffer, range.offset, range.count, 0, &error, nullptr));
    EXPECT_EQ(0, error);
    error = -1;
    EXPECT_EQ(0, System_Net_Sockets_Socket_Send_internal(nullptr, 987654, buffer, range.offset, range.count, 0, &error, nullptr))
        << "the range is checked before the handle";
    EXPECT_EQ(0, error);
  }
  // The same unknown handle with a range that fits now gives 6, the Windows code for an invalid
  // handle.
  EXPECT_EQ(0, System_Net_Sockets_Socket_Receive_internal(nullptr, 987654, buffer, 0, 15, 0, &error, nullptr));
  EXPECT_EQ(6, error);
  Close(handle);
}

// Two threads closing one handle at once while a third still holds the socket: only one close gives
// up the owner's reference, so the holder's keeps the socket until it lets go.
TEST_F(SocketCallsTest, RacingClosesLeaveAnotherHoldersReference) {
  // Whether the two closes overlap depends on scheduling, so one round proves little; many make a
  // hit likely.
  for (int round = 0; round < 200; ++round) {
    int32_t error = -1;
    const intptr_t handle = NewSocket(kInterNetwork, kStream, kTcp, &error);
    ASSERT_EQ(0, error);
    const uint32_t key = static_cast<uint32_t>(handle);
    // Takes a second reference besides the owner's, as a thread in the middle of a call would.
    ASSERT_NE(nullptr, travik::os::SocketHandles::Acquire(key));
    std::atomic<int> arrived{0};
    // One slot for each thread, so the two closes don't write to the same variable.
    int32_t errors[2] = {-1, -1};
    // Each thread counts itself in and spins until both are there, so that the closes start as
    // nearly together as possible. The captures by reference hold because both threads are joined
    // before the round ends.
    auto closer = [&](int index) {
      arrived.fetch_add(1);
      while (arrived.load() < 2) {
      }
      System_Net_Sockets_Socket_Close_internal(nullptr, handle, &errors[index], nullptr);
    };
    std::thread first(closer, 0);
    std::thread second(closer, 1);
    first.join();
    second.join();
    // The holder keeps the handle known, so both closes find it.
    for (int32_t e : errors) ASSERT_EQ(0, e) << "round " << round;
    // Two references existed, the owner's and the holder's. If both closes had dropped one, none
    // would be left and this would give null; with one dropped, the socket is still found.
    travik::os::Socket* held = travik::os::SocketHandles::Acquire(key);
    ASSERT_NE(nullptr, held) << "round " << round << ": the holder's reference was taken";
    // The system's socket is closed already; what the holder keeps alive is the object, with its
    // descriptor set to -1.
    EXPECT_EQ(-1, held->GetDescriptor());
    // Two releases for two acquires, the one just above and the one from before the threads. After
    // them no reference is left and the handle must be unknown.
    travik::os::SocketHandles::Release(key);
    travik::os::SocketHandles::Release(key);
    EXPECT_EQ(nullptr, travik::os::SocketHandles::Acquire(key));
  }
}

TEST_F(SocketCallsTest, HandlesCloseOnceAndUnknownOnesAreError6) {
  int32_t error = -1;
  // Handle 0 stands for no socket, and closing it is not an error.
  System_Net_Sockets_Socket_Close_internal(nullptr, 0, &error, nullptr);
  EXPECT_EQ(0, error);
  const intptr_t handle = NewSocket(kInterNetwork, kStream, kTcp, &error);
  Close(handle);
  // Nobody else holds this socket, so the first close removed the handle, and the second no longer
  // finds it. The calls that follow must fail the same way.
  System_Net_Sockets_Socket_Close_internal(nullptr, handle, &error, nullptr);
  EXPECT_EQ(6, error);
  EXPECT_FALSE(System_Net_Sockets_Socket_Poll_internal(nullptr, handle, 0, 0, &error, nullptr));
  EXPECT_EQ(6, error);
  System_Net_Sockets_Socket_Listen_internal(nullptr, handle, 1, &error, nullptr);
  EXPECT_EQ(6, error);
  // Failure gives null and not an empty address, so callers must test for it.
  EXPECT_EQ(nullptr, System_Net_Sockets_Socket_LocalEndPoint_internal(nullptr, handle, &error, nullptr));
  EXPECT_EQ(6, error);
}

TEST_F(SocketCallsTest, IPv6BindReadsBackThroughTheLocalEndPoint) {
  int32_t error = -1;
  const intptr_t handle = NewSocket(kInterNetworkV6, kStream, kTcp, &error);
  ASSERT_NE(0, handle);
  // In these 28 bytes the family is at 0, the port at 2 and the address at 8 to 23, so byte 23 is
  // the last of the address. The port stays 0, which asks the system to choose one.
  std::vector<uint8_t> bytes(28, 0);
  bytes[0] = kInterNetworkV6;
  bytes[23] = 1;  // ::1
  System_Net_Sockets_Socket_Bind_internal(nullptr, handle, Address(bytes), &error, nullptr);
  ASSERT_EQ(0, error);
  System_Net_SocketAddress_o* local = System_Net_Sockets_Socket_LocalEndPoint_internal(nullptr, handle, &error, nullptr);
  ASSERT_NE(nullptr, local);
  const std::vector<uint8_t> read = Bytes(local);
  // Reading back gives 30 bytes, two more than bind was given, which is why the array is cut to 28
  // before it is used to connect.
  ASSERT_EQ(30u, read.size());
  // The family is put together low byte first and the port, on the next line, high byte first;
  // swapping either would change its value.
  EXPECT_EQ(kInterNetworkV6, read[0] | read[1] << 8);
  EXPECT_NE(0, read[2] << 8 | read[3]) << "the system chose a port";
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 24), std::vector<uint8_t>(read.begin() + 8, read.begin() + 24));
  // Binding the port read back again elsewhere is refused: the address came back in the right order.
  const intptr_t second = NewSocket(kInterNetworkV6, kStream, kTcp, &error);
  // Without listening, the connection below would be refused. With it, the system completes the
  // connection through the queue, so no accept is needed.
  System_Net_Sockets_Socket_Listen_internal(nullptr, handle, 1, &error, nullptr);
  ASSERT_EQ(0, error);
  std::vector<uint8_t> same = read;
  same.resize(28);
  System_Net_Sockets_Socket_Connect_internal(nullptr, second, Address(same), &error, nullptr);
  EXPECT_EQ(0, error) << "connecting to the address read back reaches the listener";
  Close(second);
  Close(handle);
}

// A Python server on 127.0.0.1: prints its port, then echoes what one client sends until it closes.
const char kEchoServer[] = R"(
import socket, sys
server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.bind(("127.0.0.1", 0))
server.listen(1)
server.settimeout(20)
print(server.getsockname()[1], flush=True)
connection, _ = server.accept()
connection.settimeout(20)
total = 0
while True:
    data = connection.recv(65536)
    if not data:
        break
    total += len(data)
    connection.sendall(data)
connection.close()
print(total, flush=True)
)";

TEST_F(SocketCallsTest, EchoAgainstAPythonServer) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::string path;
  ASSERT_TRUE(python_reference::WriteTempFile(kEchoServer, &path));
  FILE* server = popen((std::string(python_reference::kInterpreter) + " " + path).c_str(), "r");
  ASSERT_NE(nullptr, server);
  char line[64] = {};
  // Waits for the server's first line. The server prints its port after it has started to listen,
  // so the connection can't come too early.
  ASSERT_NE(nullptr, fgets(line, sizeof(line), server));
  const uint16_t port = static_cast<uint16_t>(atoi(line));

  int32_t error = -1;
  const intptr_t handle = NewSocket(kInterNetwork, kStream, kTcp, &error);
  System_Net_Sockets_Socket_Connect_internal(nullptr, handle, IPv4(0x7F000001, port), &error, nullptr);
  ASSERT_EQ(0, error);
  // All of it is sent before anything is read, so the echo has to wait in the socket buffers
  // meanwhile; a much larger size could leave both sides blocked in sending.
  const int32_t size = 100000;
  TravikArray* out = Buffer(size);
  // The bytes run through a pattern that repeats after 256, so lost or shifted pieces show up.
  // Byte 37, for example, is 259 cut to 3.
  for (int32_t i = 0; i < size; ++i) static_cast<uint8_t*>(TravikArrayElements(out))[i] = static_cast<uint8_t>(i * 7);
  int32_t sent = 0;
  // A send may take just part of the data, so each round goes on from what was accepted.
  while (sent < size) {
    const int32_t n = System_Net_Sockets_Socket_Send_internal(nullptr, handle, out, sent, size - sent, 0, &error, nullptr);
    ASSERT_EQ(0, error);
    sent += n;
  }
  // Mode 0 waits until there is something to read; the time is in microseconds, so this is at most
  // ten seconds.
  EXPECT_TRUE(System_Net_Sockets_Socket_Poll_internal(nullptr, handle, 0, 10000000, &error, nullptr));
  TravikArray* in = Buffer(size);
  int32_t received = 0;
  while (received < size) {
    const int32_t n = System_Net_Sockets_Socket_Receive_internal(nullptr, handle, in, received, size - received, 0, &error, nullptr);
    ASSERT_EQ(0, error);
    // A receive of 0 means that the server closed early; without this check the loop would never
    // end.
    ASSERT_GT(n, 0);
    received += n;
  }
  EXPECT_EQ(0, memcmp(TravikArrayElements(out), TravikArrayElements(in), size));
  // Closes the sending side alone. The server then reads the end, leaves its loop, closes and
  // prints its total, while this side can still receive, as the next call does.
  System_Net_Sockets_Socket_Shutdown_internal(nullptr, handle, 1, &error, nullptr);
  EXPECT_EQ(0, error);
  EXPECT_EQ(0, System_Net_Sockets_Socket_Receive_internal(nullptr, handle, in, 0, size, 0, &error, nullptr)) << "the server closed";
  Close(handle);
  ASSERT_NE(nullptr, fgets(line, sizeof(line), server));
  EXPECT_EQ(size, atoi(line));
  // Waits for the server to exit and checks its status. Only after that is the port sure to have
  // no listener, which the refused connection below needs.
  EXPECT_EQ(0, pclose(server));
  unlink(path.c_str());

  // Nobody listens on that port any more.
  const intptr_t late = NewSocket(kInterNetwork, kStream, kTcp, &error);
  System_Net_Sockets_Socket_Connect_internal(nullptr, late, IPv4(0x7F000001, port), &error, nullptr);
  EXPECT_EQ(10061, error);
  EXPECT_EQ("Connection refused", Utf8(System_ComponentModel_Win32Exception_W32ErrorMessage(nullptr, error, nullptr)));
  Close(late);
}

TEST_F(SocketCallsTest, DatagramsReportTheirSender) {
  int32_t error = -1;
  const intptr_t receiver = NewSocket(kInterNetwork, kDgram, kUdp, &error);
  const intptr_t sender = NewSocket(kInterNetwork, kDgram, kUdp, &error);
  // Port 0 lets the system choose for both sockets. The sender is bound as well, so that its
  // address is known before it sends and can be compared with the one the receiver sees.
  System_Net_Sockets_Socket_Bind_internal(nullptr, receiver, IPv4(0x7F000001, 0), &error, nullptr);
  System_Net_Sockets_Socket_Bind_internal(nullptr, sender, IPv4(0x7F000001, 0), &error, nullptr);
  System_Net_SocketAddress_o* to = System_Net_Sockets_Socket_LocalEndPoint_internal(nullptr, receiver, &error, nullptr);
  System_Net_SocketAddress_o* from = System_Net_Sockets_Socket_LocalEndPoint_internal(nullptr, sender, &error, nullptr);
  ASSERT_EQ(8u, to->data->length);
  TravikArray* payload = Buffer(5);
  memcpy(TravikArrayElements(payload), "hello", 5);
  EXPECT_EQ(5, System_Net_Sockets_Socket_SendTo_internal(nullptr, sender, payload, 0, 5, 0, to, &error, nullptr));
  ASSERT_EQ(0, error);
  TravikArray* in = Buffer(16);
  System_Net_SocketAddress_o* seen = IPv4(0, 0);
  // The result is the length of the datagram, 5, not the room of 16.
  EXPECT_EQ(5, System_Net_Sockets_Socket_RecvFrom_internal(nullptr, receiver, in, 0, 16, 0, &seen, &error, nullptr));
  EXPECT_EQ(0, memcmp("hello", TravikArrayElements(in), 5));
  EXPECT_EQ(Bytes(from), Bytes(seen));
  Close(receiver);
  Close(sender);
}

TEST_F(SocketCallsTest, OptionsAsObjects) {
  int32_t error = -1;
  const intptr_t handle = NewSocket(kInterNetwork, kStream, kTcp, &error);
  // The socket level as .NET and Winsock number it; the options are theirs too, 128 for linger and
  // 8 for keep-alive, and have to be translated for the host.
  const int32_t kSocketLevel = 0xFFFF;
  TravikClass* lingerClass = SystemClass("System.Net.Sockets", "LingerOption");
  auto* linger = reinterpret_cast<System_Net_Sockets_LingerOption_o*>(travik::vm::Object::New(lingerClass));
  System_Net_Sockets_LingerOption_ctor(linger, true, 7, nullptr);
  // The value can come as an object, a byte array or an integer. Linger uses the object,
  // keep-alive further down uses the integer, and the slots not used are null or 0.
  System_Net_Sockets_Socket_SetSocketOption_internal(nullptr, handle, kSocketLevel, 128, linger, nullptr, 0, &error, nullptr);
  ASSERT_EQ(0, error);
  TravikObject* value = nullptr;
  System_Net_Sockets_Socket_GetSocketOption_obj_internal(nullptr, handle, kSocketLevel, 128, &value, &error, nullptr);
  ASSERT_EQ(0, error);
  // Linger must come back as its own class, with the switch and the 7 seconds set above;
  // keep-alive comes back as a boxed Int32.
  ASSERT_EQ(lingerClass, value->klass);
  EXPECT_TRUE(reinterpret_cast<System_Net_Sockets_LingerOption_o*>(value)->enabled);
  EXPECT_EQ(7, reinterpret_cast<System_Net_Sockets_LingerOption_o*>(value)->seconds);
  System_Net_Sockets_Socket_SetSocketOption_internal(nullptr, handle, kSocketLevel, 8, nullptr, nullptr, 1, &error, nullptr);
  ASSERT_EQ(0, error);
  System_Net_Sockets_Socket_GetSocketOption_obj_internal(nullptr, handle, kSocketLevel, 8, &value, &error, nullptr);
  EXPECT_EQ("Int32", std::string(value->klass->name));
  // Tested against 0 and not 1, since a system may report a flag that is on as some other nonzero
  // number.
  EXPECT_NE(0, *static_cast<int32_t*>(travik::vm::Object::Unbox(value)));
  // An object for an option that takes none.
  System_Net_Sockets_Socket_SetSocketOption_internal(nullptr, handle, kSocketLevel, 8, linger, nullptr, 0, &error, nullptr);
  EXPECT_EQ(10022, error);
  Close(handle);
}

TEST_F(SocketCallsTest, NamesMessagesStopwatchAndTheUnregisteredErrorCall) {
  TravikString* name = nullptr;
  TravikArray* aliases = nullptr;
  TravikArray* addresses = nullptr;
  EXPECT_TRUE(System_Net_Dns_GetHostByName_internal(nullptr, travik::vm::String::New("localhost"), &name, &aliases, &addresses, nullptr));
  ASSERT_NE(nullptr, addresses);
  // No aliases means an empty array, not null.
  EXPECT_EQ(0u, aliases->length);
  // The name may resolve to several addresses in no fixed order, so one match among them is
  // enough.
  bool loopback = false;
  for (uint32_t i = 0; i < addresses->length; ++i)
    loopback |= Utf8(static_cast<TravikString**>(TravikArrayElements(addresses))[i]) == "127.0.0.1";
  EXPECT_TRUE(loopback);
  // Cleared so that the checks below show the failing call itself set them: it returns false but
  // still leaves a name and an array.
  name = nullptr;
  addresses = nullptr;
  EXPECT_FALSE(System_Net_Dns_GetHostByAddr_internal(nullptr, travik::vm::String::New("no address"), &name, &aliases, &addresses, nullptr));
  EXPECT_NE(nullptr, name);
  EXPECT_NE(nullptr, addresses);

  EXPECT_EQ("Win32 Error message: 12345 (message string not found in the message table)",
            Utf8(System_ComponentModel_Win32Exception_W32ErrorMessage(nullptr, 12345, nullptr)));
  const int64_t first = System_Diagnostics_Stopwatch_GetTimestamp(nullptr, nullptr);
  // The timestamp counts 100-nanosecond ticks from the Unix epoch, 1e7 to the second. The margin
  // of 2e7 is two seconds, as time() gives whole seconds and the clock moves on between the calls.
  EXPECT_NEAR(static_cast<double>(time(nullptr)) * 1e7, static_cast<double>(first), 2e7);
  // Equality is allowed, because both calls may fall within the same tick.
  EXPECT_LE(first, System_Diagnostics_Stopwatch_GetTimestamp(nullptr, nullptr));

  TravikClass* exceptionClass = SystemClass("System.Net.Sockets", "SocketException");
  // Allocated without running a constructor, as the test calls two of them itself. The one without
  // arguments needs a native call that isn't registered and raises; the one taking a code doesn't
  // need it and keeps 10061.
  auto* exception = reinterpret_cast<System_Net_Sockets_SocketException_o*>(travik::vm::Object::New(exceptionClass));
  EXPECT_EQ("System.MissingMethodException: System.Net.Sockets.SocketException::WSAGetLastError_internal()",
            Raised([&] { System_Net_Sockets_SocketException_ctor(exception, nullptr); }));
  System_Net_Sockets_SocketException_ctor_Int32(exception, 10061, nullptr);
  EXPECT_EQ(10061, System_ComponentModel_Win32Exception_get_NativeErrorCode(exception, nullptr));
}

}  // namespace
