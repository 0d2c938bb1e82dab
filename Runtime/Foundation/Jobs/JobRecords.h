#pragma once
// The process-wide free lists of job groups (with their links) and job records. Every job system
// takes from and gives back to the same lists: a group or record may be recycled by a different
// system than the one that took it, and a thread holding a stale pointer may still read one after it
// left a list, so nothing is freed while any system runs. The lists fill as scheduling first needs
// records; once warm, scheduling allocates nothing.
#include "Runtime/Foundation/Jobs/JobGroup.h"

void CreateJobRecordLists();
// Frees every group, link and record on the lists. No job system may be running.
void DestroyJobRecordLists();
bool AreJobRecordListsCreated();

// Counts the job systems running on the lists, so that freeing them under a running one is caught.
void AddJobRecordUser();
void RemoveJobRecordUser();

// A cleared record (null link, no group), from the list or newly allocated.
JobInfo* TakeJobInfo();
void ReleaseJobInfo(JobInfo* job);
// first..last linked through next.
void ReleaseJobInfos(JobInfo* first, JobInfo* last);

// A group with a cleared state and its link (null next, spare words cleared), ready to be filled.
JobGroup* TakeJobGroup();
// Gives the group back through its current link.
void ReleaseJobGroup(JobGroup* group);

inline JobGroup* GroupOfLink(AtomicNode* link) { return static_cast<JobGroup*>(link->GetData(0)); }
