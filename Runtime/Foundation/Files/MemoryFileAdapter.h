#pragma once
// Any open-file object (IFile) as the accessor handler of an entry that has no handler and no path, so
// that code which reads through a FileAccessor can read a buffer in memory.
//
// The adapter belongs to the entry it was made for: closing that entry's accessor closes the object
// (destroying it when the adapter owns it) and then destroys the adapter.
#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Files/FileEntry.h"

FileEntry OpenMemoryFileAdapter(MemLabel label, IFile* file, bool ownsFile);

// The bytes (borrowed, or owned with takeOwnership) as an entry whose accessor opens them with mode.
FileEntry CreateMemoryFileEntry(MemLabel label, uint32_t mode, void* data, uint64_t size, bool takeOwnership);
