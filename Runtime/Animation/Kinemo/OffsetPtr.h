#pragma once
// The one kind of pointer a runtime record holds: the signed distance in bytes from the field itself to
// its target, 0 for none. A tree of records that points only this way keeps its meaning when its bytes
// are moved together, so a constant can be copied, stored as one blob or placed in any allocator's memory
// without fixing anything up.
#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/TransferTraits.h"

namespace kinemo {

template <class T>
class OffsetPtr {
 public:
  using Target = T;
  OffsetPtr() = default;
  // A copy points where it lies, not where the original pointed: copying a field alone is never right,
  // only moving a whole tree byte for byte.
  OffsetPtr(const OffsetPtr&) = delete;
  OffsetPtr& operator=(const OffsetPtr&) = delete;

  bool IsNull() const { return m_Offset == 0; }
  int64_t GetOffset() const { return m_Offset; }
  T* Get() const {
    if (m_Offset == 0) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + static_cast<intptr_t>(m_Offset));
  }
  void Set(T* target) {
    m_Offset = target == nullptr ? 0
                                 : static_cast<int64_t>(reinterpret_cast<intptr_t>(target) -
                                                        reinterpret_cast<intptr_t>(this));
  }
  OffsetPtr& operator=(T* target) {
    Set(target);
    return *this;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  T& operator[](size_t index) const { return Get()[index]; }

  static const char* GetTypeString() { return "OffsetPtr"; }
  // A pointer streams as its target, so a stored count of pointers is bounded by the targets' size.
  static constexpr uint64_t kMinimumStreamedSize = MinimumStreamedSize<T>();
  // A pointer streams its target inline; what the target needs first (a default record when the field is
  // null) is the constant transfer's (ConstantTransfer.h).
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

 private:
  int64_t m_Offset = 0;
};

static_assert(sizeof(OffsetPtr<int>) == 8 && alignof(OffsetPtr<int>) == 8);

}  // namespace kinemo
