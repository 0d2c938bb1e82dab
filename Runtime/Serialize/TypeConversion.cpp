#include "Runtime/Serialize/TypeConversion.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>
#include <utility>

#include "Runtime/Foundation/Containers/CommonStringTable.h"
#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

namespace {

struct TypePairLess {
  bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const {
    const int stored = std::strcmp(a.first, b.first);
    if (stored != 0) return stored < 0;
    return std::strcmp(a.second, b.second) < 0;
  }
};

using TypePair = std::pair<const char*, const char*>;
using ConverterMap = std::map<TypePair, TypeConverter, TypePairLess,
                              LabelledStlAllocator<std::pair<const TypePair, TypeConverter>, kMemSerialization>>;

// Created by the first registration and freed by ClearTypeConverters, never by an exit-time
// destructor that could run after the memory manager is gone.
ConverterMap* gConverters = nullptr;

// Stored bytes of one value, as the reader hands them over.
struct StoredBytes {
  uint8_t bytes[8];
  bool swapped;
};

StoredBytes FetchStored(TypeTreeMatchingReader& reader, int width) {
  StoredBytes stored{};
  stored.swapped = TypeTreeMatchingReader::ReadStoredBytesForConverter(reader, stored.bytes, width);
  return stored;
}

// Loads a value of type T from its stored bytes; an 8-byte value is reversed as a whole.
template <class T>
T LoadStored(const uint8_t* bytes, bool swapped) {
  uint8_t ordered[sizeof(T)];
  for (size_t i = 0; i < sizeof(T); ++i) ordered[i] = swapped ? bytes[sizeof(T) - 1 - i] : bytes[i];
  T value;
  std::memcpy(&value, ordered, sizeof(T));
  return value;
}

// Tags for the integer matrix: the in-memory type of each name and whether it is the bool.
template <class T, bool IsBool = false>
struct IntegerKind {
  using Type = T;
  static constexpr bool kIsBool = IsBool;
};
using KindUInt64 = IntegerKind<uint64_t>;
using KindSInt64 = IntegerKind<int64_t>;
using KindInt = IntegerKind<int32_t>;
using KindUInt32 = IntegerKind<uint32_t>;
using KindUInt16 = IntegerKind<uint16_t>;
using KindSInt16 = IntegerKind<int16_t>;
using KindUInt8 = IntegerKind<uint8_t>;
using KindSInt8 = IntegerKind<int8_t>;
using KindBool = IntegerKind<uint8_t, true>;  // a stored bool is one byte, compared with zero

// The arithmetic of one integer conversion: stored bytes of the stored width to the wanted bytes.
// Integer casts sign-extend signed sources, zero-extend unsigned ones, copy equal widths and keep the
// low-order bytes when narrowing, which is the stored-file rule.
template <class Stored, class Wanted>
void ConvertIntegerBytes(const uint8_t* storedBytes, bool swapped, void* wanted) {
  using S = typename Stored::Type;
  using W = typename Wanted::Type;
  const S value = LoadStored<S>(storedBytes, swapped);
  W result;
  if constexpr (Wanted::kIsBool && !Stored::kIsBool)
    result = value != 0 ? 1 : 0;
  else
    result = static_cast<W>(value);
  std::memcpy(wanted, &result, sizeof(W));
}

template <class Stored, class Wanted>
bool ConvertInteger(void* destination, TypeTreeMatchingReader& reader) {
  const StoredBytes stored = FetchStored(reader, sizeof(typename Stored::Type));
  ConvertIntegerBytes<Stored, Wanted>(stored.bytes, stored.swapped, destination);
  return true;
}

template <class From, class To>
void ConvertFloatingBytes(const uint8_t* storedBytes, bool swapped, void* wanted) {
  const To result = static_cast<To>(LoadStored<From>(storedBytes, swapped));
  std::memcpy(wanted, &result, sizeof(To));
}

template <class From, class To>
bool ConvertFloating(void* destination, TypeTreeMatchingReader& reader) {
  const StoredBytes stored = FetchStored(reader, sizeof(From));
  ConvertFloatingBytes<From, To>(stored.bytes, stored.swapped, destination);
  return true;
}

// Keys are the common copies of the names, so matching code can also compare them by pointer.
const char* CommonName(const char* text) {
  const char* common = GetCommonStringTable().Find(text);
  return common != nullptr ? common : text;
}

template <class Stored, class... Wanted>
void RegisterStoredRow(const char* storedName, const char* const (&wantedNames)[sizeof...(Wanted)]) {
  const TypeConverter converters[] = {&ConvertInteger<Stored, Wanted>...};
  for (size_t i = 0; i < sizeof...(Wanted); ++i)
    RegisterTypeConverter(CommonName(storedName), CommonName(wantedNames[i]), converters[i]);
}

}  // namespace

void RegisterTypeConverter(const char* storedType, const char* wantedType, TypeConverter converter) {
  if (gConverters == nullptr) gConverters = NewObjectWithLabel<ConverterMap>(kMemSerialization, __FILE__, __LINE__);
  if (gConverters == nullptr) return;  // out of memory, already reported by the memory manager
  (*gConverters)[TypePair(storedType, wantedType)] = converter;
}

TypeConverter FindTypeConverter(const char* storedType, const char* wantedType) {
  if (gConverters == nullptr || storedType == nullptr || wantedType == nullptr) return nullptr;
  const auto found = gConverters->find(TypePair(storedType, wantedType));
  return found == gConverters->end() ? nullptr : found->second;
}

void ClearTypeConverters() {
  DeleteObjectWithLabel(gConverters, kMemSerialization);
  gConverters = nullptr;
}

void RegisterAllTypeConverters() {
  RegisterTypeConverter(CommonName("float"), CommonName("double"), &ConvertFloating<float, double>);
  RegisterTypeConverter(CommonName("double"), CommonName("float"), &ConvertFloating<double, float>);
  RegisterTypeConverter(CommonName("int"), CommonName("float"), &ConvertFloating<int32_t, float>);

  static const char* const kWanted[] = {"UInt64", "SInt64", "int",   "unsigned int", "UInt16",
                                        "SInt16", "UInt8",  "SInt8", "bool"};
#define ORVEX_STORED_ROW(Kind, name)                                                                       \
  RegisterStoredRow<Kind, KindUInt64, KindSInt64, KindInt, KindUInt32, KindUInt16, KindSInt16, KindUInt8, \
                    KindSInt8, KindBool>(name, kWanted)
  ORVEX_STORED_ROW(KindUInt64, "UInt64");
  ORVEX_STORED_ROW(KindInt, "int");
  ORVEX_STORED_ROW(KindUInt32, "unsigned int");
  ORVEX_STORED_ROW(KindUInt16, "UInt16");
  ORVEX_STORED_ROW(KindSInt16, "SInt16");
  ORVEX_STORED_ROW(KindUInt8, "UInt8");
  ORVEX_STORED_ROW(KindSInt8, "SInt8");
  ORVEX_STORED_ROW(KindBool, "bool");
#undef ORVEX_STORED_ROW
}
