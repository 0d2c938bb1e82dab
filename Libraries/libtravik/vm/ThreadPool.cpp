/*
 * Runs delegate calls asynchronously on two pools of worker threads, with one polling thread that
 * holds socket calls back until their descriptor is ready. BeginInvoke packs the arguments into a
 * result object and routes it by the delegate's class, either to a pool's queue or to the poller,
 * which later passes it to the I/O pool. A worker pops it, makes the call, publishes the outcome,
 * runs the callback and signals the wait handle. EndInvoke waits for completion, then raises the
 * call's exception or copies the by-ref values out. Initialize has to come first, as it creates
 * the shared records; threads start only on demand.
 */
#include "vm/ThreadPool.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "gc/GCHandle.h"
#include "gc/GarbageCollector.h"
#include "os/Environment.h"
#include "os/Event.h"
#include "os/Handle.h"
#include "os/NativeMutex.h"
#include "os/Semaphore.h"
#include "os/Socket.h"
#include "os/Thread.h"
#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/Domain.h"
#include "vm/Exception.h"
#include "vm/Monitor.h"
#include "vm/Object.h"
#include "vm/Runtime.h"
#include "vm/Thread.h"

namespace travik {
namespace vm {

namespace {

// Queued objects stay alive: the nodes lie in scanned memory the collector never frees on its own.
struct QueueNode {
  TravikObject* item;
  QueueNode* next;
};

// A first-in, first-out list with no lock of its own: its owner guards it with the lock kept
// beside it. head and tail are both null when it is empty.
struct ObjectQueue {
  QueueNode* head = nullptr;
  QueueNode* tail = nullptr;
  int64_t length = 0;

  void Push(TravikObject* item) {
    // next is not written here, so the end of the list rests on AllocateFixed returning zeroed
    // memory.
    QueueNode* node = static_cast<QueueNode*>(gc::GarbageCollector::AllocateFixed(sizeof(QueueNode), nullptr));
    node->item = item;
    if (tail != nullptr)
      tail->next = node;
    else
      head = node;
    tail = node;
    ++length;
  }

  TravikObject* Pop() {
    QueueNode* node = head;
    if (node == nullptr) return nullptr;
    head = node->next;
    // Cleared together with head; otherwise the next Push would link its node behind the freed
    // one, and Pop would never reach it.
    if (head == nullptr) tail = nullptr;
    --length;
    TravikObject* item = node->item;
    gc::GarbageCollector::FreeFixed(node);
    return item;
  }
};

// A Winsock code of the socket layer's for a handle the socket table does not know.
const int32_t kUnknownSocketHandleError = 6;

// Operations of the socket async result.
const int32_t kSocketOperationReceive = 2;
const int32_t kSocketOperationSend = 4;

}  // namespace

// workers and starting together are the threads counted against maximumThreads. minimumThreads are
// not started in advance: it is the size above which an idle worker ends. idleWorkers changes
// outside the queue lock, hence the atomic.
struct ThreadPoolRecord {
  const char* name;
  int32_t minimumThreads;
  int32_t maximumThreads;
  std::atomic<int32_t> idleWorkers{0};
  // A post is a wake-up, not a claim on an item: workers pop before they wait, so a busy worker
  // may take the item and the woken one find the queue empty.
  os::Semaphore work{0, 0x7FFFFFFF};
  os::NativeMutex queueLock;
  ObjectQueue queue;              // under the queue lock
  std::vector<TravikThread*> workers;  // under the queue lock; the thread list keeps the objects alive
  int32_t starting = 0;           // under the queue lock: started, not yet in the workers
};

// State shared between the polling thread and those handing it requests. The descriptors are plain
// fields written before `started` is set, so another thread has to wait for that event before it
// uses them.
struct SocketPoller {
  os::NativeMutex lock;
  ObjectQueue requests;  // under the lock
  std::atomic<os::Thread*> thread{nullptr};
  os::Event started{true, false};
  int32_t readDescriptor = 0;
  int32_t writeDescriptor = 0;
  // Non-zero once the thread found it cannot poll: the Winsock code every request then completes with.
  std::atomic<int32_t> failure{0};
};

namespace {

ThreadPoolRecord* g_WorkerPool = nullptr;
ThreadPoolRecord* g_AsyncIOPool = nullptr;
SocketPoller* g_Poller = nullptr;

// A routing rule: a delegate class named `name`, nested in `outer`, of the System assembly's image. The
// first match is remembered, and afterwards only its identity is compared; every writer writes the same
// record, so the cache needs no lock.
struct NestedClassRule {
  const char* name;
  const char* outer;
  std::atomic<TravikClass*> match{nullptr};

