#pragma once
// The process-wide free lists of job groups (with their links) and job records, with a small cache
// per thread in front of them. Every job system takes from and gives back to the same lists: a group
// or record may be recycled by a different system than the one that took it, and a thread holding a
// stale pointer may still read one after it left a list, so nothing is freed while any system runs.
// Records are made in chunks as scheduling first needs them (the engine's job system reserves what its
// threads can hold up front); once warm, scheduling allocates nothing.
//
// Why a cache per thread: records are taken by the threads that schedule and given back by the ones
// that run, so a single list is a line every thread fights over, once per job. Each thread keeps up to
// two batches' worth of addresses of its own and trades whole batches (records by address, not chained
// through the records) with the shared lists, a few compare-and-swaps per batch; with the addresses in
// hand it fetches the records it will hand out next before they are needed, since nearly every one was
// last written by another thread. A cache lives as long as its thread or the lists, whichever ends
// first: a thread's exit gives its records back, and the lists' destruction frees every chunk and
// batch, whatever cache still names them.
#include "Runtime/Foundation/Jobs/JobGroup.h"

// Records travel between a thread's cache and the shared lists in batches of this many, and a cache
// holds up to two batches of each kind: an idle thread can keep that many groups, and as many job
// records, out of the shared lists.
constexpr int32_t kJobRecordBatch = 128;
constexpr int32_t kJobRecordsCachedPerThread = 2 * kJobRecordBatch;

void CreateJobRecordLists();
// Makes `batches` batches of each kind of record up front, in the shared lists: with as many as the
// caches of every thread that runs jobs can hold, and some to spare for the records in flight, scheduling
// allocates nothing from the first frame on, instead of once each worker's cache has filled.
void ReserveJobRecords(int32_t batches);
// Frees every group, link and record ever made. No job system may be running.
void DestroyJobRecordLists();
bool AreJobRecordListsCreated();

// Counts the job systems running on the lists, so that freeing them under a running one is caught.
void AddJobRecordUser();
void RemoveJobRecordUser();

// A cleared record (null link, no group).
JobInfo* TakeJobInfo();
void ReleaseJobInfo(JobInfo* job);
// first..last linked through next.
void ReleaseJobInfos(JobInfo* first, JobInfo* last);

// A group with its link (null next, spare words cleared), ready to be filled.
JobGroup* TakeJobGroup();
// Gives the group back through its current link.
void ReleaseJobGroup(JobGroup* group);

// Hands the calling thread's cached batches back to the shared lists (a worker leaving its loop).
void FlushThreadJobRecords();

inline JobGroup* GroupOfLink(AtomicNode* link) { return static_cast<JobGroup*>(link->GetData(0)); }
