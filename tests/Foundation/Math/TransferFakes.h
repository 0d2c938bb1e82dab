#pragma once
// Test-only transfer back ends: one records the visited fields (names, type names, versions, alignment)
// in visit order, the other two write and read plain native-order bytes, the reader optionally
// reversing 2-, 4- and 8-byte values the way a byte-swapping reader does.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"

namespace transfer_fakes {

template <class T>
concept Record = requires { T::GetTypeString(); };

template <class T>
struct IsDynamicArray : std::false_type {};
template <class E>
struct IsDynamicArray<dynamic_array<E>> : std::true_type {};

template <class T>
const char* PlainTypeName() {
  if constexpr (std::is_same_v<T, uint8_t>) return "UInt8";
  else if constexpr (std::is_same_v<T, uint16_t>) return "UInt16";
  else if constexpr (std::is_same_v<T, uint32_t>) return "unsigned int";
  else if constexpr (std::is_same_v<T, int32_t>) return "int";
  else if constexpr (std::is_same_v<T, float>) return "float";
  else static_assert(sizeof(T) == 0, "no type name for this plain value");
}

// One line per visit: "<depth> <name> <type>" with " v<version>" when a version above 1 was declared;
// "<depth> align" for an alignment request.
class RecordingTransfer {
 public:
  static constexpr bool IsReading() { return false; }

  template <class T>
  void Root(T& object) {
    Transfer(object, "Base");
  }

  void SetVersion(int version) { m_Visits[m_Open.back()].version = version; }
  void Align() { m_Visits.push_back({m_Depth, "align", "", 1}); }

  template <class T>
  void Transfer(T& value, const char* name, uint32_t = 0) {
    if constexpr (Record<T>) {
      Open(name, T::GetTypeString());
      value.Transfer(*this);
      Close();
    } else if constexpr (IsDynamicArray<T>::value) {
      Open(name, "vector");
      Open("Array", "Array");
      m_Visits.push_back({m_Depth, "size", "int", 1});
      typename T::value_type element;
      Transfer(element, "data");
      Close();
      Close();
    } else {
      m_Visits.push_back({m_Depth, name, PlainTypeName<T>(), 1});
    }
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const Visit& v : m_Visits) {
      std::string line = std::to_string(v.depth) + " " + v.name;
      if (!v.type.empty()) line += " " + v.type;
      if (v.version > 1) line += " v" + std::to_string(v.version);
      lines.push_back(line);
    }
    return lines;
  }

 private:
  struct Visit {
    int depth;
    std::string name;
    std::string type;
    int version;
  };

  void Open(const char* name, const char* type) {
    m_Open.push_back(m_Visits.size());
    m_Visits.push_back({m_Depth, name, type, 1});
    ++m_Depth;
  }
  void Close() {
    m_Open.pop_back();
    --m_Depth;
  }

  std::vector<Visit> m_Visits;
  std::vector<size_t> m_Open;
  int m_Depth = 0;
};

class ByteWriter {
 public:
  static constexpr bool IsReading() { return false; }

  void SetVersion(int) {}
  void Align() {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
  }

  template <class T>
  void Transfer(T& value, const char*, uint32_t = 0) {
    if constexpr (Record<T>) {
      value.Transfer(*this);
    } else if constexpr (IsDynamicArray<T>::value) {
      int32_t count = static_cast<int32_t>(value.size());
      Transfer(count, "size");
      for (auto& element : value) Transfer(element, "data");
    } else {
      const auto* p = reinterpret_cast<const uint8_t*>(&value);
      bytes.insert(bytes.end(), p, p + sizeof(T));
    }
  }

  std::vector<uint8_t> bytes;
};

// Reading past the end yields zero bytes, as the block cursor does for a truncated stream.
class ByteReader {
 public:
  ByteReader(const std::vector<uint8_t>& bytes, bool swapped = false) : m_Bytes(bytes), m_Swapped(swapped) {}

  static constexpr bool IsReading() { return true; }

  void SetVersion(int) {}
  void Align() { m_Position = (m_Position + 3) & ~size_t{3}; }
  size_t Position() const { return m_Position; }

  template <class T>
  void Transfer(T& value, const char*, uint32_t = 0) {
    if constexpr (Record<T>) {
      value.Transfer(*this);
    } else if constexpr (IsDynamicArray<T>::value) {
      int32_t count = 0;
      Transfer(count, "size");
      value.resize_initialized(static_cast<size_t>(std::max(count, 0)));
      for (auto& element : value) Transfer(element, "data");
    } else {
      uint8_t raw[sizeof(T)] = {};
      for (size_t i = 0; i < sizeof(T); ++i)
        if (m_Position + i < m_Bytes.size()) raw[i] = m_Bytes[m_Position + i];
      m_Position += sizeof(T);
      if (m_Swapped && sizeof(T) > 1) std::reverse(raw, raw + sizeof(T));
      std::memcpy(&value, raw, sizeof(T));
    }
  }

 private:
  const std::vector<uint8_t>& m_Bytes;
  bool m_Swapped;
  size_t m_Position = 0;
};

}  // namespace transfer_fakes
