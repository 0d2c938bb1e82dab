#pragma once
// The 32-byte node of the lock-free containers: a link followed by three payload words.
//
// The stack only ever touches `next`, so any record whose first word is its link may be pushed (cast
// to AtomicNode*). The queue moves the payload words between nodes, so its nodes are whole AtomicNodes.
//
// A node that has left a container can still be read by a consumer that loaded it before it left
// (that consumer's compare-and-swap then fails and the values are thrown away). So every access the
// containers make to a node is an atomic one, and an owner that rewrites the payload of a node that has
// been in a queue while other threads still dequeue from it does so through SetData.
#include <cstdint>

struct AtomicNode {
  AtomicNode* next;
  void* data[3];

  void* GetData(int i) const { return __atomic_load_n(&data[i], __ATOMIC_RELAXED); }
  void SetData(int i, void* value) { __atomic_store_n(&data[i], value, __ATOMIC_RELAXED); }
  AtomicNode* LoadNext(int order = __ATOMIC_RELAXED) const { return __atomic_load_n(&next, order); }
  void StoreNext(AtomicNode* value, int order = __ATOMIC_RELAXED) { __atomic_store_n(&next, value, order); }
};

static_assert(sizeof(AtomicNode) == 32, "nodes are handed out by 32-byte node pools");
