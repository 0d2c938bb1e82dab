#pragma once
// Copying and moving a file or folder tree between any two entries, also across handlers.
//
// A move inside one handler is that handler's own move (a rename, so a move on one volume never copies
// data). Across handlers it copies and then deletes the source; an existing destination can be kept as a
// backup beside it (extension "bak") and put back when a step fails, and a source folder is first moved
// away to its "tmp" name so that a failed deletion can be walked back.
#include <cstdint>

class FileEntry;

enum : uint32_t {
  // Copy: delete the destination (recursively) before copying.
  kCopyDeleteDestination = 1,
  // Move: keep an existing destination as a backup until the move succeeded (bits 0-1 equal to this).
  kMoveReplaceWithBackup = 2,
};

bool CopyFileOrDirectory(FileEntry& from, FileEntry& to, uint32_t flags);
bool MoveFileOrDirectory(FileEntry& from, FileEntry& to, uint32_t flags);
