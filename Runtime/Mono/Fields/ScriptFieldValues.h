#pragma once
// What the value-moving back ends (streamed writer and readers, the matching reader, the reference
// remapper) share: for every kind of script field the native value its commands transfer, and the
// copies between that value and the managed field or array element. A managed field is reached by its
// address; a reference kind (string, engine-backed class, engine object) is a pointer slot there, so a
// field and an element of an array of the same kind are moved by the same code.
//
// The native records below name their nodes exactly as the script type tree declares them, so that
// every back end's own transfer of the record agrees with the stored layout.
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Mono/Fields/GUIStyle.h"
#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TransferTraits.h"

// The managed object of an engine object, or null for 0 and for an ID that resolves to nothing. With
// kTransferResolveWithoutLoad only objects in memory, being loaded, or produced now for the running load to
// read later are found; no load is started.
ScriptingObjectPtr ScriptingObjectForInstanceID(int32_t instanceID, ScriptingClassPtr klass, uint32_t transferFlags);

// Stores the managed object of an engine object in a reference slot, as above. Read on the loading
// thread inside a behaviour's read, a slot naming a behaviour of the load that has no instance yet gets
// it once that behaviour's own data is read.
void StoreScriptObjectReference(char* slot, int32_t instanceID, ScriptingClassPtr klass, uint32_t transferFlags);

// The behaviour whose script fields this thread reads, for the slots that wait; the previous one comes back
// at the end of the scope.
class ReadingBehaviourScope {
 public:
  ReadingBehaviourScope(int32_t instanceID, ScriptingObjectPtr instance);
  ~ReadingBehaviourScope();
  ReadingBehaviourScope(const ReadingBehaviourScope&) = delete;
  ReadingBehaviourScope& operator=(const ReadingBehaviourScope&) = delete;

 private:
  int32_t m_PreviousID;
  ScriptingObjectPtr m_PreviousInstance;
};

// Whether the back end's stored data has the other byte order.
template <class TransferFunction>
bool ScriptTransferIsSwapped(const TransferFunction& transfer) {
  if constexpr (requires { TransferFunction::IsSwapped(); }) {
    if (TransferFunction::IsSwapped()) return true;
  }
  return transfer.HasFlag(kTransferSwapEndianess);
}

// Fixed groups of floats under their engine type names.
template <int kCount, const char* kType, const char* const* kNames, int kVersion = 1, uint32_t kMeta = 0>
struct ScriptFloats {
  float values[kCount];
  static constexpr uint64_t kMinimumStreamedSize = 4 * kCount;
  static const char* GetTypeString() { return kType; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    if constexpr (kVersion != 1) transfer.SetVersion(kVersion);
    for (int i = 0; i < kCount; ++i) transfer.Transfer(values[i], kNames[i], kMeta);
  }
};
namespace script_field_names {
inline constexpr char kVector2Type[] = "Vector2f";
inline constexpr char kVector3Type[] = "Vector3f";
inline constexpr char kVector4Type[] = "Vector4f";
inline constexpr char kQuaternionType[] = "Quaternionf";
inline constexpr char kRectType[] = "Rectf";
inline constexpr char kColorType[] = "ColorRGBA";
inline constexpr const char* kXYZW[] = {"x", "y", "z", "w"};
inline constexpr const char* kRect[] = {"x", "y", "width", "height"};
inline constexpr const char* kRGBA[] = {"r", "g", "b", "a"};
}  // namespace script_field_names
using ScriptVector2 = ScriptFloats<2, script_field_names::kVector2Type, script_field_names::kXYZW>;
using ScriptVector3 = ScriptFloats<3, script_field_names::kVector3Type, script_field_names::kXYZW>;
using ScriptVector4 = ScriptFloats<4, script_field_names::kVector4Type, script_field_names::kXYZW>;
using ScriptQuaternion = ScriptFloats<4, script_field_names::kQuaternionType, script_field_names::kXYZW>;
using ScriptRect = ScriptFloats<4, script_field_names::kRectType, script_field_names::kRect, 2>;
using ScriptColor = ScriptFloats<4, script_field_names::kColorType, script_field_names::kRGBA, 1, 1>;

