#pragma once
// The slot storage of playable nodes, recycled through one process-wide pool with five size classes.
// Class c holds arrays made with capacity 4 << c (4, 8, 16, 32, 64 slots); a node whose inputs outgrow
// its storage moves to the next class, and at the last class the arrays simply double.
//
// Acquire and Release are safe from any thread: the walks of script-free graphs run on job workers. Each
// thread parks a few idle storages per class and its share of the in-use counts in a cache of its own,
// in front of the shared lock-free lists, so that steady connection changes take no atomic step; a
// thread's cache goes back to the shared lists when the thread ends. Refill and Destroy belong to the
// main thread, and Destroy to a time when no other thread uses the pool.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class Playable;
class LockFreeStack;

// What an output slot holds for a root that feeds a graph player: a marker value, not an object.
inline Playable* const kPlayerOutputMarker = reinterpret_cast<Playable*>(uintptr_t{2});

inline bool IsPlayableNode(const Playable* p) { return p != nullptr && p != kPlayerOutputMarker; }

// Packed to 12 bytes: a wide node's walk reads its slots in a row, and without the pointer's padding
// they take three quarters of the cache lines (x86 and ARM64 load the unaligned pointer at full speed).
struct __attribute__((packed, aligned(4))) PlayableInputSlot {
  float weight;
  Playable* source;
};
static_assert(sizeof(PlayableInputSlot) == 12);

struct alignas(16) PlayablePortStorage {
  // The pool's free-list link; first, so the storage travels through lock-free stacks as a node.
  PlayablePortStorage* freeListLink = nullptr;
  dynamic_array<PlayableInputSlot> inputs{kMemDynamicArray};
  dynamic_array<Playable*> outputs{kMemDynamicArray};
  int32_t sizeClass = 0;
};

class PlayablePortPool {
 public:
  static constexpr int kSizeClassCount = 5;
  static constexpr size_t CapacityOfClass(int sizeClass) { return size_t{4} << sizeClass; }

  // Creates the five free lists with zero counts (the director manager's start-up does this once).
  static void Create();
  // Frees every idle storage and the lists; storages still owned by nodes are left alone.
  static void Destroy();
  static bool IsCreated();

  // A storage of the class with both arrays empty.
  static PlayablePortStorage* Acquire(int sizeClass);
  static void Release(PlayablePortStorage* storage);
  // The storage with room for more inputs: the next class's (slots copied, the old one released) or,
  // at the last class, the same storage with both capacities doubled.
  static PlayablePortStorage* Grow(PlayablePortStorage* storage);
  // Once a frame: a class drained to empty since the last refill gets as many idle storages again as
  // it has ever created (times the reserve factor), so that steady frames allocate nothing.
  static void Refill();

  struct Counters {
    int32_t created[kSizeClassCount];
    int32_t inUse[kSizeClassCount];
    bool refillNeeded;
  };
  static Counters GetCounters();
};
