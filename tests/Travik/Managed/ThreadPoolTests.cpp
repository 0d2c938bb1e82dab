// Asynchronous delegate calls: the pools their calls run on, by-reference and out arguments, stored
// exceptions and callbacks, the routing by delegate class, and socket calls that wait on the socket
// polling thread (against a Python echo server on the loopback address).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Metadata/AsyncCallsLog.h"
#include "Metadata/MetadataTestSupport.h"
#include "Utilities/PythonReference.h"
#include "os/Socket.h"
#include "vm/Array.h"
#include "vm/Assembly.h"
#include "vm/Class.h"
#include "vm/Delegate.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/String.h"
#include "vm/ThreadPool.h"

using metadata_test::Chars;
using metadata_test::Describe;
using travik::vm::Class;
using travik::vm::Object;
using travik::vm::ThreadPool;

namespace {

// The class is initialised before the lookup by name and parameter count. A miss is reported with
// the method's name but does not stop the caller, which then gets null.
const MethodInfo* MethodOf(TravikClass* klass, const char* name, int parameters) {
  Class::Init(klass);
  const MethodInfo* method = Class::GetMethodFromName(klass, name, parameters);
  EXPECT_NE(nullptr, method) << name;
  return method;
}

// Finds a nested class in the System assembly by way of its enclosing class: the outer class is
// looked up by namespace and name, then its nested types are compared by simple name. Each step
// that fails records its own test failure and returns null, so the log shows whether the assembly,
// the outer class or the nested one was not found.
TravikClass* SystemClass(const char* namespaceName, const char* outer, const char* nested) {
  const TravikAssemblyDefinition* assembly = travik::vm::Assembly::Load("System");
  EXPECT_NE(nullptr, assembly);
  if (assembly == nullptr) return nullptr;
  TravikClass* enclosing = travik::vm::Image::ClassFromName(travik::vm::Assembly::GetImage(assembly), namespaceName, outer);
  EXPECT_NE(nullptr, enclosing) << outer;
  if (enclosing == nullptr) return nullptr;
  std::vector<TravikClass*> types;
  Class::GetNestedTypes(enclosing, &types);
  for (TravikClass* type : types)
    if (strcmp(type->name, nested) == 0) return type;
  ADD_FAILURE() << nested << " is not nested in " << outer;
  return nullptr;
}

// Builds delegates over the test assembly's static method bodies and reads back what their
// asynchronous calls leave behind. The socket tests further down extend it.
class ThreadPoolTest : public metadata_test::StartedRuntimeTest {
 protected:
  void SetUp() override {
    metadata_test::StartedRuntimeTest::SetUp();
    calls = Get("Travik.Tests", "Calls");
    asyncCalls = Get("Travik.Tests", "AsyncCalls");
    work = Get("Travik.Tests", "AsyncWork");
    Class::Init(work);
    // The log is kept in globals that outlast a test. A count left over from an earlier test would
    // end the loops that wait for g_Callbacks before this test's callback had run.
    async_calls_log::g_Callbacks.store(0);
    async_calls_log::g_EndedValue.store(nullptr);
    async_calls_log::g_EndedRaised.store(nullptr);
  }

  // The delegate's class and its method are chosen separately and the target is null. That lets a
  // test put a simple body behind a System delegate class, and so check how BeginInvoke treats the
  // class whatever the method does.
  TravikDelegate* NewDelegate(TravikClass* klass, const MethodInfo* method) {
    Class::Init(klass);
    TravikDelegate* delegate = reinterpret_cast<TravikDelegate*>(Object::New(klass));
    travik::vm::Delegate::Construct(delegate, nullptr, reinterpret_cast<void*>(method->methodPointer), method);
    return delegate;
  }

  // Callbacks take one parameter, the AsyncResult, and are wrapped in the same delegate class as
  // the calls themselves.
  TravikDelegate* Callback(const char* name) { return NewDelegate(work, MethodOf(asyncCalls, name, 1)); }

  TravikObject* BoxInt(int32_t value) { return Object::Box(Get("System", "Int32"), &value); }

