#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace vm {

struct TravikDomain;

// Attached threads: every native thread that runs managed code has a managed System.Threading.Thread
// object, a frame list for stack traces, its thread-static blocks and a place in the list of attached
// threads. Lock order: a thread's own lock may be taken holding nothing; the threads mutex is never held
// while taking a thread's lock.
class Thread {
 public:
  enum StateBits : int32_t {
    kStopRequested = 0x01,
    kBackground = 0x04,
    kStopped = 0x10,
    kWaitSleepJoin = 0x20,
    kAbortRequested = 0x80,
    kAborted = 0x100,
  };
  // Slots of each thread's thread-static table; one more block is refused.
  static const int32_t kMaxThreadStaticBlocks = 2048;
  // How long shutdown keeps asking a background thread to stop before it leaves it running.
  static const uint32_t kBackgroundStopLimitMs = 1000;

  // Thrown on a background thread by the call shutdown queues on it; nothing managed catches it.
  struct NativeThreadAbortException {};

  static void InitializeThreading();
  static void UninitializeThreading();

  // The calling thread's object; attaches it first when it is not attached.
  static TravikThread* Attach(TravikDomain* domain);
  static TravikThread* Current();
  static void CreateSynchronizationLock(TravikThread* thread);
  static void Setup(TravikThread* thread, TravikDomain* domain);
  static void Uninitialize(TravikThread* thread);
  static void Detach(TravikThread* thread);
  static void OnNativeThreadExit(void* thread);

  static int32_t GetState(TravikThread* thread);
  static void SetState(TravikThread* thread, int32_t bits);
  static void ClearState(TravikThread* thread, int32_t bits);

  static void RequestAbort(TravikThread* thread);
  static void CheckAbort();
  static void ResetAbort(TravikThread* thread);
  static void RequestInterruption(TravikThread* thread);
  static void CheckInterruption();

  // The new block's slot index; System.ExecutionEngineException past kMaxThreadStaticBlocks.
  static int32_t RegisterThreadStaticBlock(int32_t size);
  static void* GetThreadStaticData(int32_t index);
  // Frees every attached thread's blocks and forgets the registrations, so that the next metadata start
  // numbers its classes' blocks from slot 0 again. Only for the metadata cache's shutdown: the class
  // records that held the slot indices are gone with it.
  static void ReleaseThreadStaticBlocks();

  // The attached threads, in attach order (a copy).
  static int32_t GetAttachedCount();
  static TravikThread* GetAttached(int32_t index);

  // Stops background threads and waits for foreground ones; the finalizer thread and the caller stay in
  // the list.
  static void StopOtherThreadsAtShutdown();
};

}  // namespace vm
}  // namespace travik
