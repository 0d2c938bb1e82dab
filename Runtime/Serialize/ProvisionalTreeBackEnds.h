#pragma once
// NOT BUILT YET: stand-ins for the two type-tree back ends, TypeTreeGenerator (describes a class as a
// TypeTree) and TypeTreeMatchingReader (reads data stored under an older TypeTree). They carry the
// public surface that transfer functions and the object entry points call, so that every class's six
// entries compile, but their bodies do nothing: the generator adds no node, and the matching reader
// finds no field (BeginTransfer answers 0), so a read through it leaves every field as it was. The real
// back ends replace this header.
#include <cstdint>

#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TransferTraits.h"
#include "Runtime/Serialize/TypeConversion.h"

class TypeTree;

class TypeTreeGenerator : public TransferBase {
 public:
  TypeTreeGenerator(TypeTree& tree, uint32_t flags, void* objectBase = nullptr, int32_t objectSize = 0)
      : TransferBase(flags, 0), m_Tree(&tree), m_ObjectBase(objectBase), m_ObjectSize(objectSize) {}

  static constexpr bool IsReading() { return false; }
  static constexpr bool IsWriting() { return false; }

  void SetSecondRange(void* base, int32_t size) {
    m_SecondBase = base;
    m_SecondSize = size;
  }

  void BeginTransfer(const char* name, const char* typeName, void* data, uint32_t metaFlags) {
    (void)name, (void)typeName, (void)data, (void)metaFlags;
  }
  void EndTransfer() {}
  void BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, uint32_t metaFlags) {
    (void)name, (void)typeName, (void)count, (void)metaFlags;
  }
  void EndArrayTransfer() {}
  void Align() {}

  template <class T>
  void Transfer(T& data, const char* name = nullptr, uint32_t metaFlags = 0) {
    (void)TransferKindOf<T>;
    (void)data, (void)name, (void)metaFlags;
  }
  void TransferTypeless(uint32_t& byteCount, const char* name = nullptr, uint32_t metaFlags = 0) {
    (void)byteCount, (void)name, (void)metaFlags;
  }
  void TransferTypelessData(uint32_t byteCount, const void* source) { (void)byteCount, (void)source; }
  void TransferStreamingInfo(const char* name, StreamingInfo& info) { (void)name, (void)info; }

 private:
  TypeTree* m_Tree;
  void* m_ObjectBase;
  int32_t m_ObjectSize;
  void* m_SecondBase = nullptr;
  int32_t m_SecondSize = 0;
};

class TypeTreeMatchingReader : public TransferBase {
 public:
  TypeTreeMatchingReader() : TransferBase(0, kMemDefault) {}

  static constexpr bool IsReading() { return true; }
  static constexpr bool IsWriting() { return false; }

  CachedBlockReader& GetCachedReader() { return m_Cache; }

  // 0: the stored data has no such field (the only answer until the reader is built).
  int32_t BeginTransfer(const char* name, const char* typeName, TypeConverter* converter, bool acceptAnyType) {
    (void)name, (void)typeName, (void)acceptAnyType;
    if (converter != nullptr) *converter = nullptr;
    m_DidReadLastField = false;
    return 0;
  }
  void EndTransfer() { m_DidReadLastField = true; }
  bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& count) {
    (void)name, (void)typeName, (void)count;
    return false;
  }
  void EndArrayTransfer() { m_DidReadLastField = true; }
  void SetCurrentTypeName(const char* typeName) { (void)typeName; }

  bool IsCurrentVersion() const { return false; }
  bool IsOldVersion(int version) const {
    (void)version;
    return false;
  }
  bool IsStoredVersionAtMost(int version) const {
    (void)version;
    return false;
  }
  bool DidReadLastField() const { return m_DidReadLastField; }

  void Align() {}
  template <class T>
  void Transfer(T& data, const char* name = nullptr, uint32_t metaFlags = 0) {
    (void)TransferKindOf<T>;
    (void)metaFlags;
    m_DidReadLastField = false;
    BeginTransfer(name, GetTransferTypeString<T>(), nullptr, true);
    (void)data;
  }
  void TransferTypeless(uint32_t& byteCount, const char* name = nullptr, uint32_t metaFlags = 0) {
    (void)byteCount, (void)name, (void)metaFlags;
  }
  void TransferTypelessData(uint32_t byteCount, void* destination) { (void)byteCount, (void)destination; }
  void TransferStreamingInfo(const char* name, StreamingInfo& info) { (void)name, (void)info; }

 private:
  CachedBlockReader m_Cache;
  bool m_DidReadLastField = false;
};