// The managed matrix is stored column by column; its nodes run row by row (eRC: row R, column C).
struct ScriptMatrix4x4 {
  float storage[16];
  static constexpr uint64_t kMinimumStreamedSize = 64;
  static const char* GetTypeString() { return "Matrix4x4f"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                           "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column) transfer.Transfer(storage[column * 4 + row], kNames[row * 4 + column]);
  }
};

struct ScriptBounds {
  ScriptVector3 center;
  ScriptVector3 extent;
  static constexpr uint64_t kMinimumStreamedSize = 24;
  static const char* GetTypeString() { return "AABB"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(center, "m_Center");
    transfer.Transfer(extent, "m_Extent");
  }
};

// Four colour bytes kept in their stored order, whatever the byte order of the data: the packed word
// is swapped back after a swapped read.
struct ScriptColor32 {
  uint8_t bytes[4];
  static constexpr uint64_t kMinimumStreamedSize = 4;
  static const char* GetTypeString() { return "ColorRGBA"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(2);
    uint32_t rgba;
    std::memcpy(&rgba, bytes, 4);
    transfer.Transfer(rgba, "rgba");
    if constexpr (TransferFunction::IsReading()) {
      if (ScriptTransferIsSwapped(transfer)) rgba = __builtin_bswap32(rgba);
      std::memcpy(bytes, &rgba, 4);
    }
  }
};

// A layer mask. Masks stored before layers went to 32 held 16 bits; a set bit 5 there meant every
// upper layer too.
struct ScriptLayerMask {
  uint32_t bits;
  static constexpr uint64_t kMinimumStreamedSize = 4;
  static const char* GetTypeString() { return "BitField"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(2);
    transfer.Transfer(bits, "m_Bits");
    if constexpr (TransferFunction::IsReading()) {
      if (transfer.IsOldVersion(1) && (bits & 0x20u) != 0) bits |= 0xFFFF0000u;
    }
  }
};

// An engine-object reference by instance ID; matched by name whatever class its stored type names.
struct ScriptObjectReference {
  static constexpr bool kIsObjectReference = true;
  int32_t instanceID = 0;
  int32_t GetInstanceID() const { return instanceID; }
  void SetInstanceID(int32_t id) { instanceID = id; }
  static const char* GetTypeString() { return "PPtr<$>"; }
};

// The native value of each kind, its managed size, and the copies both ways.
struct ScriptValueContext {
  ScriptingClassPtr klass = nullptr;  // the field class, or the element class for arrays
  uint32_t transferFlags = 0;
};

template <ScriptFieldValueKind kKind>
struct ScriptValue;

// Values whose managed storage is their native bytes.
template <class N, int kManagedSize = sizeof(N)>
struct ScriptBytesValue {
  using Native = N;
  static constexpr int kElementSize = kManagedSize;
  static constexpr bool kIsReference = false;
  static void Load(const char* address, Native& value, const ScriptValueContext&) {
    std::memcpy(&value, address, sizeof(Native));
  }
  static void Store(char* address, Native& value, const ScriptValueContext&) {
    std::memcpy(address, &value, sizeof(Native));
  }
};

