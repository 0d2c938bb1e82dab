#pragma once
// Two test back ends for serialized layouts.
//
// LayoutRecorder writes one line per field in visiting order, marking alignment the way the type-tree
// generator does (0x4000 on the field transferred last before an Align, 0x8000 on every node enclosing
// one), so a layout's names, type names, meta flags, versions and alignment can be compared with a table.
//
// StoredLayoutReader stands for data stored under an older layout: it holds values by field path and
// answers every field by name (a field it lacks keeps its value) and the version queries from the stored
// versions it is given, as the matching reader does, so the repairs that only run on older layouts run.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TransferTraits.h"

namespace layout_test {

class LayoutRecorder : public TransferBase {
 public:
  LayoutRecorder() : TransferBase(0, kMemTempAlloc) {}

  static constexpr bool IsReading() { return false; }
  static constexpr bool IsWriting() { return false; }

  // Records the object's fields under a root "Base" of the given type name.
  template <class T>
  void Root(T& object, const char* typeName) {
    Open("Base", typeName, 0);
    object.Transfer(*this);
    Close();
  }

  void SetVersion(int version) { m_Nodes[m_Open.back()].version = version; }

  void Align() {
    if (m_LastAtDepth.size() <= m_Open.size() || m_LastAtDepth[m_Open.size()] < 0) return;
    m_Nodes[static_cast<size_t>(m_LastAtDepth[m_Open.size()])].flags |= kMetaFlagAlignAfter;
    for (size_t open : m_Open) m_Nodes[open].flags |= kMetaFlagAnyChildAligned;
  }

  template <class T>
  void Transfer(T& value, const char* name, uint32_t metaFlags = 0) {
    constexpr TransferKind kind = TransferKindOf<T>;
    if constexpr (kind == TransferKind::Plain || kind == TransferKind::String ||
                  kind == TransferKind::ObjectReference) {
      Leaf(name, GetTransferTypeString<T>(), metaFlags);
    } else if constexpr (kind == TransferKind::Array) {
      using E = typename ArrayTransferTraits<T>::Element;
      Open(name, "vector", metaFlags);
      Elements<E>();
      Close();
    } else if constexpr (kind == TransferKind::Map) {
      Open(name, "map", metaFlags);
      Elements<std::pair<typename T::key_type, typename T::mapped_type>>();
      Close();
    } else if constexpr (kind == TransferKind::Pair) {
      Open(name, "pair", metaFlags);
      Transfer(value.first, "first");
      Transfer(value.second, "second");
      Close();
    } else {
      Open(name, T::GetTypeString(), metaFlags);
      value.Transfer(*this);
      Close();
    }
  }

  // "<depth> <name> <type>", then " v<version>" above 1 and " 0x<flags>" when any flag is set.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const Node& node : m_Nodes) {
      std::string line = std::to_string(node.depth) + " " + node.name + " " + node.type;
      if (node.version > 1) line += " v" + std::to_string(node.version);
      if (node.flags != 0) {
        char hex[16];
        std::snprintf(hex, sizeof(hex), " 0x%x", node.flags);
        line += hex;
      }
      lines.push_back(line);
    }
    return lines;
  }

 private:
  struct Node {
    int depth;
    std::string name;
    std::string type;
    uint32_t flags;
    int version;
  };

  template <class E>
  void Elements() {
    Open("Array", "Array", 0);
    Leaf("size", "int", 0);
    E element{};
    Transfer(element, "data");
    if constexpr (TransferKindOf<E> == TransferKind::String) Align();
    Close();
  }

  void Leaf(const char* name, const char* type, uint32_t flags) {
    Mark(m_Nodes.size());
    m_Nodes.push_back({static_cast<int>(m_Open.size()), name, type, flags, 1});
  }
  void Open(const char* name, const char* type, uint32_t flags) {
    Leaf(name, type, flags);
    m_Open.push_back(m_Nodes.size() - 1);
    if (m_LastAtDepth.size() <= m_Open.size()) m_LastAtDepth.resize(m_Open.size() + 1, -1);
    m_LastAtDepth[m_Open.size()] = -1;
  }
  void Close() { m_Open.pop_back(); }
  void Mark(size_t index) {
    if (m_LastAtDepth.size() <= m_Open.size()) m_LastAtDepth.resize(m_Open.size() + 1, -1);
    m_LastAtDepth[m_Open.size()] = static_cast<long>(index);
  }

  std::vector<Node> m_Nodes;
  std::vector<size_t> m_Open;
  std::vector<long> m_LastAtDepth;  // per depth, the node visited last there
};

class StoredLayoutReader : public TransferBase {
 public:
  StoredLayoutReader() : TransferBase(0, kMemTempAlloc) {}

  static constexpr bool IsReading() { return true; }
  static constexpr bool IsWriting() { return false; }

  // Paths join field names with "/" below the root (""); array elements are named by their index, and
  // an array's stored count lives at "<path>/size".
  template <class T>
  StoredLayoutReader& Put(const std::string& path, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    m_Values[path] = bytes;
    return *this;
  }
  StoredLayoutReader& PutText(const std::string& path, const std::string& text) {
    m_Values[path] = std::vector<uint8_t>(text.begin(), text.end());
    return *this;
  }
  StoredLayoutReader& PutCount(const std::string& path, int32_t count) { return Put(path + "/size", count); }
  // A stored node without a version has version 1.
  StoredLayoutReader& StoredVersion(const std::string& path, int version) {
    m_Versions[path] = version;
    return *this;
  }

