#pragma once
// A node pointer and a 64-bit tag that only ever change together, through one 16-byte compare-and-swap
// (`lock cmpxchg16b`, the __sync builtins on a 16-byte value under -mcx16). Every change moves the tag,
// so a swap prepared from a stale pair fails even when the same node is back (the ABA case). The
// instruction is a full barrier, which covers the release, acquire and acquire-release orders the
// lock-free containers need; the loads their loops start from are explicit acquire loads.
#include <cstdint>

#include "Runtime/Foundation/Threads/AtomicNode.h"

static_assert(sizeof(void*) == 8, "the pair is one pointer and one 64-bit tag");

struct alignas(16) TaggedNodePointer {
  struct Pair {
    AtomicNode* head;
    uint64_t tag;
  };

  AtomicNode* LoadNode() const { return reinterpret_cast<AtomicNode*>(__atomic_load_n(&words[0], __ATOMIC_ACQUIRE)); }
  uint64_t LoadTag() const { return __atomic_load_n(&words[1], __ATOMIC_ACQUIRE); }

  // Tag, then node, each with an acquire load: not one atomic read. A swap that then succeeds proves
  // the pair was unchanged from the tag load to the swap, so a link read in between belonged to that
  // pair; a torn read only costs one failed swap.
  Pair LoadHalves() const {
    Pair pair;
    pair.tag = LoadTag();
    pair.head = LoadNode();
    return pair;
  }

  // Both words from one atomic read: a compare-and-swap that stores what it finds is the only single
  // 16-byte read on this processor, and the pair is never const in memory.
  Pair Read() const {
    Bits* p = const_cast<Bits*>(&bits);
    return Unpack(__sync_val_compare_and_swap(p, Bits(0), Bits(0)));
  }

  // One attempt from expected to (node, tag); on failure expected becomes the pair found instead.
  bool Swap(Pair& expected, AtomicNode* node, uint64_t tag) {
    const Bits old = Pack(expected.head, expected.tag);
    const Bits seen = __sync_val_compare_and_swap(&bits, old, Pack(node, tag));
    if (seen == old) return true;
    expected = Unpack(seen);
    return false;
  }

  // Owner only, before other threads can reach the pair.
  void Initialize(AtomicNode* node, uint64_t tag) { bits = Pack(node, tag); }
  // The node word alone, keeping the tag: a reader that loads the halves sees either pair, both
  // consistent. Release, so an acquire load of the node word (or a swap of the pair, which starts at the
  // same address) orders what was written before it.
  void StoreNode(AtomicNode* node) { __atomic_store_n(&words[0], reinterpret_cast<uint64_t>(node), __ATOMIC_RELEASE); }

  using Bits = unsigned __int128;
  static Bits Pack(AtomicNode* node, uint64_t tag) {
    return (static_cast<Bits>(tag) << 64) | reinterpret_cast<uintptr_t>(node);
  }
  static Pair Unpack(Bits b) {
    return {reinterpret_cast<AtomicNode*>(static_cast<uintptr_t>(b)), static_cast<uint64_t>(b >> 64)};
  }

  // Word 0 is the node, word 1 the tag: the layout of the 16-byte value the compare-and-swap sees.
  union {
    Bits bits = 0;
    uint64_t words[2];
  };
};
static_assert(sizeof(TaggedNodePointer) == 16);