template <> struct ScriptValue<kScriptValueBool> {
  using Native = uint8_t;
  static constexpr int kElementSize = 1;
  static constexpr bool kIsReference = false;
  static void Load(const char* address, Native& value, const ScriptValueContext&) { value = *address != 0 ? 1 : 0; }
  // A managed bool holds 0 or 1 only, whatever byte was stored.
  static void Store(char* address, Native& value, const ScriptValueContext&) { *address = value != 0 ? 1 : 0; }
};
template <> struct ScriptValue<kScriptValueChar> : ScriptBytesValue<uint16_t> {};
template <> struct ScriptValue<kScriptValueSInt8> : ScriptBytesValue<int8_t> {};
template <> struct ScriptValue<kScriptValueUInt8> : ScriptBytesValue<uint8_t> {};
template <> struct ScriptValue<kScriptValueSInt16> : ScriptBytesValue<int16_t> {};
template <> struct ScriptValue<kScriptValueUInt16> : ScriptBytesValue<uint16_t> {};
template <> struct ScriptValue<kScriptValueSInt32> : ScriptBytesValue<int32_t> {};
template <> struct ScriptValue<kScriptValueUInt32> : ScriptBytesValue<uint32_t> {};
template <> struct ScriptValue<kScriptValueSInt64> : ScriptBytesValue<int64_t> {};
template <> struct ScriptValue<kScriptValueUInt64> : ScriptBytesValue<uint64_t> {};
template <> struct ScriptValue<kScriptValueFloat> : ScriptBytesValue<float> {};
template <> struct ScriptValue<kScriptValueDouble> : ScriptBytesValue<double> {};
template <> struct ScriptValue<kScriptValueEnumInt> : ScriptBytesValue<int32_t> {};
template <> struct ScriptValue<kScriptValueEnumByte> : ScriptBytesValue<uint8_t> {};
template <> struct ScriptValue<kScriptValueVector3> : ScriptBytesValue<ScriptVector3> {};
template <> struct ScriptValue<kScriptValueVector2> : ScriptBytesValue<ScriptVector2> {};
template <> struct ScriptValue<kScriptValueVector4> : ScriptBytesValue<ScriptVector4> {};
template <> struct ScriptValue<kScriptValueRect> : ScriptBytesValue<ScriptRect> {};
template <> struct ScriptValue<kScriptValueQuaternion> : ScriptBytesValue<ScriptQuaternion> {};
template <> struct ScriptValue<kScriptValueMatrix4x4> : ScriptBytesValue<ScriptMatrix4x4> {};
template <> struct ScriptValue<kScriptValueBounds> : ScriptBytesValue<ScriptBounds> {};
template <> struct ScriptValue<kScriptValueColor> : ScriptBytesValue<ScriptColor> {};
template <> struct ScriptValue<kScriptValueColor32> : ScriptBytesValue<ScriptColor32> {};
template <> struct ScriptValue<kScriptValueLayerMask> : ScriptBytesValue<ScriptLayerMask> {};
static_assert(sizeof(ScriptBounds) == 24 && sizeof(ScriptMatrix4x4) == 64 && sizeof(ScriptColor32) == 4);

inline ScriptingObjectPtr LoadScriptReference(const char* address) {
  ScriptingObjectPtr value;
  std::memcpy(&value, address, sizeof(value));
  return value;
}
inline void StoreScriptReference(char* address, ScriptingObjectPtr value) { std::memcpy(address, &value, sizeof(value)); }

template <> struct ScriptValue<kScriptValueString> {
  using Native = TempString;
  static constexpr int kElementSize = sizeof(void*);
  static constexpr bool kIsReference = true;
  // Text up to its first NUL; a null string is the empty text.
  static void Load(const char* address, Native& value, const ScriptValueContext&) {
    const EngineString text = ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(LoadScriptReference(address)));
    value.assign(text.c_str());
  }
  static void Store(char* address, Native& value, const ScriptValueContext&) {
    StoreScriptReference(address, reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(value.c_str())));
  }
};

template <> struct ScriptValue<kScriptValueObjectReference> {
  using Native = ScriptObjectReference;
  static constexpr int kElementSize = sizeof(void*);
  static constexpr bool kIsReference = true;
  static void Load(const char* address, Native& value, const ScriptValueContext&) {
    value.instanceID = ScriptingObjectGetInstanceID(LoadScriptReference(address));
  }
  static void Store(char* address, Native& value, const ScriptValueContext& context) {
    StoreScriptObjectReference(address, value.instanceID, context.klass, context.transferFlags);
  }
};

// The engine-backed classes: a managed object holding a pointer to its native value in its first field.
// Storing into a null reference first makes a new object of the class (constructor run, a throw
// logged); the copy is of the whole value.
ScriptingObjectPtr NewScriptFieldObject(ScriptingClassPtr klass);
template <class T>
T* ScriptFieldNativeOf(ScriptingObjectPtr object) {
  return object != nullptr ? static_cast<T*>(reinterpret_cast<ScriptingHandleObject*>(object)->nativeHandle) : nullptr;
}
template <class T>
void CopyNativeToManaged(ScriptingClassPtr klass, const T& native, ScriptingObjectPtr& reference) {
  if (reference == nullptr) reference = NewScriptFieldObject(klass);
  if (T* held = ScriptFieldNativeOf<T>(reference)) *held = native;
}
// The defaults of a style the managed constructor makes.
GUIStyle MakeDefaultScriptGUIStyle();