  static int32_t UnboxInt(TravikObject* boxed) { return *static_cast<int32_t*>(Object::Unbox(boxed)); }

  // Ends the call and turns the outcome into text such as "InvalidOperationException: it failed",
  // or "nothing" when EndInvoke returns normally. The returned value is dropped, and the call
  // counts as the single EndInvoke a result allows, so use it last on a result whose value
  // matters.
  static std::string Raised(TravikAsyncResult* result, void** destinations = nullptr) {
    try {
      ThreadPool::EndInvoke(result, destinations);
    } catch (const TravikExceptionWrapper& wrapper) {
      const metadata_test::Raised raised = Describe(wrapper);
      return raised.name + ": " + raised.message;
    }
    return "nothing";
  }

  TravikClass* calls = nullptr;
  TravikClass* asyncCalls = nullptr;
  TravikClass* work = nullptr;
};

TEST_F(ThreadPoolTest, BeginAndEndInvokeRunTheCallOnAWorkerPoolThread) {
  TravikDelegate* delegate = NewDelegate(work, MethodOf(asyncCalls, "ThreadName", 0));
  std::vector<TravikAsyncResult*> results;
  // All four calls are begun before the first is ended, so they can be queued or running at the
  // same time.
  for (int i = 0; i < 4; ++i) results.push_back(ThreadPool::BeginInvoke(delegate, nullptr, nullptr, nullptr));
  for (TravikAsyncResult* result : results) {
    TravikObject* name = ThreadPool::EndInvoke(result, nullptr);
    ASSERT_NE(nullptr, name);
    // "Worker Pool Thread #<n>", of which the OS keeps 15 bytes.
    EXPECT_EQ(u"Worker Pool Thr", Chars(reinterpret_cast<TravikString*>(name)));
    // EndInvoke returns only after the call is done, so the flag must be set by now.
    EXPECT_EQ(1, result->completed);
  }
  EXPECT_GE(ThreadPool::GetWorkerCount(ThreadPool::WorkerPool()), 1);
}

TEST_F(ThreadPoolTest, TheEmbeddingEntriesBeginAndEndACall) {
  TravikDelegate* delegate = NewDelegate(work, MethodOf(calls, "Sum", 2));
  // Arguments go in as boxed objects, even though this entry takes an array of void pointers.
  void* arguments[2] = {BoxInt(40), BoxInt(2)};
  TravikObject* result = travik_delegate_begin_invoke(delegate, arguments, nullptr, nullptr);
  ASSERT_NE(nullptr, result);
  EXPECT_EQ(Get("System.Runtime.Remoting.Messaging", "AsyncResult"), result->klass);
  EXPECT_EQ(42, UnboxInt(travik_delegate_end_invoke(result, nullptr)));
}

TEST_F(ThreadPoolTest, ByReferenceAndOutArgumentsComeBackThroughEndInvoke) {
  struct Case {
    int32_t count;
    int32_t by;
    int32_t expectedCount;
    const char16_t* expectedText;
    int32_t expectedResult;
  };
  // The result is ten times the new count: 5 + 3 gives a count of 8, the text "now 8" and 80. The
  // other rows bring the count to zero and below it.
  const Case cases[] = {{5, 3, 8, u"now 8", 80}, {-2, 2, 0, u"now 0", 0}, {0, -7, -7, u"now -7", -70}};
  TravikDelegate* delegate = NewDelegate(work, MethodOf(asyncCalls, "AddInto", 3));
  for (const Case& c : cases) {
    // The by-reference count is passed as a boxed starting value. The out text has no input, so
    // its slot is null, but it still takes up its place between the other two.
    TravikObject* arguments[3] = {BoxInt(c.count), nullptr, BoxInt(c.by)};
    TravikAsyncResult* result = ThreadPool::BeginInvoke(delegate, arguments, nullptr, nullptr);
    // No row expects 12345, so a destination that EndInvoke leaves unwritten is noticed.
    int32_t count = 12345;
    TravikString* text = nullptr;
    // There is one destination for each by-reference or out parameter, in parameter order. The
    // by-value third argument has none, so the array holds two entries, not three.
    void* destinations[2] = {&count, &text};
    TravikObject* value = ThreadPool::EndInvoke(result, destinations);
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(c.expectedResult, UnboxInt(value)) << c.count;
    EXPECT_EQ(c.expectedCount, count) << c.count;
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(c.expectedText, Chars(text));
  }
}

TEST_F(ThreadPoolTest, TheCallsExceptionOrItsCallbacksOutcomeIsWhatEndInvokeRaises) {
  struct Case {
    const char* callback;  // null: none
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, "InvalidOperationException: it failed"},
      // A callback that throws replaces the call's exception; one that returns normally clears it.
      {"FailInCallback", "NotSupportedException: from the callback"},
      {"Record", "nothing"},
  };
  TravikDelegate* delegate = NewDelegate(work, MethodOf(calls, "Fail", 1));
  for (const Case& c : cases) {
    // Reset for each row, since the wait below takes a non-zero count to mean that this row's
    // callback has run.
    async_calls_log::g_Callbacks.store(0);
    TravikObject* arguments[1] = {travik::vm::String::New("it failed")};
    TravikDelegate* callback = c.callback != nullptr ? Callback(c.callback) : nullptr;
    TravikAsyncResult* result = ThreadPool::BeginInvoke(delegate, arguments, callback, nullptr);
    // The callback's outcome replaces the call's once the callback returns: wait until the worker is done.
    if (callback != nullptr) {
      while (async_calls_log::g_Callbacks.load() == 0) std::this_thread::yield();
      // The count can rise while the callback is still running, so it does not show that the
      // callback's outcome has been stored. Once the idle workers equal all workers, none is still
      // finishing this call.
      travik::vm::ThreadPoolRecord* pool = ThreadPool::WorkerPool();
      while (ThreadPool::GetIdleWorkerCount(pool) < ThreadPool::GetWorkerCount(pool)) std::this_thread::yield();
    }
    EXPECT_EQ(c.expected, Raised(result)) << (c.callback ? c.callback : "no callback");
  }
}

