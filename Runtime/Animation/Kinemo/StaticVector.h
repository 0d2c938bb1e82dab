#pragma once
// A fixed-capacity array of a runtime record, stored as "staticvector" { "Array" { "size", "data" } }.
// Writers always store the full capacity as the count. A stored count is outside input: every reader
// fills at most the capacity and leaves the other entries as they were; the streamed readers read and
// drop the elements past the capacity, so the fields after the array are read where they lie.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Serialize/TransferBackEnds.h"

namespace kinemo {

template <class E, uint32_t N>
struct StaticVector {
  E data[N]{};

  static constexpr uint32_t kCapacity = N;
  E& operator[](size_t index) { return data[index]; }
  const E& operator[](size_t index) const { return data[index]; }
  E* begin() { return data; }
  E* end() { return data + N; }
  const E* begin() const { return data; }
  const E* end() const { return data + N; }

  static const char* GetTypeString() { return "staticvector"; }
  static constexpr uint64_t kMinimumStreamedSize = 4 + uint64_t{N} * MinimumStreamedSize<E>();
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);
};

template <class E, uint32_t N>
template <class TransferFunction>
void StaticVector<E, N>::Transfer(TransferFunction& transfer) {
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>) {
    return;  // runtime records hold no object references
  } else if constexpr (std::is_same_v<TransferFunction, TypeTreeGenerator>) {
    int32_t count = static_cast<int32_t>(N);
    transfer.BeginArrayTransfer("Array", "Array", count, 0);
    E element{};
    transfer.Transfer(element, "data");
    transfer.EndArrayTransfer();
  } else if constexpr (std::is_same_v<TransferFunction, TypeTreeMatchingReader>) {
    int32_t count = static_cast<int32_t>(N);
    if (!transfer.BeginArrayTransfer("Array", "Array", count)) return;
    const int32_t kept = std::clamp(count, int32_t{0}, static_cast<int32_t>(N));
    for (int32_t i = 0; i < kept; ++i) transfer.Transfer(data[i], "data");
    transfer.EndArrayTransfer();
  } else if constexpr (TransferFunction::IsReading()) {
    int32_t count = 0;
    transfer.ReadCount(count, MinimumStreamedSize<E>());
    const int32_t kept = std::min(count, static_cast<int32_t>(N));
    for (int32_t i = 0; i < kept; ++i) transfer.Transfer(data[i], "data");
    for (int32_t i = kept; i < count; ++i) {
      E dropped{};
      transfer.Transfer(dropped, "data");
    }
  } else {
    int32_t count = static_cast<int32_t>(N);
    transfer.Transfer(count, "size");
    for (E& element : data) transfer.Transfer(element, "data");
  }
}

}  // namespace kinemo
