#pragma once
// The one place that decides how a value type is transferred, shared by every back end: plain values
// with their type names, strings, arrays (dynamic_array, std::vector), maps and pairs, object
// references, and records (types with a Transfer template and a static GetTypeString). Back ends switch
// on TransferKindOf<T> at compile time, so no field visit goes through a virtual call.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/SortedVectorMap.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

enum class TransferKind {
  Plain,
  String,
  Array,
  Map,
  Pair,
  ObjectReference,
  Record,
};

// Plain values and their type names.
template <class T>
struct PlainTransferType : std::false_type {};

#define ORVEX_PLAIN_TRANSFER_TYPE(Type, Name)                  \
  template <>                                                  \
  struct PlainTransferType<Type> : std::true_type {            \
    static constexpr const char* GetTypeString() { return Name; } \
  };
ORVEX_PLAIN_TRANSFER_TYPE(bool, "bool")
ORVEX_PLAIN_TRANSFER_TYPE(char, "char")
ORVEX_PLAIN_TRANSFER_TYPE(int8_t, "SInt8")
ORVEX_PLAIN_TRANSFER_TYPE(uint8_t, "UInt8")
ORVEX_PLAIN_TRANSFER_TYPE(int16_t, "SInt16")
ORVEX_PLAIN_TRANSFER_TYPE(uint16_t, "UInt16")
ORVEX_PLAIN_TRANSFER_TYPE(int32_t, "int")
ORVEX_PLAIN_TRANSFER_TYPE(uint32_t, "unsigned int")
ORVEX_PLAIN_TRANSFER_TYPE(int64_t, "SInt64")
ORVEX_PLAIN_TRANSFER_TYPE(uint64_t, "UInt64")
ORVEX_PLAIN_TRANSFER_TYPE(float, "float")
ORVEX_PLAIN_TRANSFER_TYPE(double, "double")
#undef ORVEX_PLAIN_TRANSFER_TYPE

template <class T>
inline constexpr bool kIsPlainTransferType = PlainTransferType<T>::value;

template <class T>
struct IsTransferString : std::false_type {};
template <MemLabel Label>
struct IsTransferString<LabelledString<Label>> : std::true_type {};

// Arrays: element lists with a count in front. ArrayTransferTraits also says how a reader resizes.
template <class T>
struct ArrayTransferTraits {
  static constexpr bool kIsArray = false;
};

// A reader resizes to exactly the stored count and trims the capacity to it; a count equal to the
// current size changes nothing. An array without storage takes the reader's label first, so that arrays
// read into an object live under the object's label.
template <class E>
struct ArrayTransferTraits<dynamic_array<E>> {
  static constexpr bool kIsArray = true;
  static constexpr bool kIsContiguous = true;
  using Element = E;
  static void ResizeForRead(dynamic_array<E>& array, size_t count, MemLabel label) {
    if (array.capacity() == 0) array = dynamic_array<E>(label);
    if (count == array.size()) return;
    if (count > array.size() && array.capacity() <= count) {
      array.reserve(count);  // exactly count: the array grows from below it
      array.resize_initialized(count);
      return;
    }
    dynamic_array<E> trimmed(array.label());
    trimmed.reserve(count);
    const size_t kept = count < array.size() ? count : array.size();
    for (size_t i = 0; i < kept; ++i) trimmed.emplace_back(std::move(array[i]));
    trimmed.resize_initialized(count);
    array = std::move(trimmed);
  }
  // For a reader that writes every element right after: plain elements are not filled first (the reader
  // itself leaves zeros wherever the data runs short). Otherwise as ResizeForRead.
  static void ResizeForOverwrite(dynamic_array<E>& array, size_t count, MemLabel label) {
    if constexpr (std::is_trivially_copyable_v<E>) {
      if (array.capacity() == 0) array = dynamic_array<E>(label);
      if (count == array.size()) return;
      if (count > array.size() && array.capacity() <= count) {
        array.resize_uninitialized(count);  // reserves exactly count
        return;
      }
      dynamic_array<E> trimmed(array.label());
      trimmed.resize_uninitialized(count);
      array = std::move(trimmed);
    } else {
      ResizeForRead(array, count, label);
    }
  }
};

template <class E, class A>
  requires(!std::is_same_v<E, bool>)
struct ArrayTransferTraits<std::vector<E, A>> {
  static constexpr bool kIsArray = true;
  static constexpr bool kIsContiguous = true;
  using Element = E;
  static void ResizeForRead(std::vector<E, A>& array, size_t count, MemLabel) {
    if (count == array.size()) return;
    array.resize(count);
    array.shrink_to_fit();
  }
  static void ResizeForOverwrite(std::vector<E, A>& array, size_t count, MemLabel label) {
    ResizeForRead(array, count, label);
  }
};

template <class T>
struct IsTransferMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsTransferMap<std::map<K, V, C, A>> : std::true_type {};
// Entries with equal keys keep the order they are read in: readers insert each at the end.
template <class K, class V, class C, class A>
struct IsTransferMap<std::multimap<K, V, C, A>> : std::true_type {};
template <class K, class V, MemLabel L, class C>
struct IsTransferMap<SortedVectorMap<K, V, L, C>> : std::true_type {};

template <class T>
struct IsTransferPair : std::false_type {};
template <class A, class B>
struct IsTransferPair<std::pair<A, B>> : std::true_type {};

// An object reference holds an instance ID in memory. Types that hold an object pointer instead offer
// SetInstanceIDFromTransfer (ID, transfer flags) and resolve it themselves, honouring
// kTransferResolveWithoutLoad.
template <class T>
concept TransferObjectReference = requires(T& reference, const T& constReference, int32_t instanceID) {
  T::kIsObjectReference;
  { constReference.GetInstanceID() } -> std::convertible_to<int32_t>;
  reference.SetInstanceID(instanceID);
};