TEST_F(ThreadPoolTest, EndInvokeTwiceRaisesAndTheFirstCallIsUnaffected) {
  TravikDelegate* delegate = NewDelegate(work, MethodOf(calls, "Sum", 2));
  TravikObject* arguments[2] = {BoxInt(20), BoxInt(22)};
  TravikAsyncResult* result = ThreadPool::BeginInvoke(delegate, arguments, nullptr, nullptr);
  // The first EndInvoke must deliver 20 + 22 = 42 as usual; only the second one on the same result
  // is refused.
  EXPECT_EQ(42, UnboxInt(ThreadPool::EndInvoke(result, nullptr)));
  EXPECT_EQ("InvalidOperationException: Cannot call EndInvoke() repeatedly or concurrently on the same AsyncResult!",
            Raised(result));
}

TEST_F(ThreadPoolTest, ACallbackEndsTheCallWithoutWaitingAndSeesItsAsyncResult) {
  struct Case {
    const char* method;
    int parameters;
    bool fails;
  };
  // One call that returns a value and one that throws, since EndInvoke inside the callback must
  // hand on either outcome.
  for (const Case& c : {Case{"Sum", 2, false}, Case{"Fail", 1, true}}) {
    async_calls_log::g_Callbacks.store(0);
    async_calls_log::g_EndedValue.store(nullptr);
    async_calls_log::g_EndedRaised.store(nullptr);
    TravikDelegate* delegate = NewDelegate(work, MethodOf(calls, c.method, c.parameters));
    // Both argument arrays are built on each pass, but only the one that matches the method's
    // parameter count is passed on.
    TravikObject* sumArguments[2] = {BoxInt(2), BoxInt(3)};
    TravikObject* failArguments[1] = {travik::vm::String::New("inside")};
    TravikAsyncResult* result =
        ThreadPool::BeginInvoke(delegate, c.fails ? failArguments : sumArguments, Callback("RecordAndEnd"), nullptr);
    while (async_calls_log::g_Callbacks.load() == 0) std::this_thread::yield();
    if (c.fails) {
      ASSERT_NE(nullptr, async_calls_log::g_EndedRaised.load());
      EXPECT_EQ("inside", Describe(async_calls_log::g_EndedRaised.load()).message);
    } else {
      ASSERT_NE(nullptr, async_calls_log::g_EndedValue.load());
      EXPECT_EQ(5, UnboxInt(async_calls_log::g_EndedValue.load()));
    }
    // The callback made the one EndInvoke call allowed.
    EXPECT_NE("nothing", Raised(result));
    // EndInvoke needs an event only when it has to wait. Here it ran inside the callback, after
    // the call had completed, so the handle stays null.
    EXPECT_EQ(nullptr, result->waitHandle) << "the callback found the call completed and made no event";
  }
}

