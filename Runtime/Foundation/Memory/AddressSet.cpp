/*
 * Keeps a set of 16-byte-aligned addresses below 2^48 as a sparse tree of tables that ends in one
 * bitmap per 4 KiB page. Insert, Erase and Contains turn away other addresses, then share one walk
 * to the bitmap and access a single bit of it atomically; only Insert lets the walk add missing
 * tables. Erase leaves emptied tables in place until the destructor, so a concurrent walk does not
 * meet a freed one.
 */
#include "Runtime/Foundation/Memory/AddressSet.h"

#include "Runtime/Foundation/Memory/LowLevelAllocator.h"

namespace {
constexpr int kFanOut = 512;
constexpr int kInnerLevels = 4;                  // indexed by bits 39-47, 30-38, 21-29, 12-20
constexpr int kShifts[kInnerLevels] = {39, 30, 21, 12};
// Four 9-bit indices and 12 page bits cover 48 bits; a higher address would alias a lower one,
// because IndexAt masks the rest away.
constexpr uintptr_t kAddressLimit = uintptr_t(1) << 48;

struct Leaf {
  std::atomic<uint64_t> bits[4];  // one bit per 16-byte slot of a 4 KiB page: bits 4-11
};

inline int IndexAt(uintptr_t a, int level) { return int((a >> kShifts[level]) & (kFanOut - 1)); }
}  // namespace

struct AddressSet::Node {
  std::atomic<void*> children[kFanOut];
};

namespace {
void FreeTree(void* node, int level) {
  if (node == nullptr) return;
  if (level < kInnerLevels) {
    auto* inner = static_cast<std::atomic<void*>*>(node);
    for (int i = 0; i < kFanOut; ++i) FreeTree(inner[i].load(std::memory_order_relaxed), level + 1);
  }
  LowLevelAllocator::Free(node, 0);
}
}  // namespace

// Relaxed loads are enough only because no other thread may still use the set here.
AddressSet::~AddressSet() { FreeTree(m_Root.load(std::memory_order_relaxed), 0); }

// Returns the leaf cast to Node*, or null when it is absent or a table can't be allocated.
AddressSet::Node* AddressSet::Walk(const void* p, bool create) const {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  // The slot of the current node, starting at the root; the last step yields the leaf.
  std::atomic<void*>* slot = reinterpret_cast<std::atomic<void*>*>(const_cast<std::atomic<Node*>*>(&m_Root));
  static_assert(sizeof(std::atomic<void*>) == sizeof(std::atomic<Node*>));
  for (int level = 0; level <= kInnerLevels; ++level) {
    void* node = slot->load(std::memory_order_acquire);
    if (node == nullptr) {
      if (!create) return nullptr;
      const size_t bytes = level < kInnerLevels ? sizeof(Node) : sizeof(Leaf);
      // The memory has to come back zeroed: it is published as it is, and zero means no child or
      // no address.
      void* fresh = LowLevelAllocator::CallocChecked(1, bytes);
      if (fresh == nullptr) return nullptr;
      // Another thread may have put its table here first; then that one is used and ours dropped.
      if (slot->compare_exchange_strong(node, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) {
        node = fresh;
        m_TableBytes.fetch_add(bytes, std::memory_order_relaxed);
      } else {
        // The failed exchange has put the other thread's table into `node`, so the walk goes on
        // with that one.
        LowLevelAllocator::Free(fresh, bytes);
      }
    }
    if (level == kInnerLevels) return static_cast<Node*>(node);
    slot = &static_cast<Node*>(node)->children[IndexAt(a, level)];
  }
  return nullptr;
}

// False means the address was not recorded; inserting it twice returns true both times.
bool AddressSet::Insert(const void* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (a >= kAddressLimit || (a & 15) != 0) return false;
  Leaf* leaf = reinterpret_cast<Leaf*>(Walk(p, true));
  if (leaf == nullptr) return false;
  // Page offset 0x670 is slot 103, so word 1, bit 39. The atomic OR keeps concurrent changes to
  // the word's other bits.
  leaf->bits[(a >> 10) & 3].fetch_or(uint64_t(1) << ((a >> 4) & 63), std::memory_order_release);
  return true;
}

void AddressSet::Erase(const void* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (a >= kAddressLimit || (a & 15) != 0) return;
  if (Leaf* leaf = reinterpret_cast<Leaf*>(Walk(p, false)))
    leaf->bits[(a >> 10) & 3].fetch_and(~(uint64_t(1) << ((a >> 4) & 63)), std::memory_order_release);
}

bool AddressSet::Contains(const void* p) const {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (a >= kAddressLimit || (a & 15) != 0) return false;
  const Leaf* leaf = reinterpret_cast<const Leaf*>(Walk(p, false));
  return leaf != nullptr &&
         (leaf->bits[(a >> 10) & 3].load(std::memory_order_acquire) & (uint64_t(1) << ((a >> 4) & 63))) != 0;
}