template <class T>
struct ScriptEngineBackedValue {
  using Native = T;
  static constexpr int kElementSize = sizeof(void*);
  static constexpr bool kIsReference = true;
  // A null field gives the value a new object would hold: the defaults the value already has (the
  // managed constructor makes its record with those same defaults), without making an object.
  static void Load(const char* address, Native& value, const ScriptValueContext&) {
    if (const T* held = ScriptFieldNativeOf<T>(LoadScriptReference(address))) value = *held;
  }
  static void Store(char* address, Native& value, const ScriptValueContext& context) {
    ScriptingObjectPtr reference = LoadScriptReference(address);
    CopyNativeToManaged(context.klass, value, reference);
    StoreScriptReference(address, reference);
  }
};
template <> struct ScriptValue<kScriptValueAnimationCurve> : ScriptEngineBackedValue<AnimationCurve> {};
template <> struct ScriptValue<kScriptValueGradient> : ScriptEngineBackedValue<Gradient> {};
template <> struct ScriptValue<kScriptValueRectOffset> : ScriptEngineBackedValue<RectOffset> {};
template <> struct ScriptValue<kScriptValueGUIStyle> : ScriptEngineBackedValue<GUIStyle> {};

// A style is told once its native value was filled: for an array, after every element was.
template <ScriptFieldValueKind kKind>
void AfterScriptValueRead(const char* address) {
  if constexpr (kKind == kScriptValueGUIStyle) CallGUIStyleInternalOnAfterDeserialize(LoadScriptReference(address));
}
template <ScriptFieldValueKind kKind>
void AfterScriptArrayRead(const ScriptArrayHolder& holder) {
  if constexpr (kKind == kScriptValueGUIStyle)
    for (int32_t i = 0; i < holder.count; ++i) CallGUIStyleInternalOnAfterDeserialize(ScriptingArrayGetObjectAt(holder.array, i));
}

// A native value with the defaults a command starts from.
template <ScriptFieldValueKind kKind>
typename ScriptValue<kKind>::Native MakeScriptValue() {
  if constexpr (kKind == kScriptValueGUIStyle) return MakeDefaultScriptGUIStyle();
  else if constexpr (kKind == kScriptValueAnimationCurve) return AnimationCurve(kMemTempAlloc);
  else return typename ScriptValue<kKind>::Native{};
}

// Whether the stream is padded to 4 after a field (or an array) of the kind.
constexpr bool ScriptValueAlignsAfter(ScriptFieldValueKind kind) {
  switch (kind) {
    case kScriptValueBool:
    case kScriptValueChar:
    case kScriptValueSInt8:
    case kScriptValueUInt8:
    case kScriptValueSInt16:
    case kScriptValueUInt16:
    case kScriptValueEnumByte: return true;
    default: return false;
  }
}

// Conversion between a managed array (through its holder) and a native vector.
template <ScriptFieldValueKind kKind>
void ScriptArrayToNativeVector(dynamic_array<typename ScriptValue<kKind>::Native>& vector, const ScriptArrayHolder& holder,
                               const ScriptValueContext& context) {
  using V = ScriptValue<kKind>;
  const int32_t count = holder.count > 0 && holder.array != nullptr ? holder.count : 0;
  vector.clear();
  vector.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    typename V::Native& element = vector.emplace_back(MakeScriptValue<kKind>());
    const char* address = static_cast<const char*>(ScriptingArrayElementAddress(holder.array, i, V::kElementSize));
    // A null reference element leaves the default.
    if constexpr (V::kIsReference)
      if (LoadScriptReference(address) == nullptr) continue;
    V::Load(address, element, context);
  }
}

// A new managed array of the element class with length count, unless the holder already has one of
// that length.
void ResizeScriptArrayForRead(ScriptArrayHolder& holder, ScriptingClassPtr elementClass, int32_t elementSize, int32_t count);

template <ScriptFieldValueKind kKind>
void NativeVectorToScriptArray(dynamic_array<typename ScriptValue<kKind>::Native>& vector, ScriptArrayHolder& holder,
                               const ScriptValueContext& context) {
  using V = ScriptValue<kKind>;
  const int32_t count = static_cast<int32_t>(vector.size());
  ResizeScriptArrayForRead(holder, context.klass, V::kElementSize, count);
  for (int32_t i = 0; i < count; ++i)
    V::Store(static_cast<char*>(ScriptingArrayElementAddress(holder.array, i, V::kElementSize)), vector[static_cast<size_t>(i)],
             context);
}