TEST_F(ThreadPoolTest, AProcessReadHandlerIsRefused) {
  TravikClass* handler = SystemClass("System.Diagnostics", "Process", "AsyncReadHandler");
  ASSERT_NE(nullptr, handler);
  // The body is the same one that runs normally behind the test delegate class in the first test,
  // so the refusal can only come from the delegate's class.
  TravikDelegate* delegate = NewDelegate(handler, MethodOf(asyncCalls, "ThreadName", 0));
  std::string raised = "nothing";
  try {
    // The exception comes out of BeginInvoke itself, so there is no result to end.
    ThreadPool::BeginInvoke(delegate, nullptr, nullptr, nullptr);
  } catch (const TravikExceptionWrapper& wrapper) {
    raised = Describe(wrapper).name + ": " + Describe(wrapper).message;
  }
  // The whole message is compared, including the number in it, so any change to the wording fails
  // here.
  EXPECT_EQ("NotSupportedException: libtravik/vm/ThreadPool(995) : Unsupported internal call for "
            "Travik:AsyncReadHandler - \"Async Process operations are not supported by Travik\"",
            raised);
}

TEST_F(ThreadPoolTest, WithEveryWorkerIdleAQueuedCallStartsNoThread) {
  TravikDelegate* delegate = NewDelegate(work, MethodOf(calls, "Sum", 2));
  TravikObject* arguments[2] = {BoxInt(1), BoxInt(1)};
  // Warm the pool, then wait until its workers are idle again.
  ThreadPool::EndInvoke(ThreadPool::BeginInvoke(delegate, arguments, nullptr, nullptr), nullptr);
  travik::vm::ThreadPoolRecord* pool = ThreadPool::WorkerPool();
  while (ThreadPool::GetIdleWorkerCount(pool) < ThreadPool::GetWorkerCount(pool)) std::this_thread::yield();
  // Read only after the pool has gone idle. With a worker still busy, the next call might rightly
  // start another thread and the comparison below would mean nothing.
  const int32_t workers = ThreadPool::GetWorkerCount(pool);
  ASSERT_GE(workers, 1);
  EXPECT_EQ(2, UnboxInt(ThreadPool::EndInvoke(ThreadPool::BeginInvoke(delegate, arguments, nullptr, nullptr), nullptr)));
  EXPECT_EQ(workers, ThreadPool::GetWorkerCount(pool));
}

// ---- the socket polling thread ----------------------------------------------------------------------

const char* kEchoServer = R"(
import socket, sys
server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.bind(("127.0.0.1", 0))
server.listen(1)
print(server.getsockname()[1], flush=True)
connection, _ = server.accept()
while True:
    data = connection.recv(4096)
    if not data:
        break
    connection.sendall(data)
connection.close()
)";

