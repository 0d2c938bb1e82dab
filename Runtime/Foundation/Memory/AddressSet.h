#pragma once
// A set of 16-byte-aligned addresses that answers membership for any pointer without reading the
// memory it points to, and without a lock: one bit per 16-byte slot in a four-level table, tables
// created on first use with a compare-and-swap. The system heap cannot say whether it allocated a
// pointer, so an allocator over it records its blocks here.
//
// Tables are never freed while the set lives: a reader may be walking any of them at any time. The
// cost is bounded by the address space the set has ever covered (about 2% of it, in 136-byte leaves
// for every 8 KiB).
#include <atomic>
#include <cstddef>
#include <cstdint>

class AddressSet {
 public:
  AddressSet() = default;
  ~AddressSet();
  AddressSet(const AddressSet&) = delete;
  AddressSet& operator=(const AddressSet&) = delete;

  // False when a table could not be had from the system; p is then not in the set.
  bool Insert(const void* p);
  void Erase(const void* p);
  bool Contains(const void* p) const;

  // Bytes of tables the set holds.
  size_t GetTableBytes() const { return m_TableBytes.load(std::memory_order_relaxed); }

 private:
  struct Node;
  Node* Walk(const void* p, bool create) const;

  // The root is indexed by address bits 39 to 47; user-space addresses on this platform stay below 2^47.
  std::atomic<Node*> m_Root{nullptr};
  mutable std::atomic<size_t> m_TableBytes{0};
};
