#pragma once
// The command stream of the threaded device: command IDs with how each side synchronises, and the
// encoding of a command's fields. A command is its 32-bit ID followed by its fields in the order of the
// operation's parameters; writer and reader make the same reservations, so both skip the same bytes
// where a field would straddle the end of the ring.
//
// Field placement: 4-byte values (integers, floats, enumerations, a bool as 32 bits, a byte in a
// 4-byte slot) at the next multiple of 4; 8-byte values and pointers at the next multiple of 8; records
// copied whole at their own alignment (at least 4) and padded to 4. Proxies (client-side stand-ins of
// device objects) travel as pointers and are replaced by the real object the worker stored in them.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Runtime/Foundation/Concurrency/ThreadedStreamBuffer.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GPUSkinPoseBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace gfx_threaded {

// Client side: P publishes after the command, W waits for the worker, T only with threading on, N makes
// a display list holding it non-reusable. Worker side: R publishes its reads, D signals completion.
enum GfxCommandClientFlags : uint32_t { kP = 1, kW = 2, kT = 4, kN = 8 };
enum GfxCommandWorkerFlags : uint32_t { kR = 1, kD = 2 };

enum GfxCommand : uint32_t {
  kGfxCommandBase = 10000,
#define ORVEX_GFX_COMMAND(id, name, client, worker) kGfxCommand##name = id,
#include "Runtime/GfxDevice/Threaded/GfxCommandList.inc"
#undef ORVEX_GFX_COMMAND
  kGfxCommandLast = 10163,
};

struct GfxCommandInfo {
  uint32_t id;
  std::string_view name;
  uint32_t client;
  uint32_t worker;
};

inline constexpr GfxCommandInfo kGfxCommands[] = {
#define ORVEX_GFX_COMMAND(id, name, client, worker) {id, #name, client, worker},
#include "Runtime/GfxDevice/Threaded/GfxCommandList.inc"
#undef ORVEX_GFX_COMMAND
};

// The command an operation of that name is written as; 0 for none.
constexpr uint32_t GfxCommandOf(std::string_view operation) {
  for (const GfxCommandInfo& info : kGfxCommands)
    if (info.name == operation) return info.id;
  return 0;
}
// Read by value in the loop: under the undefined-behaviour sanitizer g++ cannot fold a comparison of
// the found pointer with null in a constant expression.
constexpr uint32_t ClientFlagsOf(uint32_t id) {
  for (const GfxCommandInfo& info : kGfxCommands)
    if (info.id == id) return info.client;
  return 0;
}
constexpr uint32_t WorkerFlagsOf(uint32_t id) {
  for (const GfxCommandInfo& info : kGfxCommands)
    if (info.id == id) return info.worker;
  return 0;
}

// Bulk data larger than this share of the stream passes in pieces while the reader takes it.
inline constexpr uint32_t kStreamingPieceSize = 4096;

// The client-side stand-ins of device objects. Each is handed to callers at once; the worker stores
// the real object in it when it executes the command that creates it, before any later command reads it.
struct ClientBlendState : DeviceBlendState {
  DeviceBlendState* real = nullptr;
};
struct ClientDepthState : DeviceDepthState {
  DeviceDepthState* real = nullptr;
};
struct ClientStencilState : DeviceStencilState {
  DeviceStencilState* real = nullptr;
};
struct ClientRasterState : DeviceRasterState {
  DeviceRasterState* real = nullptr;
};
class ThreadedBuffer : public GfxBuffer {
 public:
  explicit ThreadedBuffer(GfxBufferKind kind) : GfxBuffer(kind) {}
  GfxBuffer* real = nullptr;
  uint8_t* staging = nullptr;
  uint64_t stagingOffset = 0;
  uint64_t stagingSize = 0;
};
struct ThreadedVertexDeclaration : VertexDeclaration {
  VertexDeclaration* real = nullptr;
  bool created = false;
};
// Its own bone capacity stays 0: only the real buffer knows what it was sized for.
struct ThreadedGPUSkinPoseBuffer : GPUSkinPoseBuffer {
  GPUSkinPoseBuffer* real = nullptr;
};
// The client's render-surface record: the base fields, then the real surface and the content state
// (0 nothing to keep, 1 cleared, 2 drawn into, 3 to be stored).
struct ClientRenderSurface : RenderSurfaceBase {
  RenderSurfaceBase* real;
  int32_t contentState;
};

// How one parameter type travels. Stored is what the reader keeps until the call; Use hands it to the
// operation; ToReal is the value the real device gets when the client calls it directly.
template <class T, class Enable = void>
struct FieldCodec;

template <class T, class = void>
struct IsCompleteType : std::false_type {};
template <class T>
struct IsCompleteType<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};