// Runs the echo script as a child process and owns both the pipe to it and the temporary script
// file. The server leaves its loop only when its connection ends, so a test must close its socket
// before the peer is destroyed.
class EchoPeer {
 public:
  ~EchoPeer() {
    // pclose waits for the child to exit, so the script is removed only after the interpreter has
    // finished with it.
    if (m_Pipe != nullptr) pclose(m_Pipe);
    if (!m_Path.empty()) unlink(m_Path.c_str());
  }
  // The server's port, 0 when it did not start.
  uint16_t Start() {
    if (!python_reference::InterpreterAvailable() || !python_reference::WriteTempFile(kEchoServer, &m_Path)) return 0;
    // The server binds to port 0, lets the system pick a free port and prints it. It flushes the
    // line because output to a pipe is otherwise held back in a buffer.
    m_Pipe = popen((std::string(python_reference::kInterpreter) + " " + m_Path).c_str(), "r");
    char line[64] = {};
    // fgets blocks until the port arrives, and the script prints it after listen, so a connection
    // can be made as soon as Start returns. If the script dies first, the read ends with null and
    // Start gives 0.
    if (m_Pipe == nullptr || fgets(line, sizeof(line), m_Pipe) == nullptr) return 0;
    // Text that is not a number also becomes 0, the same answer as a failed start.
    return static_cast<uint16_t>(atoi(line));
  }

 private:
  FILE* m_Pipe = nullptr;
  std::string m_Path;
};

// Adds socket requests to the delegate helpers. A request travels as the state argument of
// BeginInvoke, and its error and transferred fields hold the outcome of the socket operation,
// apart from the value the delegate returns.
class SocketPollingTest : public ThreadPoolTest {
 protected:
  TravikSocketAsyncResult* NewReceive(uint32_t handle, int32_t size) {
    TravikClass* klass = SystemClass("System.Net.Sockets", "Socket", "SocketAsyncResult");
    Class::Init(klass);
    auto* request = reinterpret_cast<TravikSocketAsyncResult*>(Object::New(klass));
    request->handle = static_cast<intptr_t>(handle);
    // The buffer has room for 64 bytes from offset 0, so size must not exceed 64; the tests ask
    // for 3 or 5.
    request->buffer = travik::vm::Array::New(Get("System", "Byte"), 64);
    request->offset = 0;
    request->size = size;
    request->operation = 2;
    return request;
  }

  // The SocketAsyncCall class, together with the request as state, sends the call through the
  // socket path. The body behind it is a test method that returns 7 and does no socket work, so
  // bytes in the buffer were put there by the pool. Record is always the callback, so g_Callbacks
  // counts completions.
  TravikAsyncResult* Begin(TravikSocketAsyncResult* request) {
    TravikClass* klass = SystemClass("System.Net.Sockets", "Socket", "SocketAsyncCall");
    return ThreadPool::BeginInvoke(NewDelegate(klass, MethodOf(asyncCalls, "Transferred", 0)), nullptr,
                                   Callback("Record"), reinterpret_cast<TravikObject*>(request));
  }
};

TEST_F(SocketPollingTest, ALoopbackReceiveCompletesThroughThePollingThreadOnAnIOPoolThread) {
  EchoPeer peer;
  const uint16_t port = peer.Start();
  ASSERT_NE(0, port) << "the Python echo server did not start";
  auto* socket = new travik::os::Socket();
  ASSERT_EQ(travik::os::kWaitSuccess, socket->Create(2, 0, 6));
  ASSERT_EQ(travik::os::kWaitSuccess, socket->Connect(0x7F000001, port));
  const uint32_t handle = travik::os::SocketHandles::Add(socket);

  TravikSocketAsyncResult* request = NewReceive(handle, 5);
  // The receive begins before anything is sent. The server only echoes, so there is nothing to
  // read yet and the request has to wait for the socket to become readable.
  TravikAsyncResult* result = Begin(request);
  EXPECT_TRUE(ThreadPool::IsSocketPollingThreadRunning());
  int32_t sent = 0;
  ASSERT_EQ(travik::os::kWaitSuccess, socket->Send(reinterpret_cast<const uint8_t*>("hello"), 5, 0, &sent));
  TravikObject* value = ThreadPool::EndInvoke(result, nullptr);
  ASSERT_NE(nullptr, value);
  // 7 is the return value of the delegate's body. The byte count is in the request, checked below.
  EXPECT_EQ(7, UnboxInt(value));
  EXPECT_EQ(0, request->error);
  ASSERT_EQ(5, request->transferred);
  EXPECT_EQ(0, memcmp("hello", travik::vm::Array::GetFirstElementAddress(request->buffer), 5));
  EXPECT_EQ(result, reinterpret_cast<TravikAsyncResult*>(request->asyncResult));
  while (async_calls_log::g_Callbacks.load() == 0) std::this_thread::yield();
  // The name is cut to 15 characters, and the trailing space is the fifteenth. The wait before
  // this line is needed because EndInvoke can return before the callback has stored the name.
  EXPECT_STREQ("Async I/O Pool ", async_calls_log::g_CallbackThreadName);

  // A second request on the running thread: handed over once, completed once.
  async_calls_log::g_Callbacks.store(0);
  TravikSocketAsyncResult* again = NewReceive(handle, 3);
  TravikAsyncResult* second = Begin(again);
  ASSERT_EQ(travik::os::kWaitSuccess, socket->Send(reinterpret_cast<const uint8_t*>("abc"), 3, 0, &sent));
  ThreadPool::EndInvoke(second, nullptr);
  EXPECT_EQ(3, again->transferred);
  // Leaves time for a wrong second completion to raise the count before it is compared with 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(1, async_calls_log::g_Callbacks.load());
  // Has to happen before the peer goes out of scope, since its destructor waits for a server that
  // keeps running while the connection is open.
  travik::os::SocketHandles::Release(handle);
}

