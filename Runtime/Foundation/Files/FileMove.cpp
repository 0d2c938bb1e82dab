/*
 * Copies and moves files and folders, also between handlers that cannot do it directly. A move
 * first asks the shared handler, and falls back to copying and then deleting the source when the
 * handlers differ or the error allows it. On that path an existing destination can be set aside as
 * a backup and moved back if the move fails. Failures on the way undo what was copied, and a
 * failed undo is logged with the place where the data remains.
 */
#include "Runtime/Foundation/Files/FileMove.h"

#include <algorithm>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace {

// An upper bound: a 1000-byte file gets a 1000-byte buffer, while 150000 bytes go in pieces of
// 65536, 65536 and 18928.
constexpr uint64_t kCopyBufferSize = 65536;

bool SameHandlers(const FileEntry& a, const FileEntry& b) {
  return a.GetHandler() == b.GetHandler() && a.GetAccessorHandler() == b.GetAccessorHandler();
}

// These two errors mean the handler cannot move directly, though a copy may still work. Other
// errors end the move.
bool IsFallbackError(FileSystemError error) {
  return error == kFileErrorCrossDevice || error == kFileErrorNotSupported;
}

void ReportError(const EngineString& message) { ORVEX_LOG_ERROR(message.c_str()); }

void ReportRollbackError(const char* from, const char* to, const char* backup) {
  const EngineString message = FormatString(
      "Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is located at '%s'",
      from, to, backup);
  ORVEX_LOG_REPORT(kLogModeSizeOverflow, message.c_str(), 0);
}

void ReportCleanupError(const FileEntry& from, const FileEntry& to) {
  ReportError(FormatString("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.",
                           from.Path(), to.Path()));
}

// Removes a partial copy; a failed removal is reported.
void DeleteCopied(FileEntry& from, FileEntry& to, bool recursive) {
  // An unbound destination cannot be deleted and is reported in the same way.
  if (!to.IsBound() || !to.GetHandler()->Delete(to, recursive)) ReportCleanupError(from, to);
}

bool CopyThroughAccessors(FileEntry& from, FileEntry& to) {
  FileAccessor source;
  FileAccessor destination;
  // The source opens first, so one that cannot be read leaves the destination unopened.
  if (!source.Open(from, kFileOpenRead, 0) || !destination.Open(to, kFileOpenWrite, 0)) return false;
  const uint64_t size = from.Size();
  // With no bytes to carry, opening is all there is to do, and a buffer of size 0 is avoided. The
  // destructors close both files.
  if (size == 0) return true;
  const uint64_t bufferSize = std::min(size, kCopyBufferSize);
  void* buffer = AllocateWithLabel(static_cast<size_t>(bufferSize), 16, kMemTempAlloc, 0, __FILE__, __LINE__);
  bool ok = true;
  for (uint64_t written = 0; ok && written < size;) {
    uint64_t bytesRead = 0, bytesWritten = 0;
    // A read that succeeds with nothing before the expected end (the source shrank) ends the copy
    // instead of asking again for ever.
    ok = source.Read(std::min(bufferSize, size - written), buffer, bytesRead) && bytesRead > 0 &&
         destination.Write(bytesRead, buffer, bytesWritten) && bytesWritten == bytesRead;
    written += bytesWritten;
  }
  FreeWithLabel(buffer, kMemTempAlloc);
  // Closed explicitly because the destructor drops the result. A move deletes the source after
  // this copy, so a failed close has to count as a failed copy.
  return ok && destination.Close();
}

// The source is deleted only after the whole copy has succeeded. If a single file cannot be
// deleted, the copy is removed again so that the data stays in one place.
bool MoveByCopyAndDelete(FileEntry& from, FileEntry& to, uint32_t flags) {
  if (!CopyFileOrDirectory(from, to, flags)) {
    DeleteCopied(from, to, true);
    return false;
  }
  if (!from.IsBound()) {
    DeleteCopied(from, to, false);
    return false;
  }
  if (!from.IsDirectory()) {
    if (from.GetHandler()->Delete(from, false)) return true;
    DeleteCopied(from, to, false);
    return false;
  }
  // The folder goes to its "tmp" name first, so a deletion that fails half way leaves it whole to copy
  // back from.
  FileEntry moved(AppendPathExtension(from.Path(), "tmp").c_str());
  if (!SameHandlers(moved, from)) {
    from.SetError(kFileErrorCrossDevice);
    // Without a usable "tmp" name the folder is deleted where it stands.
    moved = from;
  } else if (!from.GetHandler()->Move(from, moved)) {
    if (!IsFallbackError(from.GetError())) {
      DeleteCopied(from, to, true);
      // The rename failed for a reason a copy cannot get round; the source is still in its place,
      // so only the copy goes.
      return false;
    }
    moved = from;
  }
  if (moved.GetHandler()->Delete(moved, true)) return true;
  // The caller looks at the source entry for the error, not at this local one.
  from.SetError(moved.GetError());
  // The deletion may have removed part of the folder, so the source is rebuilt from the complete
  // copy after its remains are cleared. If that fails too, the report names the destination as the
  // backup.
  if (!CopyFileOrDirectory(to, from, kCopyDeleteDestination)) ReportRollbackError(from.Path(), to.Path(), to.Path());
  return false;
}

}  // namespace

