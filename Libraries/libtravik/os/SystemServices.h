#pragma once
#include <cstddef>
#include <cstdint>

namespace travik {
namespace os {

// The random-byte provider over "/dev/urandom".
class RandomSource {
 public:
  // True even when the device cannot be opened: the provider is then null.
  static bool Open();
  static void* Provider();
  static void Release(void* provider);
  static bool Fill(void* provider, size_t count, unsigned char* buffer);
};

class NativeStack {
 public:
  typedef bool (*FrameCallback)(void* address, void* context);
  // Order 0 walks from the outermost frame inwards, any other order from the innermost outwards; a
  // callback that answers false ends the walk.
  static void Walk(FrameCallback callback, void* context, int order);

  // The same walk with the start of the function that holds each return address, as the unwinding
  // tables record it (null when they do not know the frame). A function start says exactly whose code a
  // return address lies in, where nearness to known starts only guesses.
  typedef bool (*FunctionFrameCallback)(void* address, void* functionStart, void* context);
  static void WalkWithFunctionStarts(FunctionFrameCallback callback, void* context, int order);
};

// Not available on this platform.
class COM {
 public:
  static constexpr int32_t kNotImplemented = static_cast<int32_t>(0x80004001);
  static int32_t CreateFreeThreadedMarshaler(void* outer, void** marshaler);
};

class ComString {
 public:
  static int32_t Free(void* text);
};

}  // namespace os
}  // namespace travik