TEST_F(SocketPollingTest, ARequestForAnUnknownHandleCompletesAtOnceWithAnError) {
  TravikSocketAsyncResult* request = NewReceive(0x7FFFFFF0u, 5);
  TravikAsyncResult* result = Begin(request);
  // The delegate still runs and returns its 7. The failure shows only in the request's error
  // field, with nothing transferred.
  EXPECT_EQ(7, UnboxInt(ThreadPool::EndInvoke(result, nullptr)));
  EXPECT_EQ(6, request->error);
  EXPECT_EQ(0, request->transferred);
}

// In a child process: with no descriptor left the polling thread cannot make its wake-up pipe, and the
// request completes with the pipe's error instead of waiting for ever. A shutdown after it returns.
TEST_F(SocketPollingTest, WithoutAWakeUpPipeARequestCompletesWithThePipesError) {
  // The threadsafe style starts the test binary afresh for the child. A bare fork would copy only
  // the calling thread, leaving the runtime without its other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto child = [this] {
    // The socket and the request are made before the limit is lowered, while descriptors can still
    // be opened. Each later check has its own exit code, so a failure tells which step went wrong.
    auto* socket = new travik::os::Socket();
    if (socket->Create(2, 0, 6) != travik::os::kWaitSuccess) std::exit(2);
    const uint32_t handle = travik::os::SocketHandles::Add(socket);
    TravikSocketAsyncResult* request = NewReceive(handle, 5);
    // dup returns the lowest free descriptor number, so all numbers below it are in use. If it
    // returns 7, a limit of 7 allows only 0 to 6: open descriptors keep working, but a new one
    // fails with EMFILE.
    const int lowest = dup(0);
    close(lowest);
    rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(lowest);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::exit(3);
    TravikAsyncResult* result = Begin(request);
    ThreadPool::EndInvoke(result, nullptr);
    if (ThreadPool::IsSocketPollingThreadRunning()) std::exit(4);
    ThreadPool::Shutdown();
    std::exit(request->error == travik::os::SocketErrorFromErrno(EMFILE) && request->transferred == 0 ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// In a child process, since the thread starts once per process: a shutdown with the polling thread
// blocked in poll returns once the thread has stopped.
TEST_F(SocketPollingTest, ShutdownStopsARunningPollingThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto child = [this] {
    ThreadPool::Shutdown();  // never started: nothing to do
    // An unknown handle is enough to start the polling thread, so this test needs no server.
    // Ending the call first makes sure the request has been dealt with before the thread is
    // checked and stopped.
    TravikSocketAsyncResult* request = NewReceive(0x7FFFFFF1u, 5);
    ThreadPool::EndInvoke(Begin(request), nullptr);
    if (!ThreadPool::IsSocketPollingThreadRunning()) std::exit(2);
    ThreadPool::Shutdown();
    std::exit(request->error == 6 ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