  bool Matches(TravikClass* klass) {
    // Relaxed order is enough: the remembered pointer is only compared, and nothing is read
    // through it.
    TravikClass* known = match.load(std::memory_order_relaxed);
    if (known != nullptr) return known == klass;
    const TravikClass* declaring = klass->declaringType;
    if (declaring == nullptr || strcmp(klass->name, name) != 0 || strcmp(declaring->name, outer) != 0) return false;
    const char* image = klass->image != nullptr ? klass->image->name : "";
    if (strcmp(image, "System") != 0 && strcmp(image, "System.dll") != 0) return false;
    match.store(klass, std::memory_order_relaxed);
    return true;
  }
};

NestedClassRule g_AsyncReadHandler{"AsyncReadHandler", "Process"};
NestedClassRule g_SocketAsyncCall{"SocketAsyncCall", "Socket"};
NestedClassRule g_FileStreamWrite{"WriteDelegate", "FileStream"};
NestedClassRule g_FileStreamRead{"ReadDelegate", "FileStream"};

TravikObject** ObjectElements(TravikArray* array) { return static_cast<TravikObject**>(Array::GetFirstElementAddress(array)); }

bool IsByRef(const ParameterInfo& parameter) { return TravikTypeIsByRef(parameter.parameterType); }

int32_t CountByRef(const MethodInfo* method) {
  int32_t count = 0;
  for (int32_t j = 0; j < method->parameterCount; ++j)
    if (IsByRef(method->parameters[j])) ++count;
  return count;
}

// Valid only for a result whose delegate class matched g_SocketAsyncCall; for other calls the
// state is whatever object was passed to BeginInvoke.
TravikSocketAsyncResult* SocketRequestOf(TravikAsyncResult* result) {
  return reinterpret_cast<TravikSocketAsyncResult*>(result->state);
}

uint32_t SocketHandleOf(const TravikSocketAsyncResult* request) {
  return static_cast<uint32_t>(static_cast<uintptr_t>(request->handle) & 0xFFFFFFFFu);
}

// The class library's socket receive and send: the byte count, with the error in `error` (6 for a handle
// that is not a known socket, else the operation's OS error, 0 on success); nothing happens for a range
// past the array's end.
int32_t ReceiveOrSend(bool send, uint32_t handle, TravikArray* buffer, int32_t offset, int32_t count, int32_t flags,
                      int32_t* error) {
  *error = 0;
  // Paired with the Release below, which is also reached when the range is refused or the transfer
  // fails; the early return has acquired nothing.
  os::Socket* socket = os::SocketHandles::Acquire(handle);
  if (socket == nullptr) {
    *error = kUnknownSocketHandleError;
    return 0;
  }
  int32_t transferred = 0;
  const uint32_t length = buffer != nullptr ? Array::GetLength(buffer) : 0;
  // Added in 64 bits so that the sum cannot wrap: 2147483647 + 1 is compared as 2147483648. A
  // refused range, such as offset 6 and count 5 in 10 bytes, returns 0 with error 0.
  if (offset >= 0 && count >= 0 && static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) <= length) {
    uint8_t* bytes = static_cast<uint8_t*>(Array::GetFirstElementAddress(buffer)) + offset;
    const os::WaitResult result =
        send ? socket->Send(bytes, count, flags, &transferred) : socket->Receive(bytes, count, flags, &transferred);
    if (result != os::kWaitSuccess) {
      *error = socket->GetLastError();
      transferred = 0;
    }
  }
  os::SocketHandles::Release(handle);
  return transferred;
}

void PerformSocketTransfer(TravikSocketAsyncResult* request) {
  // A request the poller completed with an error already carries it: nothing is transferred.
  if (request->error != 0) return;
  // Other operations transfer nothing here and leave the request's error as it is; the delegate's
  // own method still runs afterwards.
  if (request->operation != kSocketOperationReceive && request->operation != kSocketOperationSend) return;
  int32_t error = 0;
  request->transferred = ReceiveOrSend(request->operation == kSocketOperationSend, SocketHandleOf(request),
                                       request->buffer, request->offset, request->size, request->socketFlags, &error);
  request->error = error;
}

// Running one queued call on a worker.
void RunItem(TravikAsyncResult* result) {
  TravikDelegate* delegate = reinterpret_cast<TravikDelegate*>(result->asyncDelegate);
  TravikAsyncCall* call = result->call;
  // Done before the delegate runs, so that its method and the callback find the byte count and the
  // error already in the request.
  if (g_SocketAsyncCall.Matches(delegate->klass)) PerformSocketTransfer(SocketRequestOf(result));

  const uint32_t argumentHandle = static_cast<uint32_t>(result->argumentHandle);
  TravikArray* arguments = reinterpret_cast<TravikArray*>(gc::GCHandle::GetTarget(argumentHandle));
  const MethodInfo* method = delegate->method;
  const int32_t byRefCount = CountByRef(method);
  // One slot for each by-ref parameter, in parameter order. For (int a, ref int b, out string s)
  // the count is 2: b gets slot 0 and s slot 1, and EndInvoke walks the parameters the same way to
  // find them again.
  if (byRefCount > 0) call->outArguments = Array::New(g_CoreClasses.objectClass, byRefCount);

  std::vector<void*> native(static_cast<size_t>(method->parameterCount));
  // Zeroed values for value arguments that arrived as null, alive until the call returns.
  std::vector<std::vector<uint64_t>> zeroed;
  zeroed.reserve(native.size());
  int32_t byRefIndex = 0;
  for (int32_t j = 0; j < method->parameterCount; ++j) {
    const ParameterInfo& parameter = method->parameters[j];
    TravikClass* klass = Class::FromType(parameter.parameterType);
    Class::Init(klass);
    TravikObject* argument = ObjectElements(arguments)[j];
    const bool valueType = Class::IsValueType(klass);
    if (IsByRef(parameter)) {
      if (valueType) {
        // The boxed value itself goes into the out-argument array, so the collector keeps it, and
        // EndInvoke copies from its data.
        if (argument == nullptr) argument = Object::New(klass);
        native[j] = Object::Unbox(argument);
      } else {
        // A by-ref reference is passed as the address of its slot, so the called method writes its
        // new value straight into the array. The slot receives the incoming argument below, before
        // the call.
        native[j] = &ObjectElements(call->outArguments)[byRefIndex];
      }
      ObjectElements(call->outArguments)[byRefIndex++] = argument;
    } else if (valueType) {
      if (argument != nullptr) {
        native[j] = Object::Unbox(argument);
      } else {
        // Rounded up to 8-byte words, plus one: a 12-byte value gets (12 + 7) / 8 + 1 = 3 words.
        zeroed.emplace_back((static_cast<size_t>(Class::GetValueSize(klass)) + 7) / 8 + 1, 0);
        native[j] = zeroed.back().data();
      }
    } else {
      native[j] = argument;
    }
  }

  TravikException* raised = nullptr;
  TravikObject* value = Runtime::Invoke(method, delegate->target, native.data(), &raised);
  // The result object stores this handle only as a number, so the handle is what keeps the
  // argument array alive while the call is queued and running. It can go only once the call has
  // returned.
  gc::GCHandle::Free(argumentHandle);
  result->argumentHandle = 0;

  call->result = value;
  call->exception = raised;
  Runtime::MemoryBarrier();
  // Set after the result and the exception, because EndInvoke reads both without waiting once it
  // sees 1. Set before the callback too: an EndInvoke made inside the callback would otherwise
  // wait for a signal that is sent only after the callback returns.
  __atomic_store_n(&result->completed, uint8_t{1}, __ATOMIC_SEQ_CST);

  if (call->callback != nullptr) {
    TravikDelegate* callback = reinterpret_cast<TravikDelegate*>(call->callback);
    void* callbackArguments[1] = {result};
    TravikException* callbackRaised = nullptr;
    Runtime::Invoke(callback->method, callback->target, callbackArguments, &callbackRaised);
    // An EndInvoke made meanwhile (the call is complete) reads the exception while this replaces it.
    __atomic_store_n(&call->exception, static_cast<TravikObject*>(callbackRaised), __ATOMIC_SEQ_CST);
  }

  // EndInvoke tests `completed` and creates the wait handle under this same monitor. Either it
  // sees the call completed and does not wait, or its handle is in place before this test and gets
  // signalled, so no wake-up is lost.
  Monitor::Enter(result);
  if (result->waitHandle != nullptr) ThreadPool::GetWaitHandleOSHandle(result->waitHandle)->Signal();
  Monitor::Exit(result);
}

// Decided by the class's simple name alone; a worker ended this way is not reported as unhandled.
bool IsManagedThreadAbort(const TravikExceptionWrapper& wrapper) {
  return wrapper.exception != nullptr && strcmp(wrapper.exception->klass->name, "ThreadAbortException") == 0;
}

// Runs queued items until the queue is empty, then waits. A worker above the minimum waits with a
// timeout, and ends if it then finds the queue still empty and the pool still above the minimum.
// Running an item earns it a fresh wait. The wait's outcome is not looked at: the next Pop
// decides.
void WorkerLoop(ThreadPoolRecord* pool) {
  bool timedWait = false;
  for (;;) {
    TravikObject* item;
    int32_t workers;
    {
      os::NativeMutexLock lock(pool->queueLock);
      item = pool->queue.Pop();
      workers = static_cast<int32_t>(pool->workers.size());
    }
    if (item != nullptr) {
      RunItem(reinterpret_cast<TravikAsyncResult*>(item));
      timedWait = false;
      continue;
    }
    const bool above = workers > pool->minimumThreads;
    if (above && timedWait) return;
    if (above) timedWait = true;
    pool->idleWorkers.fetch_add(1);
    // A destructor does the decrement because an exception, such as the abort that shutdown
    // queues, can leave the wait. The count would otherwise stay too high, and QueueWorkItem would
    // rely on a worker that is gone.
    struct IdleScope {
      ThreadPoolRecord* pool;
      ~IdleScope() { pool->idleWorkers.fetch_sub(1); }
    } idle{pool};
    if (timedWait)
      pool->work.Wait(static_cast<uint32_t>(ThreadPool::kIdleWorkerTimeoutMs), true);
    else
      pool->work.Wait(true);
  }
}

// Frees the pinned handle to a pool thread's own object when the thread ends.
struct PinnedSelf {
  uint32_t handle;
  ~PinnedSelf() { gc::GCHandle::Free(handle); }
};

// The whole life of a pool thread: attach, register, loop, unregister, detach. The inner block
// matters, as the queue lock is released and the pinned handle freed at its end, before the thread
// is detached.
void WorkerEntry(void* argument) {
  ThreadPoolRecord* pool = static_cast<ThreadPoolRecord*>(argument);
  TravikThread* thread = Thread::Attach(Domain::GetCurrent());
  {
    PinnedSelf pinned{gc::GCHandle::New(thread, true)};
    Thread::SetState(thread, Thread::kBackground);
    thread->threadPoolThread = true;
    int32_t count;
    {
      os::NativeMutexLock lock(pool->queueLock);
      // Moved from starting to workers in one locked step, so that QueueWorkItem counts this
      // thread exactly once at any moment.
      --pool->starting;
      pool->workers.push_back(thread);
      count = static_cast<int32_t>(pool->workers.size());
    }
    // The number is the worker's place when it registered, from #0, and can recur: when #0 of
    // three workers ends, the next one started is #2 again.
    static_cast<os::Thread*>(thread->osThread)->SetName(utils::StringUtils::Printf("%s Thread #%i", pool->name, count - 1).c_str());
    try {
      WorkerLoop(pool);
    } catch (const Thread::NativeThreadAbortException&) {
    } catch (const TravikExceptionWrapper& wrapper) {
      // The called methods' own exceptions never come here (the invocation catches them); anything else
      // is reported as unhandled and ends this worker, not the process.
      if (!IsManagedThreadAbort(wrapper)) Runtime::UnhandledException(wrapper.exception);
    }
    os::NativeMutexLock lock(pool->queueLock);
    for (auto it = pool->workers.begin(); it != pool->workers.end(); ++it)
      if (*it == thread) {
        pool->workers.erase(it);
        break;
      }
  }
  Thread::Detach(thread);
}

// Under the queue lock.
void StartWorker(ThreadPoolRecord* pool) {
  os::Thread* thread = new os::Thread();
  // Counted before the thread runs. The caller holds the queue lock, so the new thread cannot
  // reach its own decrement until this function has finished.
  ++pool->starting;
  if (thread->Run(&WorkerEntry, pool) != 0) {
    --pool->starting;
    delete thread;
  }
}

ThreadPoolRecord* NewPool(const char* name) {
  ThreadPoolRecord* pool = new ThreadPoolRecord();
  const int32_t processors = os::Environment::ProcessorCount() > 0 ? os::Environment::ProcessorCount() : 1;
  pool->name = name;
  // With 8 processors the minimum is 8 and the maximum 8 * 10 + 20 = 100.
  pool->minimumThreads = processors;
  pool->maximumThreads = processors * 10 + 20;
  return pool;
}

// Hands a socket request to the I/O pool at once, completed with an error and nothing transferred.
void CompleteSocketRequestWithError(TravikAsyncResult* request, int32_t error) {
  TravikSocketAsyncResult* socketRequest = SocketRequestOf(request);
  // The request still goes through a worker, so completion, callback and signal follow the usual
  // path in RunItem; the non-zero error makes PerformSocketTransfer skip the transfer.
  socketRequest->transferred = 0;
  socketRequest->error = error;
  ThreadPool::QueueWorkItem(g_AsyncIOPool, request);
}

// Message 1 announces a request and 0 tells the polling thread to end. An interrupted write is
// repeated; any other error gives the message up.
void WakePoller(SocketPoller* poller, uint8_t message) {
  for (;;) {
    const ssize_t written = write(poller->writeDescriptor, &message, 1);
    if (written == 1 || (written < 0 && errno != EINTR)) return;
  }
}

void HandToPoller(TravikAsyncResult* request) {
  SocketPoller* poller = g_Poller;
  // Tested again under the lock, so that two simultaneous first requests do not start two threads.
  // A failed start leaves `thread` null, and the next request tries again.
  if (poller->thread.load() == nullptr) {
    os::NativeMutexLock lock(poller->lock);
    if (poller->thread.load() == nullptr) {
      os::Thread* thread = new os::Thread();
      if (thread->Run(&ThreadPool::SocketPollingThreadEntry, poller) != 0) {
        delete thread;
        CompleteSocketRequestWithError(request, os::SocketErrorFromErrno(EAGAIN));
        return;
      }
      poller->thread.store(thread);
    }
  }
  // Has to come before `failure` is read: the thread stores its failure, or its descriptors,
  // before it sets this event.
  poller->started.Wait(false);
  // The thread could not make its wake-up pipe and polls nothing: the request completes now, with the
  // pipe's error, instead of waiting for ever.
  if (const int32_t failure = poller->failure.load()) {
    CompleteSocketRequestWithError(request, failure);
    return;
  }
  ThreadPool::QueueSocketRequest(poller, request);
}

// One polled socket: its descriptor's entry, the request and the socket it keeps alive.
struct PolledRequest {
  uint32_t requestHandle;  // a GC handle: the poll set lies in native memory
  uint32_t socketHandle;
};

// The two vectors run in parallel, index i describing one socket in both, so they must grow and
// shrink together. Index 0 is the wake-up pipe with a placeholder request, which is why completed
// entries are looked for from 1. Each round takes in the queued requests, polls, and hands the
// ready ones to the I/O pool.
void PollingLoop(SocketPoller* poller) {
  std::vector<pollfd> entries;
  std::vector<PolledRequest> requests;
  entries.push_back(pollfd{poller->readDescriptor, POLLIN, 0});
  requests.push_back(PolledRequest{0, 0});
  poller->started.Set();
  for (;;) {
    while (TravikAsyncResult* request = ThreadPool::DequeueSocketRequest(poller)) {
      const uint32_t handle = SocketHandleOf(SocketRequestOf(request));
      os::Socket* socket = os::SocketHandles::Acquire(handle);
      if (socket == nullptr) {
        // Polled as -1 it would never be reported: it completes now with the unknown-handle error.
        CompleteSocketRequestWithError(request, kUnknownSocketHandleError);
        continue;
      }
      // With every event bit asked for, whatever condition is reported hands the request on, and
      // the later receive or send meets the socket's actual state.
      entries.push_back(pollfd{socket->GetDescriptor(), static_cast<short>(0xFFFF), 0});
      requests.push_back(PolledRequest{gc::GCHandle::New(request, false), handle});
    }
    for (pollfd& entry : entries) entry.revents = 0;
    if (os::Socket::PollInterruptible(entries.data(), entries.size(), -1) < 0) continue;
    if (entries[0].revents != 0) {
      uint8_t message = 1;
      // One byte is read per round. Further bytes keep the pipe readable and only cost extra
      // rounds, since the request queue is emptied each time. A 0 leaves the loop through the
      // exception that SocketPollingThreadEntry catches.
      if (read(poller->readDescriptor, &message, 1) == 1 && message == 0) throw Thread::NativeThreadAbortException();
    }
    for (size_t i = 1; i < entries.size();) {
      if (entries[i].revents == 0) {
        ++i;
        continue;
      }
      TravikAsyncResult* request = reinterpret_cast<TravikAsyncResult*>(gc::GCHandle::GetTarget(requests[i].requestHandle));
      // Queued before its handle is freed, so the request is held by the handle or by the queue
      // throughout.
      ThreadPool::QueueWorkItem(g_AsyncIOPool, request);
      gc::GCHandle::Free(requests[i].requestHandle);
      os::SocketHandles::Release(requests[i].socketHandle);
      // i is not advanced, because the erase moves the next entry into its place: after index 1 is
      // removed, the former index 2 is examined as 1.
      entries.erase(entries.begin() + static_cast<ptrdiff_t>(i));
      requests.erase(requests.begin() + static_cast<ptrdiff_t>(i));
    }
  }
}

}  // namespace

void ThreadPool::Initialize() {
  if (g_WorkerPool != nullptr) return;
  g_Poller = new SocketPoller();
  g_WorkerPool = NewPool("Worker Pool");
  g_AsyncIOPool = NewPool("Async I/O Pool");
}

void ThreadPool::Shutdown() {
  SocketPoller* poller = g_Poller;
  if (poller == nullptr) return;
  os::Thread* thread = poller->thread.load();
  if (thread == nullptr) return;
  // The write descriptor is set only by the time of this event, and a thread that failed has no
  // pipe to write to. Only the polling thread is ended here, not the workers.
  poller->started.Wait(false);
  if (poller->failure.load() == 0) WakePoller(poller, 0);
  thread->Join();
}

ThreadPoolRecord* ThreadPool::WorkerPool() { return g_WorkerPool; }
ThreadPoolRecord* ThreadPool::AsyncIOPool() { return g_AsyncIOPool; }
SocketPoller* ThreadPool::Poller() { return g_Poller; }

// The argument pointers are copied into a managed array, so the caller's own array is needed only
// until this returns. A by-ref argument arrives as its value, boxed for a value type, not as an
// address.
TravikAsyncResult* ThreadPool::BeginInvoke(TravikDelegate* delegate, TravikObject** arguments, TravikObject* callback,
                                           TravikObject* state) {
  if (g_CoreClasses.asyncCallClass == nullptr || g_CoreClasses.asyncResultClass == nullptr ||
      g_CoreClasses.manualResetEventClass == nullptr)
    Exception::RaiseNotSupportedException(
        "Asynchronous delegate calls need System.MonoAsyncCall, System.Runtime.Remoting.Messaging.AsyncResult and "
        "System.Threading.ManualResetEvent in the core library.");
  TravikAsyncCall* call = reinterpret_cast<TravikAsyncCall*>(Object::New(g_CoreClasses.asyncCallClass));
  call->callback = callback;
  call->state = state;

  const int32_t count = delegate->method->parameterCount;
  TravikArray* argumentArray = Array::New(g_CoreClasses.objectClass, count);
  for (int32_t i = 0; i < count; ++i) ObjectElements(argumentArray)[i] = arguments[i];

  TravikAsyncResult* result = reinterpret_cast<TravikAsyncResult*>(Object::New(g_CoreClasses.asyncResultClass));
  result->asyncDelegate = delegate;
  result->argumentHandle = static_cast<intptr_t>(gc::GCHandle::New(argumentArray, true));
  result->call = call;
  result->state = state;

  TravikClass* klass = delegate->klass;
  if (g_AsyncReadHandler.Matches(klass)) {
    Exception::RaiseNotSupportedException(
        "libtravik/vm/ThreadPool(995) : Unsupported internal call for Travik:AsyncReadHandler - "
        "\"Async Process operations are not supported by Travik\"");
  }
  if (g_SocketAsyncCall.Matches(klass)) {
    TravikSocketAsyncResult* request = reinterpret_cast<TravikSocketAsyncResult*>(state);
    // Linked before queuing, as another thread may run the call before the queuing function
    // returns.
    request->asyncResult = result;
    // The unsigned comparison sends negative operations to the I/O pool as well: -1 becomes
    // 4294967295. Operations that fail this test, 2 and 4 among them, wait in the poller first.
    if ((request->operation == 1 && request->blocking != 0) || static_cast<uint32_t>(request->operation) >= 10)
      QueueWorkItem(g_AsyncIOPool, result);
    else
      HandToPoller(result);
  } else if (g_FileStreamWrite.Matches(klass) || g_FileStreamRead.Matches(klass)) {
    QueueWorkItem(g_AsyncIOPool, result);
  } else {
    QueueWorkItem(g_WorkerPool, result);
  }
  return result;
}

void ThreadPool::QueueWorkItem(ThreadPoolRecord* pool, TravikAsyncResult* item) {
  os::NativeMutexLock lock(pool->queueLock);
  pool->queue.Push(item);
  const int64_t queued = pool->queue.length;
  const int32_t idle = pool->idleWorkers.load();
  // The new item is included in `queued`. With 2 idle workers, the first two items each post a
  // wake-up; a third one queued before either is taken gives 3 > 2 and leads to a new worker.
  if (queued <= idle) {
    pool->work.Post(1);
    return;
  }
  TravikThread* caller = Thread::Current();
  const bool poolThread = caller != nullptr && caller->threadPoolThread;
  const int32_t live = static_cast<int32_t>(pool->workers.size()) + pool->starting;
  // A pool thread, the polling thread included, may take the pool past its maximum. Workers that
  // all wait for calls they queued themselves would otherwise leave nobody to run those calls.
  if (live < pool->maximumThreads || poolThread) {
    StartWorker(pool);
    return;
  }
  pool->work.Post(1);
}

// `destinations` holds one address for each by-ref parameter, in order, not one for each
// parameter. When the call raised an exception, it is raised here and nothing is written to them.
TravikObject* ThreadPool::EndInvoke(TravikAsyncResult* result, void** destinations) {
  os::Handle* wait = nullptr;
  Monitor::Enter(result);
  if (result->endInvokeCalled != 0) {
    Monitor::Exit(result);
    Exception::RaiseInvalidOperationException(
        "Cannot call EndInvoke() repeatedly or concurrently on the same AsyncResult!");
  }
  // Set under the monitor, so that of two concurrent callers only one gets past the test.
  result->endInvokeCalled = 1;
  if (__atomic_load_n(&result->completed, __ATOMIC_SEQ_CST) == 0) {
    try {
      if (result->waitHandle == nullptr) result->waitHandle = NewManualResetEvent(false);
    } catch (...) {
      // Without this the worker would block for ever at its own Monitor::Enter when the event
      // cannot be created.
      Monitor::Exit(result);
      throw;
    }
    wait = GetWaitHandleOSHandle(result->waitHandle);
  }
  Monitor::Exit(result);
  // Waited for outside the monitor, which the worker must enter before it can signal.
  if (wait != nullptr) wait->Wait();

  TravikAsyncCall* call = result->call;
  if (TravikObject* raised = __atomic_load_n(&call->exception, __ATOMIC_SEQ_CST))
    Exception::Raise(reinterpret_cast<TravikException*>(raised));
  if (call->outArguments != nullptr) {
    const MethodInfo* method = reinterpret_cast<TravikDelegate*>(result->asyncDelegate)->method;
    int32_t i = 0;
    for (int32_t j = 0; j < method->parameterCount; ++j) {
      if (!IsByRef(method->parameters[j])) continue;
      TravikClass* klass = Class::FromType(method->parameters[j].parameterType);
      TravikObject* element = ObjectElements(call->outArguments)[i];
      if (Class::IsValueType(klass)) {
        if (element != nullptr)
          memcpy(destinations[i], Object::Unbox(element), static_cast<size_t>(Class::GetValueSize(klass)));
      } else {
        *static_cast<TravikObject**>(destinations[i]) = element;
      }
      ++i;
    }
  }
  return call->result;
}

TravikObject* ThreadPool::NewManualResetEvent(bool initialState) {
  static const MethodInfo* constructor = nullptr;
  TravikClass* klass = g_CoreClasses.manualResetEventClass;
  // Threads racing here look up the same method and store the same pointer, so no lock is needed.
  if (__atomic_load_n(&constructor, __ATOMIC_ACQUIRE) == nullptr)
    __atomic_store_n(&constructor, Class::GetMethodFromName(klass, ".ctor", 1), __ATOMIC_RELEASE);
  TravikObject* event = Object::New(klass);
  void* arguments[1] = {&initialState};
  const MethodInfo* ctor = __atomic_load_n(&constructor, __ATOMIC_ACQUIRE);
  Runtime::RaiseIfNoAotCode(ctor);
  ctor->invoker(ctor->methodPointer, ctor, event, arguments, nullptr);
  return event;
}

// Takes the native handle from the object's os_handle field or, where the class has no such field,
// from the start of the data of the object in safe_wait_handle. The result is null when neither
// field exists or the safe handle is null.
os::Handle* ThreadPool::GetWaitHandleOSHandle(TravikObject* waitHandle) {
  static std::atomic<bool> looked{false};
  static std::atomic<FieldInfo*> osHandle{nullptr};
  static std::atomic<FieldInfo*> safeWaitHandle{nullptr};
  if (!looked.load(std::memory_order_acquire)) {
    TravikClass* klass = g_CoreClasses.manualResetEventClass;
    osHandle.store(Class::GetFieldFromName(klass, "os_handle"));
    safeWaitHandle.store(Class::GetFieldFromName(klass, "safe_wait_handle"));
    // Stored last, with release order, so that a thread seeing true also sees both field pointers.
    looked.store(true, std::memory_order_release);
  }
  const char* base = reinterpret_cast<const char*>(waitHandle);
  void* value = nullptr;
  if (FieldInfo* field = osHandle.load()) {
    memcpy(&value, base + field->offset, sizeof(value));
  } else if (FieldInfo* field = safeWaitHandle.load()) {
    TravikObject* safeHandle = nullptr;
    memcpy(&safeHandle, base + field->offset, sizeof(safeHandle));
    if (safeHandle != nullptr) memcpy(&value, Object::Unbox(safeHandle), sizeof(value));
  }
  return static_cast<os::Handle*>(value);
}

void ThreadPool::QueueSocketRequest(SocketPoller* poller, TravikAsyncResult* request) {
  {
    os::NativeMutexLock lock(poller->lock);
    poller->requests.Push(request);
  }
  // Sent after the request is in the queue; the other way round, the poller could find the queue
  // empty and go back to sleep with the request left in it.
  WakePoller(poller, 1);
}

TravikAsyncResult* ThreadPool::DequeueSocketRequest(SocketPoller* poller) {
  os::NativeMutexLock lock(poller->lock);
  return reinterpret_cast<TravikAsyncResult*>(poller->requests.Pop());
}

// `started` is set on both paths, below when the pipe fails and in PollingLoop otherwise;
// HandToPoller and Shutdown would wait for ever without it.
void ThreadPool::SocketPollingThreadEntry(void* argument) {
  SocketPoller* poller = static_cast<SocketPoller*>(argument);
  TravikThread* thread = Thread::Attach(Domain::GetCurrent());
  {
    PinnedSelf pinned{gc::GCHandle::New(thread, true)};
    Thread::SetState(thread, Thread::kBackground);
    static_cast<os::Thread*>(thread->osThread)->SetName("Socket I/O Polling Thread");
    thread->threadPoolThread = true;
    int descriptors[2] = {-1, -1};
    if (pipe(descriptors) != 0) {
      // Nobody could catch an exception raised on this thread: the failure is kept instead, and every
      // caller, those waiting for the start and all later ones, completes its request with it.
      poller->failure.store(os::SocketErrorFromErrno(errno));
      poller->started.Set();
    } else {
      poller->readDescriptor = descriptors[0];
      poller->writeDescriptor = descriptors[1];
      try {
        PollingLoop(poller);
      } catch (const Thread::NativeThreadAbortException&) {
      }
      close(descriptors[0]);
      close(descriptors[1]);
    }
  }
  Thread::Detach(thread);
}

// Registered workers only: threads still starting are not included.
int32_t ThreadPool::GetWorkerCount(ThreadPoolRecord* pool) {
  os::NativeMutexLock lock(pool->queueLock);
  return static_cast<int32_t>(pool->workers.size());
}

int32_t ThreadPool::GetIdleWorkerCount(ThreadPoolRecord* pool) { return pool->idleWorkers.load(); }

// True as soon as the thread has been launched, before its pipe is known to work; a failure stored
// later turns it false.
bool ThreadPool::IsSocketPollingThreadRunning() {
  return g_Poller != nullptr && g_Poller->thread.load() != nullptr && g_Poller->failure.load() == 0;
}

}  // namespace vm
}  // namespace travik
