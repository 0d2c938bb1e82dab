// GC handles, native memory, wait handles, the random-number provider and the unsupported entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "ClassLibraryTestSupport.h"
#include "icalls/mscorlib/System.Runtime.InteropServices/GCHandle.h"
#include "icalls/mscorlib/System.Threading/WaitHandles.h"
#include "mscorlib.h"
#include "vm/Array.h"
#include "vm/String.h"

namespace {

using classlib_test::ClassLibraryTest;
using classlib_test::Raised;
using travik::icalls::mscorlib::System::Runtime::InteropServices::GCHandle;

class InteropTest : public ClassLibraryTest {};

TEST_F(InteropTest, PinningAcceptsBlittableDataAndGivesItsAddress) {
  TravikString* text = travik::vm::String::New("pin");
  // Type 3 asks for a pinned handle. The address it gives is that of the first character, not of
  // the string object, and for an array that of element 0, so native code can use it directly.
  const int32_t pinned = GCHandle::GetTargetHandle(reinterpret_cast<TravikObject*>(text), 0, 3);
  EXPECT_EQ(reinterpret_cast<intptr_t>(TravikStringChars(text)), GCHandle::GetAddrOfPinnedObject(pinned));
  EXPECT_EQ(reinterpret_cast<TravikObject*>(text), GCHandle::GetTarget(pinned));
  GCHandle::FreeHandle(pinned);

  TravikArray* bytes = travik::vm::Array::New(Get("System", "Byte"), 4);
  const int32_t pinnedBytes = GCHandle::GetTargetHandle(bytes, 0, 3);
  EXPECT_EQ(reinterpret_cast<intptr_t>(TravikArrayElements(bytes)), GCHandle::GetAddrOfPinnedObject(pinnedBytes));
  GCHandle::FreeHandle(pinnedBytes);

  // Type 2 is a normal handle, which does not pin its target. Asking for its address gives -2
  // instead of a pointer, even though the same array could be pinned a moment earlier.
  const int32_t normal = GCHandle::GetTargetHandle(bytes, 0, 2);
  EXPECT_EQ(-2, GCHandle::GetAddrOfPinnedObject(normal));
  GCHandle::FreeHandle(normal);

  // No element is stored, so the refusal comes from the element type: an array of references
  // cannot be pinned whatever it holds.
  TravikArray* objects = travik::vm::Array::New(Get("System", "Object"), 1);
  EXPECT_EQ("System.ArgumentException: Object contains non-primitive or non-blittable data.",
            Raised([&] { GCHandle::GetTargetHandle(objects, 0, 3); }));
}

TEST_F(InteropTest, NativeMemoryReadsAndWritesUnalignedValues) {
  const intptr_t block = System_Runtime_InteropServices_Marshal_AllocHGlobal(nullptr, 16, nullptr);
  ASSERT_NE(0, block);
  // The offsets are odd on purpose, so that neither the 32-bit nor the 16-bit value is aligned.
  // They occupy bytes 1 to 4 and 7 to 8, which keeps them apart from the text at 9 and 10.
  System_Runtime_InteropServices_Marshal_WriteInt32(nullptr, block, 1, -5, nullptr);
  EXPECT_EQ(-5, System_Runtime_InteropServices_Marshal_ReadInt32(nullptr, block, 1, nullptr));
  System_Runtime_InteropServices_Marshal_WriteInt16(nullptr, block, 7, -2, nullptr);
  EXPECT_EQ(-2, System_Runtime_InteropServices_Marshal_ReadInt16(nullptr, block, 7, nullptr));
  System_Runtime_InteropServices_Marshal_WriteByte(nullptr, block, 9, 'h', nullptr);
  // The zero byte ends the text, since PtrToStringAnsi is given no length and reads up to the
  // terminator.
  System_Runtime_InteropServices_Marshal_WriteByte(nullptr, block, 10, 0, nullptr);
  EXPECT_EQ("h", classlib_test::Utf8(System_Runtime_InteropServices_Marshal_PtrToStringAnsi(nullptr, block + 9, nullptr)));
  EXPECT_EQ(nullptr, System_Runtime_InteropServices_Marshal_PtrToStringAnsi(nullptr, 0, nullptr));

  TravikArray* ints = travik::vm::Array::New(Get("System", "Int32"), 4);
  // On a little-endian machine the low half comes first, so the block then reads as the two
  // integers 6 and 7. This overwrites the earlier values in bytes 0 to 7, which have already been
  // checked.
  System_Runtime_InteropServices_Marshal_WriteInt64(nullptr, block, 0, 0x0000000700000006, nullptr);
  // The first 2 is the start index in the array and the second is the number of elements, not
  // bytes. Eight bytes are copied, into elements 2 and 3, which ends exactly at the end of the
  // array.
  System_Runtime_InteropServices_Marshal_copy_from_unmanaged(nullptr, block, 2, reinterpret_cast<System_Array_o*>(ints), 2, nullptr);
  EXPECT_EQ(6, static_cast<int32_t*>(TravikArrayElements(ints))[2]);
  EXPECT_EQ(7, static_cast<int32_t*>(TravikArrayElements(ints))[3]);
  System_Runtime_InteropServices_Marshal_FreeHGlobal(nullptr, block, nullptr);
}

TEST_F(InteropTest, UnsupportedEntryPointsNameTheirSourceLineAndReason) {
  struct Case {
    // A plain function pointer accepts lambdas that capture nothing, which is why the mutex case
    // declares its output variable inside its own body.
    void (*call)();
    const char* message;
  };
  // The messages include the path and line number of the code that raises them. Moving that code
  // within its file changes the text, and the number here must follow.
  const Case cases[] = {
      {[] { System_Runtime_Remoting_RemotingServices_GetVirtualMethod(nullptr, nullptr, nullptr, nullptr); },
       "libtravik/icalls/mscorlib/System.Runtime.Remoting/RemotingServices(21) : Unsupported internal call for "
       "Travik:RemotingServices::GetVirtualMethod - System.Runtime.Remoting is not supported."},
      {[] { System_Runtime_Remoting_Proxies_RealProxy_InternalGetProxyType(nullptr, nullptr, nullptr); },
       "libtravik/icalls/mscorlib/System.Runtime.Remoting.Proxies/RealProxy(29) : Unsupported internal call for "
       "Travik:RealProxy::InternalGetProxyType - System.Runtime.Remoting is not supported."},
      {[] { System_AppDomain_InternalGetProcessGuid(nullptr, nullptr, nullptr); },
       "libtravik/icalls/mscorlib/System/AppDomain(107) : Unsupported internal call for "
       "Travik:AppDomain::InternalGetProcessGuid - \"This icall is only used in "
       "System.Runtime.Remoting.RemotingConfiguraiton.ProcessId.\""},
      {[] { System_AppDomain_LoadAssemblyRaw(nullptr, nullptr, nullptr, nullptr, false, nullptr); },
       "libtravik/icalls/mscorlib/System/AppDomain(178) : Unsupported internal call for "
       "Travik:AppDomain::LoadAssemblyRaw - \"This icall is not supported by travik.\""},
      {[] {
         bool created;
         System_Threading_Mutex_CreateMutex_internal(nullptr, false, travik::vm::String::New("m"), &created, nullptr);
       },
       "libtravik/icalls/mscorlib/System.Threading/Mutex(26) : Unsupported internal call for "
       "Travik:Mutex::CreateMutex_internal - \"Named mutexes are not supported\""},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string("System.NotSupportedException: ") + c.message, Raised(c.call));
  // Unlike the calls above, this one returns an answer instead of raising: nothing is a
  // transparent proxy, not even null.
  EXPECT_FALSE(System_Runtime_Remoting_RemotingServices_IsTransparentProxy(nullptr, nullptr, nullptr));
}

TEST_F(InteropTest, TheRandomProviderFillsEveryByteRequested) {
  auto* provider = reinterpret_cast<System_Security_Cryptography_RNGCryptoServiceProvider_o*>(
      travik::vm::Object::New(Get("System.Security.Cryptography", "RNGCryptoServiceProvider")));
  System_Security_Cryptography_RNGCryptoServiceProvider_ctor(provider, nullptr);
  TravikArray* a = travik::vm::Array::New(Get("System", "Byte"), 64);
  TravikArray* b = travik::vm::Array::New(Get("System", "Byte"), 64);
  System_Security_Cryptography_RNGCryptoServiceProvider_GetBytes(provider, a, nullptr);
  System_Security_Cryptography_RNGCryptoServiceProvider_GetBytes(provider, b, nullptr);
  // Two draws of 512 bits agree only if the device were not read at all.
  EXPECT_NE(0, memcmp(TravikArrayElements(a), TravikArrayElements(b), 64));
  // The check above would pass if just one of the two arrays had been written. This one requires
  // that the first was. The length is explicit so that the zero bytes count.
  EXPECT_NE(std::string(64, '\0'), std::string(static_cast<char*>(TravikArrayElements(a)), 64));
}

TEST_F(InteropTest, ARuntimeWithoutSecurityOrKeyStoresSaysSo) {
  // The text is compared as a literal, so the build stamp in it is a fixed part of the name and
  // does not follow the time at which the tests are built.
  EXPECT_EQ("Orvex Travik (Jul  6 2016 17:39:33)", classlib_test::Utf8(Mono_Runtime_GetDisplayName(nullptr, nullptr)));
  EXPECT_FALSE(System_Security_SecurityManager_get_SecurityEnabled(nullptr, nullptr));
  EXPECT_EQ(0, System_Security_Principal_WindowsIdentity_GetCurrentToken(nullptr, nullptr));
  TravikString* path = travik::vm::String::New("/keys");
  // Both calls report false rather than raise, so a caller can ask about key protection and
  // continue without it.
  EXPECT_FALSE(Mono_Security_Cryptography_KeyPairPersistence_CanSecure(nullptr, path, nullptr));
  EXPECT_FALSE(Mono_Security_Cryptography_KeyPairPersistence_ProtectUser(nullptr, path, nullptr));
}

class WaitHandleTest : public ClassLibraryTest {};

TEST_F(WaitHandleTest, EventsAndMutexesWaitAsTheirStateSays) {
  namespace threading = travik::icalls::mscorlib::System::Threading;
  bool created = false;
  // The first argument asks for manual reset and the second leaves the event unset, which is why
  // the poll below fails.
  void* manual = threading::NativeEventCalls::CreateEvent_internal(true, false, nullptr, &created);
  EXPECT_TRUE(created);
  EXPECT_FALSE(threading::WaitHandle::WaitOne_internal(nullptr, manual, 0, false));
  EXPECT_TRUE(threading::NativeEventCalls::SetEvent_internal(manual));
  // A timeout of -1 waits without limit, so this call has to follow SetEvent; on an unset event
  // the test would hang. The other waits use 0, which polls, or a short limit.
  EXPECT_TRUE(threading::WaitHandle::WaitOne_internal(nullptr, manual, -1, false));
  EXPECT_TRUE(threading::WaitHandle::WaitOne_internal(nullptr, manual, 0, false));  // manual: stays set
  EXPECT_TRUE(threading::NativeEventCalls::ResetEvent_internal(manual));
  EXPECT_FALSE(threading::WaitHandle::WaitOne_internal(nullptr, manual, 10, false));
  threading::NativeEventCalls::CloseEvent_internal(manual);
  // Closing a null handle must be accepted without effect.
  threading::NativeEventCalls::CloseEvent_internal(nullptr);

  // Ownership is not checked: another thread's release frees a mutex this thread holds.
  void* mutex = threading::Mutex::CreateMutex_internal(true, nullptr, &created);
  std::thread other([&] { EXPECT_TRUE(threading::Mutex::ReleaseMutex_internal(mutex)); });
  // Joining first ensures that the release has happened before this thread tries to take the mutex
  // again.
  other.join();
  // Free again: this thread takes it back at once (a thread the runtime did not start keeps no OS record).
  EXPECT_TRUE(threading::WaitHandle::WaitOne_internal(nullptr, mutex, 1000, false));
  // Mutexes are closed through the same call as events, so one close function serves both kinds of
  // handle.
  threading::NativeEventCalls::CloseEvent_internal(mutex);

  // Each call uses up an identifier, and consecutive calls give consecutive numbers. The
  // comparison holds as long as no other thread asks for one in between, and the thread started
  // above has already been joined.
  const int32_t first = threading::Thread::GetNewManagedId_internal();
  EXPECT_EQ(first + 1, threading::Thread::GetNewManagedId_internal());
  EXPECT_EQ(1, threading::Thread::GetDomainID());
}

}  // namespace