template <class T>
concept TransferRecord = requires { T::GetTypeString(); };

template <class T>
constexpr TransferKind ComputeTransferKind() {
  if constexpr (kIsPlainTransferType<T>) return TransferKind::Plain;
  else if constexpr (IsTransferString<T>::value) return TransferKind::String;
  else if constexpr (ArrayTransferTraits<T>::kIsArray) return TransferKind::Array;
  else if constexpr (IsTransferMap<T>::value) return TransferKind::Map;
  else if constexpr (IsTransferPair<T>::value) return TransferKind::Pair;
  else if constexpr (TransferObjectReference<T>) return TransferKind::ObjectReference;
  else if constexpr (TransferRecord<T>) return TransferKind::Record;
  else static_assert(sizeof(T) == 0, "this type has no transfer: give it Transfer and GetTypeString");
}

template <class T>
inline constexpr TransferKind TransferKindOf = ComputeTransferKind<std::remove_cv_t<T>>();

// The type name a type-tree back end declares for the value.
template <class T>
const char* GetTransferTypeString() {
  constexpr TransferKind kind = TransferKindOf<T>;
  if constexpr (kind == TransferKind::Plain) return PlainTransferType<T>::GetTypeString();
  else if constexpr (kind == TransferKind::String) return "string";
  else if constexpr (kind == TransferKind::Array) return "vector";
  else if constexpr (kind == TransferKind::Map) return "map";
  else if constexpr (kind == TransferKind::Pair) return "pair";
  else return T::GetTypeString();
}

// Bytes in a stream that are known before reading a value, used to refuse stored counts that claim
// more elements than the remaining bytes could hold. A record may in principle stream nothing, but no
// array of such records is ever stored; one byte per element bounds what a crafted count can allocate.
// A record whose in-memory form is much larger than its smallest stream states that smallest stream as
// kMinimumStreamedSize, which must never exceed what its writer produces (tests pin it to the writer).
template <class T>
constexpr uint64_t MinimumStreamedSize() {
  constexpr TransferKind kind = TransferKindOf<T>;
  if constexpr (kind == TransferKind::Record && requires { T::kMinimumStreamedSize; }) return T::kMinimumStreamedSize;
  else if constexpr (kind == TransferKind::Plain) return sizeof(T);
  else if constexpr (kind == TransferKind::String || kind == TransferKind::Array || kind == TransferKind::Map)
    return 4;
  else if constexpr (kind == TransferKind::Pair)
    return MinimumStreamedSize<std::remove_const_t<typename T::first_type>>() +
           MinimumStreamedSize<typename T::second_type>();
  else if constexpr (kind == TransferKind::ObjectReference) return 12;
  else return 1;
}

// Plain elements whose bytes equal their stream form, so arrays of them move as one block.
template <class E>
inline constexpr bool kIsBlockCopyElement = kIsPlainTransferType<E> && !std::is_same_v<E, bool>;

// Gives a read value to a reference. Pointer-holding references resolve the ID themselves.
template <class T>
void SetTransferredInstanceID(T& reference, int32_t instanceID, uint32_t transferFlags) {
  if constexpr (requires { reference.SetInstanceIDFromTransfer(instanceID, transferFlags); })
    reference.SetInstanceIDFromTransfer(instanceID, transferFlags);
  else
    reference.SetInstanceID(instanceID);
}

template <class T>
inline T ByteSwapped(T value) {
  static_assert(std::is_trivially_copyable_v<T>);
  if constexpr (sizeof(T) == 1) {
    return value;
  } else if constexpr (sizeof(T) == 2) {
    uint16_t bits;
    __builtin_memcpy(&bits, &value, 2);
    bits = __builtin_bswap16(bits);
    __builtin_memcpy(&value, &bits, 2);
    return value;
  } else if constexpr (sizeof(T) == 4) {
    uint32_t bits;
    __builtin_memcpy(&bits, &value, 4);
    bits = __builtin_bswap32(bits);
    __builtin_memcpy(&value, &bits, 4);
    return value;
  } else {
    static_assert(sizeof(T) == 8, "plain values are 1, 2, 4 or 8 bytes");
    uint64_t bits;
    __builtin_memcpy(&bits, &value, 8);
    bits = __builtin_bswap64(bits);
    __builtin_memcpy(&value, &bits, 8);
    return value;
  }
}

// The step every moving back end takes per kind of value, in one place. The back end (self) supplies
// TransferBasicData, TransferString, TransferArray, TransferMap and TransferReference; pairs and records
// are visited field by field through visitor, the back end as the class's transfer sees it. A back end
// that keeps those steps private names this struct its friend.
struct TransferDispatch {
  template <class Self, class Visitor, class T>
  static void ByKind(Self& self, Visitor& visitor, T& data) {
    constexpr TransferKind kind = TransferKindOf<T>;
    if constexpr (kind == TransferKind::Plain) {
      self.TransferBasicData(data);
    } else if constexpr (kind == TransferKind::String) {
      self.TransferString(data);
    } else if constexpr (kind == TransferKind::Array) {
      self.TransferArray(data);
    } else if constexpr (kind == TransferKind::Map) {
      self.TransferMap(data);
    } else if constexpr (kind == TransferKind::Pair) {
      visitor.Transfer(const_cast<std::remove_const_t<typename T::first_type>&>(data.first), "first");
      visitor.Transfer(data.second, "second");
    } else if constexpr (kind == TransferKind::ObjectReference) {
      self.TransferReference(data);
    } else {
      data.Transfer(visitor);
    }
  }
};
