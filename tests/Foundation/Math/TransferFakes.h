#pragma once
// Test-only transfer back ends: one records the visited fields (names, type names, versions, alignment)
// in visit order, the other two write and read plain native-order bytes, the reader optionally
// reversing 2-, 4- and 8-byte values the way a byte-swapping reader does.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"

template <class T>
class PPtr;
// Only programs that transfer references link the class registry.
const char* ClassIDToName(int classID);

namespace transfer_fakes {

template <class T>
struct IsPPtr : std::false_type {};
template <class E>
struct IsPPtr<PPtr<E>> : std::true_type {
  static std::string TypeName() { return std::string("PPtr<") + ClassIDToName(E::kStaticClassID) + ">"; }
};

// References name their type too, but the fakes move them as instance IDs, not as records.
template <class T>
concept Record = requires { T::GetTypeString(); } && !IsPPtr<T>::value;

template <class T>
struct IsDynamicArray : std::false_type {};
template <class E>
struct IsDynamicArray<dynamic_array<E>> : std::true_type {};

// Engine objects: their type name is their class name.
template <class T>
concept ObjectRecord = requires { T::kStaticClassID; } && !Record<T> && !IsPPtr<T>::value;

// Engine strings: text with c_str() and a constructor from a view.
template <class T>
concept StringValue = requires(const T& s) {
  s.c_str();
  s.size();
} && !Record<T>;

template <class T>
const char* PlainTypeName() {
  if constexpr (std::is_same_v<T, bool>) return "bool";
  else if constexpr (std::is_same_v<T, uint8_t>) return "UInt8";
  else if constexpr (std::is_same_v<T, uint16_t>) return "UInt16";
  else if constexpr (std::is_same_v<T, uint32_t>) return "unsigned int";
  else if constexpr (std::is_same_v<T, int32_t>) return "int";
  else if constexpr (std::is_same_v<T, float>) return "float";
  else static_assert(sizeof(T) == 0, "no type name for this plain value");
}

// One line per visit: "<depth> <name> <type>" with " v<version>" when a version above 1 was declared;
// "<depth> align" for an alignment request. Meta flags are kept apart (MetaFlagsOf) so that the lines
// stay the same for callers that pass none.
class RecordingTransfer {
 public:
  static constexpr bool IsReading() { return false; }

  void SetFlags(uint32_t flags) { m_Flags = flags; }
  uint32_t GetFlags() const { return m_Flags; }
  // The meta flags of the first visit with the name; 0 when none was passed or nothing has the name.
  uint32_t MetaFlagsOf(const std::string& name) const {
    for (const Visit& v : m_Visits)
      if (v.name == name) return v.metaFlags;
    return 0;
  }

  template <class T>
  void Root(T& object) {
    Transfer(object, "Base");
  }

  void SetVersion(int version) { m_Visits[m_Open.back()].version = version; }
  void Align() { m_Visits.push_back({m_Depth, "align", "", 1}); }

  template <class T>
  void Transfer(T& value, const char* name, uint32_t metaFlags = 0) {
    if constexpr (Record<T>) {
      Open(name, T::GetTypeString(), metaFlags);
      value.Transfer(*this);
      Close();
    } else if constexpr (ObjectRecord<T>) {
      Open(name, ClassIDToName(T::kStaticClassID), metaFlags);
      value.Transfer(*this);
      Close();
    } else if constexpr (IsDynamicArray<T>::value) {
      Open(name, "vector", metaFlags);
      Open("Array", "Array");
      m_Visits.push_back({m_Depth, "size", "int", 1});
      typename T::value_type element{};
      Transfer(element, "data");
      Close();
      Close();
    } else if constexpr (IsPPtr<T>::value) {
      Open(name, IsPPtr<T>::TypeName(), metaFlags);
      m_Visits.push_back({m_Depth, "m_FileID", "int", 1});
      m_Visits.push_back({m_Depth, "m_PathID", "SInt64", 1});
      Close();
    } else if constexpr (StringValue<T>) {
      Open(name, "string", metaFlags);
      Open("Array", "Array", 1);
      m_Visits.push_back({m_Depth, "size", "int", 1});
      m_Visits.push_back({m_Depth, "data", "char", 1});
      Close();
      Close();
    } else {
      m_Visits.push_back({m_Depth, name, PlainTypeName<T>(), 1, metaFlags});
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
    uint32_t metaFlags = 0;
  };

  void Open(const std::string& name, const std::string& type, uint32_t metaFlags = 0) {
    m_Open.push_back(m_Visits.size());
    m_Visits.push_back({m_Depth, name, type, 1, metaFlags});
    ++m_Depth;
  }
  void Close() {
    m_Open.pop_back();
    --m_Depth;
  }

  std::vector<Visit> m_Visits;
  std::vector<size_t> m_Open;
  int m_Depth = 0;
  uint32_t m_Flags = 0;
};

// References are written as the instance ID in the file ID and path ID 0, as without file-local
// references; strings as their length and their bytes.
class ByteWriter {
 public:
  static constexpr bool IsReading() { return false; }

  void SetFlags(uint32_t flags) { m_Flags = flags; }
  uint32_t GetFlags() const { return m_Flags; }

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
    } else if constexpr (IsPPtr<T>::value) {
      int32_t fileID = value.GetInstanceID();
      int64_t pathID = 0;
      Transfer(fileID, "m_FileID");
      Transfer(pathID, "m_PathID");
    } else if constexpr (StringValue<T>) {
      int32_t count = static_cast<int32_t>(value.size());
      Transfer(count, "size");
      bytes.insert(bytes.end(), value.c_str(), value.c_str() + value.size());
    } else {
      const auto* p = reinterpret_cast<const uint8_t*>(&value);
      bytes.insert(bytes.end(), p, p + sizeof(T));
    }
  }

  std::vector<uint8_t> bytes;

 private:
  uint32_t m_Flags = 0;
};

// Reading past the end yields zero bytes, as the block cursor does for a truncated stream.
class ByteReader {
 public:
  ByteReader(const std::vector<uint8_t>& bytes, bool swapped = false) : m_Bytes(bytes), m_Swapped(swapped) {}

  static constexpr bool IsReading() { return true; }

  void SetFlags(uint32_t flags) { m_Flags = flags; }
  uint32_t GetFlags() const { return m_Flags; }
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
    } else if constexpr (IsPPtr<T>::value) {
      int32_t fileID = 0;
      int64_t pathID = 0;
      Transfer(fileID, "m_FileID");
      Transfer(pathID, "m_PathID");
      value.SetInstanceID(fileID);
    } else if constexpr (StringValue<T>) {
      int32_t count = 0;
      Transfer(count, "size");
      std::string text;
      for (int32_t i = 0; i < count && m_Position < m_Bytes.size(); ++i) text.push_back(static_cast<char>(m_Bytes[m_Position++]));
      value = T(std::string_view(text));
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
  uint32_t m_Flags = 0;
};

}  // namespace transfer_fakes
