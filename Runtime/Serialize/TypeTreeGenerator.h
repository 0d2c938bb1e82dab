#pragma once
// The back end that describes a class instead of moving its data: each field the transfer function
// visits becomes one TypeTreeNode, in visiting order, with its type name, name, byte size, version,
// array mark, index, meta flags and, when the field lies inside the described object, its byte offset.
// The reader builds a class's current tree this way to compare it with the tree a file stored.
#include <cstdint>
#include <type_traits>
#include <utility>

#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TransferTraits.h"
#include "Runtime/Serialize/TypeTree.h"

class TypeTreeGenerator : public TransferBase {
 public:
  // tree must hold only a fresh root. Fields whose address lies in [objectBase, objectBase +
  // objectSize) get their offset from objectBase recorded.
  TypeTreeGenerator(TypeTree& tree, uint32_t flags, void* objectBase = nullptr, int32_t objectSize = 0)
      : TransferBase(flags, 0), m_Tree(&tree), m_ObjectBase(objectBase), m_ObjectSize(objectSize) {}

  static constexpr bool IsReading() { return false; }
  static constexpr bool IsWriting() { return false; }

  // A second block of the same object (a script component's managed instance); its offsets are
  // recorded with bit 31 set.
  void SetSecondRange(void* base, int32_t size) {
    m_SecondBase = base;
    m_SecondSize = size;
  }

  TypeTree& GetTree() { return *m_Tree; }
  // Null before the first BeginTransfer and after the root closed.
  TypeTreeIterator GetCurrentNode() const { return m_Current; }

  void BeginTransfer(const char* name, const char* typeName, const void* data, uint32_t metaFlags);
  void EndTransfer();
  void BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, uint32_t metaFlags);
  void EndArrayTransfer();
  void SetVersion(int version);
  // Byte size of the node just opened, for values whose width the caller knows.
  void SetCurrentByteSize(int32_t byteSize);
  void Align();

  template <class T>
  void Transfer(T& data, const char* name = nullptr, uint32_t metaFlags = 0) {
    constexpr TransferKind kind = TransferKindOf<T>;
    if constexpr (kind == TransferKind::Plain) {
      BeginTransfer(name, PlainTransferType<T>::GetTypeString(), &data, metaFlags);
      SetCurrentByteSize(static_cast<int32_t>(sizeof(T)));
      EndTransfer();
    } else if constexpr (kind == TransferKind::String) {
      BeginTransfer(name, "string", &data, metaFlags);
      DeclareStringBody();
      EndTransfer();
    } else if constexpr (kind == TransferKind::Array) {
      BeginTransfer(name, "vector", &data, metaFlags);
      int32_t count = 0;
      BeginArrayTransfer("Array", "Array", count, 0);
      // One element, described from a default-constructed one that lies outside the object.
      auto element = typename ArrayTransferTraits<T>::Element();
      Transfer(element, "data");
      EndArrayTransfer();
      EndTransfer();
    } else if constexpr (kind == TransferKind::Map) {
      BeginTransfer(name, "map", &data, metaFlags);
      int32_t count = 0;
      BeginArrayTransfer("Array", "Array", count, 0);
      std::pair<typename T::key_type, typename T::mapped_type> entry{};
      Transfer(entry, "data");
      EndArrayTransfer();
      EndTransfer();
    } else if constexpr (kind == TransferKind::Pair) {
      BeginTransfer(name, "pair", &data, metaFlags);
      Transfer(const_cast<std::remove_const_t<typename T::first_type>&>(data.first), "first");
      Transfer(data.second, "second");
      EndTransfer();
    } else if constexpr (kind == TransferKind::ObjectReference) {
      BeginTransfer(name, T::GetTypeString(), &data, metaFlags);
      DeclareReferenceBody();
      EndTransfer();
    } else {
      BeginTransfer(name, T::GetTypeString(), &data, metaFlags);
      data.Transfer(*this);
      EndTransfer();
    }
  }

  // An array of "TypelessData" with "UInt8" elements, aligned after it.
  void TransferTypeless(uint32_t& byteCount, const char* name = nullptr, uint32_t metaFlags = 0);
  // The bytes themselves add nothing to the tree.
  void TransferTypelessData(uint32_t byteCount, const void* source) { (void)byteCount, (void)source; }
  void TransferStreamingInfo(const char* name, StreamingInfo& info);

 private:
  // "Array" of "char" (meta flag 1) followed by alignment, inside an open "string" node.
  void DeclareStringBody();
  // "m_FileID" and "m_PathID" inside an open reference node.
  void DeclareReferenceBody();
  void DeclareLeaf(const char* name, const char* typeName, const void* data, int32_t byteSize, uint32_t metaFlags);

  TypeTree* m_Tree;
  TypeTreeIterator m_Current;
  void* m_ObjectBase;
  int32_t m_ObjectSize;
  void* m_SecondBase = nullptr;
  int32_t m_SecondSize = 0;
  int32_t m_NodeCounter = 0;
};