bool CopyFileOrDirectory(FileEntry& from, FileEntry& to, uint32_t flags) {
  if (!from.IsBound() || !to.IsBound()) return false;
  // The result is not checked, as there may be nothing to delete.
  if ((flags & kCopyDeleteDestination) != 0) to.GetHandler()->Delete(to, true);
  if (from.IsDirectory()) {
    to.CreateAsDirectory();
    dynamic_array<FileEnumerationItem> items(kMemTempAlloc);
    from.GetHandler()->Enumerate(from, items, false, nullptr, 0);
    // Each item keeps its last path component: "/a/x.txt" copied from "/a" to "/b" becomes
    // "/b/x.txt". Subfolders are handled by the recursion.
    for (const FileEnumerationItem& item : items) {
      FileEntry child(item.path);
      EngineString targetPath(to.Path());
      targetPath += '/';
      targetPath += child.GetLastPathComponent();
      FileEntry target(targetPath.c_str());
      // Children replace their namesakes whatever flags the caller gave; other files in an
      // existing destination folder stay unless the caller asked for deletion. The first failure
      // stops the copy and leaves the earlier items for the caller to remove.
      if (!CopyFileOrDirectory(child, target, kCopyDeleteDestination)) return false;
    }
    return true;
  }
  if (SameHandlers(from, to)) return from.GetHandler()->Copy(from, to);
  return CopyThroughAccessors(from, to);
}

bool MoveFileOrDirectory(FileEntry& from, FileEntry& to, uint32_t flags) {
  // An unbound entry (a refused path) has nothing to move or to clean up.
  if (!from.IsBound() || !to.IsBound()) return false;
  if (SameHandlers(from, to)) {
    if (from.GetHandler()->Move(from, to)) return true;
    if (!IsFallbackError(from.GetError())) return false;
  } else {
    from.SetError(kFileErrorCrossDevice);
  }

  // The low two bits of the flags choose the replace mode. No backup is made when there is nothing
  // at the destination.
  const bool withBackup = (flags & 3) == kMoveReplaceWithBackup && to.IsBound() && to.Exists();
  FileEntry backup;
  if (withBackup) {
    backup.Set(AppendPathExtension(to.Path(), "bak").c_str());
    // A backup under another handler could not be made or undone by a plain move, so this gives up
    // before the destination is touched.
    if (!SameHandlers(backup, to)) {
      to.SetError(kFileErrorCrossDevice);
      return false;
    }
    if (!to.GetHandler()->Move(to, backup)) return false;
    // The backup is a second copy of user data for a moment: keep it out of the device backup.
    backup.GetHandler()->SetFileFlags(backup, 0xB, 0x3);
  }

  if (MoveByCopyAndDelete(from, to, flags)) {
    if (withBackup && (!backup.IsBound() || !backup.GetHandler()->Delete(backup, true)))
      ReportError(FormatString("Unable to delete backup after file move operation from '%s' to '%s'.", from.Path(),
                               to.Path()));
    // A backup that could not be deleted is only logged, since the move itself has succeeded.
    return true;
  }
  // Puts the old destination back. If that fails, its data is still under the backup's path, which
  // the report names.
  if (withBackup) {
    if (!SameHandlers(backup, to)) {
      backup.SetError(kFileErrorCrossDevice);
      ReportRollbackError(from.Path(), to.Path(), backup.Path());
    } else if (!backup.GetHandler()->Move(backup, to)) {
      ReportRollbackError(from.Path(), to.Path(), backup.Path());
    }
  }
  return false;
}