// 1 a 4-byte value, 2 an 8-byte value, 3 a pointer, 4 a record copied whole, 5 an object by address.
template <class T>
constexpr int CodecKindOf() {
  if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
    return sizeof(T) <= 4 ? 1 : 2;
  } else if constexpr (std::is_pointer_v<T>) {
    return 3;
  } else if constexpr (std::is_class_v<T>) {
    if constexpr (IsCompleteType<T>::value) {
      return std::is_trivially_copyable_v<T> ? 4 : 5;
    } else {
      return 5;
    }
  } else {
    return 0;
  }
}

template <class T>
struct FieldCodec<T, std::enable_if_t<CodecKindOf<T>() == 1>> {
  static constexpr bool kByAddress = false;
  using Stored = T;
  static void Write(ThreadedStreamBuffer& stream, const T& value) {
    uint32_t slot = 0;
    if constexpr (std::is_same_v<T, bool>) {
      slot = value ? 1u : 0u;
    } else {
      std::memcpy(&slot, &value, sizeof(T));
    }
    stream.WriteValueType(slot);
  }
  static T Read(ThreadedStreamBuffer& stream) {
    const uint32_t slot = stream.ReadValueType<uint32_t>();
    if constexpr (std::is_same_v<T, bool>) {
      return slot != 0;
    } else {
      T value;
      std::memcpy(&value, &slot, sizeof(T));
      return value;
    }
  }
  static T& Use(T& value) { return value; }
  static const T& ToReal(const T& value) { return value; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<CodecKindOf<T>() == 2>> {
  static constexpr bool kByAddress = false;
  using Stored = T;
  static void Write(ThreadedStreamBuffer& stream, const T& value) {
    std::memcpy(stream.GetWriteDataPointer(8, 8), &value, 8);
  }
  static T Read(ThreadedStreamBuffer& stream) {
    T value;
    std::memcpy(&value, stream.GetReadDataPointer(8, 8), 8);
    return value;
  }
  static T& Use(T& value) { return value; }
  static const T& ToReal(const T& value) { return value; }
};

// Plain pointers (caller memory, programs, callbacks) pass through unchanged.
template <class T>
struct PointerCodec {
  static constexpr bool kByAddress = false;
  using Stored = T;
  static void Write(ThreadedStreamBuffer& stream, T value) {
    const uint64_t bits = reinterpret_cast<uint64_t>(value);
    std::memcpy(stream.GetWriteDataPointer(8, 8), &bits, 8);
  }
  static uint64_t ReadBits(ThreadedStreamBuffer& stream) {
    uint64_t bits;
    std::memcpy(&bits, stream.GetReadDataPointer(8, 8), 8);
    return bits;
  }
  static T Read(ThreadedStreamBuffer& stream) { return reinterpret_cast<T>(ReadBits(stream)); }
  static T& Use(T& value) { return value; }
  static T ToReal(T value) { return value; }
};
template <class T>
struct FieldCodec<T, std::enable_if_t<CodecKindOf<T>() == 3>> : PointerCodec<T> {};

// A proxy pointer: the worker passes the real object stored in the proxy (null stays null).
template <class Pointer, class Proxy>
struct ProxyCodec : PointerCodec<Pointer> {
  static Pointer RealOf(Pointer value) {
    return value != nullptr ? static_cast<Pointer>(static_cast<Proxy*>(const_cast<std::remove_const_t<std::remove_pointer_t<Pointer>>*>(value))->real)
                            : nullptr;
  }
  static Pointer Read(ThreadedStreamBuffer& stream) { return RealOf(PointerCodec<Pointer>::Read(stream)); }
  static Pointer ToReal(Pointer value) { return RealOf(value); }
};
template <>
struct FieldCodec<const DeviceBlendState*> : ProxyCodec<const DeviceBlendState*, ClientBlendState> {};
template <>
struct FieldCodec<const DeviceDepthState*> : ProxyCodec<const DeviceDepthState*, ClientDepthState> {};
template <>
struct FieldCodec<const DeviceStencilState*> : ProxyCodec<const DeviceStencilState*, ClientStencilState> {};
template <>
struct FieldCodec<const DeviceRasterState*> : ProxyCodec<const DeviceRasterState*, ClientRasterState> {};
template <>
struct FieldCodec<GfxBuffer*> : ProxyCodec<GfxBuffer*, ThreadedBuffer> {};
template <>
struct FieldCodec<GPUSkinPoseBuffer*> : ProxyCodec<GPUSkinPoseBuffer*, ThreadedGPUSkinPoseBuffer> {};
template <>
struct FieldCodec<VertexDeclaration*> : ProxyCodec<VertexDeclaration*, ThreadedVertexDeclaration> {};
template <>
struct FieldCodec<RenderSurfaceBase*> : ProxyCodec<RenderSurfaceBase*, ClientRenderSurface> {};
template <>
struct FieldCodec<const RenderSurfaceBase*> : ProxyCodec<const RenderSurfaceBase*, ClientRenderSurface> {};

// Records without pointers to proxies are copied whole.
template <class T>
struct FieldCodec<T, std::enable_if_t<CodecKindOf<T>() == 4>> {
  static constexpr bool kByAddress = false;
  static constexpr uint32_t kAlignment = alignof(T) < 4 ? 4 : alignof(T);
  static constexpr uint32_t kSize = (sizeof(T) + 3) & ~3u;
  using Stored = T;
  static void Write(ThreadedStreamBuffer& stream, const T& value) {
    std::memcpy(stream.GetWriteDataPointer(kSize, kAlignment), &value, sizeof(T));
  }
  static T Read(ThreadedStreamBuffer& stream) {
    T value;
    std::memcpy(static_cast<void*>(&value), stream.GetReadDataPointer(kSize, kAlignment), sizeof(T));
    return value;
  }
  static T& Use(T& value) { return value; }
  static const T& ToReal(const T& value) { return value; }
};

// Objects that cannot be copied (strings, parameter sets, images, sheets) travel by address; only a
// command after which the client waits may carry one, since the caller's object must outlive it.
template <class T>
struct FieldCodec<T, std::enable_if_t<CodecKindOf<T>() == 5>> {
  static constexpr bool kByAddress = true;
  using Stored = T*;
  static void Write(ThreadedStreamBuffer& stream, const T& value) {
    PointerCodec<const T*>::Write(stream, &value);
  }
  static T* Read(ThreadedStreamBuffer& stream) { return reinterpret_cast<T*>(PointerCodec<T*>::ReadBits(stream)); }
  static T& Use(T* value) { return *value; }
  static const T& ToReal(const T& value) { return value; }
};

template <class... T>
struct TypeList {};

template <class Method>
struct MethodTraits;
template <class R, class... P>
struct MethodTraits<R (GfxDevice::*)(P...)> {
  using Result = R;
  using Params = TypeList<P...>;
  static constexpr size_t kCount = sizeof...(P);
};
template <class R, class... P>
struct MethodTraits<R (GfxDevice::*)(P...) const> {
  using Result = R;
  using Params = TypeList<P...>;
  static constexpr size_t kCount = sizeof...(P);
};

template <class P>
using CodecOf = FieldCodec<std::remove_cv_t<std::remove_reference_t<P>>>;

template <class... P>
constexpr bool AnyByAddress(TypeList<P...>) {
  return (false || ... || CodecOf<P>::kByAddress);
}

// Writes the operation's fields, in parameter order.
template <class... P, class... A>
void WriteFields(ThreadedStreamBuffer& stream, TypeList<P...>, const A&... arguments) {
  (CodecOf<P>::Write(stream, arguments), ...);
}

// Reads the fields written by WriteFields and calls the operation on the real device with them.
template <auto Method, class... P, size_t... I>
auto ReadAndCall(ThreadedStreamBuffer& stream, GfxDevice& real, TypeList<P...>, std::index_sequence<I...>) {
  std::tuple<typename CodecOf<P>::Stored...> values{CodecOf<P>::Read(stream)...};
  (void)stream;
  return (real.*Method)(CodecOf<P>::Use(std::get<I>(values))...);
}
template <auto Method>
auto ReadAndCall(ThreadedStreamBuffer& stream, GfxDevice& real) {
  using Traits = MethodTraits<decltype(Method)>;
  return ReadAndCall<Method>(stream, real, typename Traits::Params{}, std::make_index_sequence<Traits::kCount>{});
}

// What the real device gets for one argument when called directly: proxies replaced by their real
// objects; what the operation writes through (a non-const reference) passed as it is.
template <class P, class A>
decltype(auto) RealArgument(A& argument) {
  if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>) {
    return static_cast<P>(argument);
  } else {
    return CodecOf<P>::ToReal(argument);
  }
}

// Calls the operation on the real device directly.
template <auto Method, class... P, class... A>
auto CallReal(GfxDevice& real, TypeList<P...>, A&&... arguments) {
  return (real.*Method)(RealArgument<P>(arguments)...);
}

// A debug label: its length plus one, then the characters with their zero, padded to 4.
inline void WriteName(ThreadedStreamBuffer& stream, const char* name) {
  const uint32_t length = name != nullptr ? static_cast<uint32_t>(std::strlen(name)) + 1 : 0;
  stream.WriteValueType(length);
  if (length != 0) std::memcpy(stream.GetWriteDataPointer((length + 3) & ~3u, 4), name, length);
}
inline const char* ReadName(ThreadedStreamBuffer& stream) {
  const uint32_t length = stream.ReadValueType<uint32_t>();
  if (length == 0) return nullptr;
  return reinterpret_cast<const char*>(stream.GetReadDataPointer((length + 3) & ~3u, 4));
}

}  // namespace gfx_threaded
