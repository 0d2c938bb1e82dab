#pragma once
// The global list of registered memory pools; the pools on it are destroyed with it at clean-up.
//
// CreateMemoryPoolList and DestroyMemoryPoolList are the static initialiser and clean-up pair of the
// list. Until the static-initialiser registry calls them, whoever owns start-up and shutdown does.
class MemoryPool;

void CreateMemoryPoolList();
// Destroys every registered pool in registration order, frees each pool object under PoolAlloc, then
// frees the list. Nothing when the list does not exist.
void DestroyMemoryPoolList();
// Appends a pool made with NewObjectWithLabel under PoolAlloc. The list is created when missing.
void RegisterMemoryPool(MemoryPool* pool);
// The number of registered pools (0 without a list).
int GetRegisteredMemoryPoolCount();
