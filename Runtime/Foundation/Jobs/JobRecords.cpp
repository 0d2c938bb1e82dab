#include "Runtime/Foundation/Jobs/JobRecords.h"

#include <cassert>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

LockFreeStack* gGroupFreeList = nullptr;
LockFreeStack* gJobFreeList = nullptr;
std::atomic<int32_t> gRecordUsers{0};

}  // namespace

void CreateJobRecordLists() {
  assert(gGroupFreeList == nullptr && gJobFreeList == nullptr);
  gGroupFreeList = LockFreeStack::Create();
  gJobFreeList = LockFreeStack::Create();
  assert(gGroupFreeList != nullptr && gJobFreeList != nullptr);
}

void DestroyJobRecordLists() {
  // Freeing the lists' contents while a system still runs would pull records from under it.
  assert(gRecordUsers.load() == 0 && "every job system must be stopped before the free lists go");
  if (gGroupFreeList == nullptr) return;
  while (AtomicNode* link = gGroupFreeList->Pop()) {
    JobGroup* group = GroupOfLink(link);
    group->~JobGroup();
    FreeWithLabel(group, kMemThread);
    FreeWithLabel(link, kMemThread);
  }
  while (AtomicNode* node = gJobFreeList->Pop()) FreeWithLabel(node, kMemThread);
  LockFreeStack::Destroy(gGroupFreeList);
  LockFreeStack::Destroy(gJobFreeList);
  gGroupFreeList = nullptr;
  gJobFreeList = nullptr;
}

bool AreJobRecordListsCreated() { return gGroupFreeList != nullptr && gJobFreeList != nullptr; }

void AddJobRecordUser() { gRecordUsers.fetch_add(1, std::memory_order_relaxed); }
void RemoveJobRecordUser() { gRecordUsers.fetch_sub(1, std::memory_order_relaxed); }

JobInfo* TakeJobInfo() {
  JobInfo* job;
  if (AtomicNode* node = gJobFreeList->Pop()) {
    job = JobInfo::FromNode(node);
  } else {
    void* memory = AllocateWithLabel(sizeof(JobInfo), alignof(JobInfo), kMemThread, 0, "", __LINE__);
    assert(memory != nullptr && "out of memory for a job record");
    job = new (memory) JobInfo;
  }
  // The link atomically, like every other access to it: a popper holding a stale record can follow
  // links into this one.
  job->StoreNext(nullptr);
  job->SetFunction(nullptr, nullptr);
  job->group = nullptr;
  return job;
}

void ReleaseJobInfo(JobInfo* job) { gJobFreeList->Push(job->AsNode()); }

void ReleaseJobInfos(JobInfo* first, JobInfo* last) { gJobFreeList->PushRange(first->AsNode(), last->AsNode()); }

JobGroup* TakeJobGroup() {
  AtomicNode* link = gGroupFreeList->Pop();
  JobGroup* group;
  if (link != nullptr) {
    group = GroupOfLink(link);
    link->SetData(1, nullptr);
    link->SetData(2, nullptr);
  } else {
    void* linkMemory = AllocateWithLabel(sizeof(AtomicNode), 16, kMemThread, 0, "", __LINE__);
    void* groupMemory = AllocateWithLabel(sizeof(JobGroup), alignof(JobGroup), kMemThread, 0, "", __LINE__);
    assert(linkMemory != nullptr && groupMemory != nullptr && "out of memory for a job group");
    group = new (groupMemory) JobGroup();
    group->state.Clear();
    // Written atomically even though the link is new: a consumer holding a stale node of the kick queue
    // or the free list can follow links into this one before the queue hands it over, and its reads are
    // atomic (the values are thrown away when its compare-and-swap fails).
    link = new (linkMemory) AtomicNode;
    link->SetData(0, group);
    link->SetData(1, nullptr);
    link->SetData(2, nullptr);
  }
  group->link.store(link, std::memory_order_relaxed);
  link->StoreNext(nullptr);
  return group;
}

void ReleaseJobGroup(JobGroup* group) { gGroupFreeList->Push(group->link.load(std::memory_order_relaxed)); }
