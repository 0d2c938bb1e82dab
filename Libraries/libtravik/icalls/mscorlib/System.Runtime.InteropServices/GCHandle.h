#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Runtime {
namespace InteropServices {

// Handle types as the class library numbers them: 0 weak, 1 weak tracking resurrection, 2 normal, 3 pinned.
class GCHandle {
 public:
  static bool CheckCurrentDomain(int32_t handle);
  static void FreeHandle(int32_t handle);
  static TravikObject* GetTarget(int32_t handle);
  // Pinning refuses objects with references or non-blittable data.
  static int32_t GetTargetHandle(TravikObject* obj, int32_t handle, int32_t type);
  // -2 for a handle that does not pin; 0 for a pinned null.
  static intptr_t GetAddrOfPinnedObject(int32_t handle);
};

// Native memory and unaligned reads and writes; the managed caller checks the arguments.
class Marshal {
 public:
  static void* AllocHGlobal(intptr_t size);
  static void FreeHGlobal(void* pointer);
  static void copy_from_unmanaged(const void* source, int32_t startIndex, TravikArray* destination, int32_t length);
  static void copy_to_unmanaged(TravikArray* source, int32_t startIndex, void* destination, int32_t length);
  static TravikString* PtrToStringAnsi(const char* pointer);
  static uint8_t ReadByte(const void* pointer, int32_t offset);
  static int16_t ReadInt16(const void* pointer, int32_t offset);
  static int32_t ReadInt32(const void* pointer, int32_t offset);
  static void WriteByte(void* pointer, int32_t offset, uint8_t value);
  static void WriteInt16(void* pointer, int32_t offset, int16_t value);
  static void WriteInt32(void* pointer, int32_t offset, int32_t value);
  static void WriteInt64(void* pointer, int32_t offset, int64_t value);
};

}  // namespace InteropServices
}  // namespace Runtime
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