  template <class T>
  void Read(T& object) {
    m_Open.push_back({"", 1});
    object.Transfer(*this);
    m_Open.pop_back();
  }

  void SetVersion(int version) { m_Open.back().declared = version; }
  bool IsCurrentVersion() const { return StoredVersionOfOpenNode() == m_Open.back().declared; }
  bool IsOldVersion(int version) const { return StoredVersionOfOpenNode() == version; }
  bool IsStoredVersionAtMost(int version) const { return StoredVersionOfOpenNode() <= version; }
  bool DidReadLastField() const { return m_DidReadLastField; }
  void Align() {}

  template <class T>
  void Transfer(T& value, const char* name, uint32_t metaFlags = 0) {
    (void)metaFlags;
    const std::string path = Child(name);
    constexpr TransferKind kind = TransferKindOf<T>;
    if constexpr (kind == TransferKind::Plain) {
      m_DidReadLastField = Fetch(path, &value, sizeof(T));
    } else if constexpr (kind == TransferKind::ObjectReference) {
      int32_t instanceID = value.GetInstanceID();
      m_DidReadLastField = Fetch(path, &instanceID, sizeof(instanceID));
      value.SetInstanceID(instanceID);
    } else if constexpr (kind == TransferKind::String) {
      auto found = m_Values.find(path);
      m_DidReadLastField = found != m_Values.end();
      if (m_DidReadLastField) value.assign(reinterpret_cast<const char*>(found->second.data()), found->second.size());
    } else if constexpr (kind == TransferKind::Array) {
      int32_t count = 0;
      if (!Fetch(path + "/size", &count, sizeof(count))) {
        m_DidReadLastField = false;
        return;
      }
      ArrayTransferTraits<T>::ResizeForRead(value, static_cast<size_t>(count), m_MemLabel);
      Descend(path, [&] {
        for (size_t i = 0; i < value.size(); ++i) Transfer(value[i], std::to_string(i).c_str());
      });
      m_DidReadLastField = true;
    } else if constexpr (kind == TransferKind::Pair) {
      Descend(path, [&] {
        Transfer(value.first, "first");
        Transfer(value.second, "second");
      });
      m_DidReadLastField = true;
    } else if constexpr (kind == TransferKind::Record) {
      Descend(path, [&] { value.Transfer(*this); });
      m_DidReadLastField = true;
    } else {
      static_assert(kind == TransferKind::Map);
      int32_t count = 0;
      if (!Fetch(path + "/size", &count, sizeof(count))) {
        m_DidReadLastField = false;
        return;
      }
      value.clear();
      Descend(path, [&] {
        for (int32_t i = 0; i < count; ++i) {
          std::pair<typename T::key_type, typename T::mapped_type> entry{};
          Transfer(entry, std::to_string(i).c_str());
          value.emplace_hint(value.end(), std::move(entry));
        }
      });
      m_DidReadLastField = true;
    }
  }

 private:
  struct OpenNode {
    std::string path;
    int declared;
  };

  std::string Child(const char* name) const {
    const std::string& parent = m_Open.back().path;
    return parent.empty() ? std::string(name) : parent + "/" + name;
  }
  bool Fetch(const std::string& path, void* destination, size_t size) const {
    auto found = m_Values.find(path);
    if (found == m_Values.end() || found->second.size() != size) return false;
    std::memcpy(destination, found->second.data(), size);
    return true;
  }
  int StoredVersionOfOpenNode() const {
    auto found = m_Versions.find(m_Open.back().path);
    return found == m_Versions.end() ? 1 : found->second;
  }
  template <class F>
  void Descend(const std::string& path, F body) {
    m_Open.push_back({path, 1});
    body();
    m_Open.pop_back();
  }

  std::map<std::string, std::vector<uint8_t>> m_Values;
  std::map<std::string, int> m_Versions;
  std::vector<OpenNode> m_Open;
  bool m_DidReadLastField = true;
};

}  // namespace layout_test

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Objects/Object.h"
#include "SerializeTestSupport.h"

namespace layout_test {

// An object's stream through its writer entry.
inline std::vector<uint8_t> ObjectBytes(Object& object, uint32_t flags = 0) {
  return ObjectStreamedBytes(object, flags);
}

// Reads the bytes into the object through its reader entry for Reader.
template <class Reader>
serialize_test::ReadOutcome ReadObject(const std::vector<uint8_t>& bytes, Object& object, uint64_t blockSize = 4096) {
  serialize_test::BufferBlocks blocks(bytes, blockSize);
  Reader reader(0, object.GetMemoryLabel());
  reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
  object.VirtualTransfer(reader);
  const uint64_t position = reader.GetCachedReader().End();
  return {reader.DidFail(), position};
}

// The little- and big-endian streams of a Python writer that prints them as two lines of hex.
struct ReferenceStreams {
  bool ok = false;
  std::vector<uint8_t> little;
  std::vector<uint8_t> big;
};

inline ReferenceStreams RunReferenceWriter(const char* script) {
  ReferenceStreams streams;
  std::vector<std::string> lines;
  if (!python_reference::Run(script, "", &lines) || lines.size() != 2) return streams;
  streams.ok = true;
  streams.little = serialize_test::FromHex(lines[0]);
  streams.big = serialize_test::FromHex(lines[1]);
  return streams;
}

}  // namespace layout_test
