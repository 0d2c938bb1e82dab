/*
 * Makes an existing IFile usable through a FileEntry by binding a small forwarding accessor to the
 * entry. Open stores the object as the entry's file handle, and the later calls fetch it from
 * there and forward to it, failing or answering 0 when the handle is null. Close ends the
 * adapter's life as well, so an entry made here serves for one open and close.
 */
#include "Runtime/Foundation/Files/MemoryFileAdapter.h"

#include "Runtime/Foundation/Files/MemoryFile.h"
#include "Runtime/Foundation/Files/MemoryFileData.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

class IFileAdapter : public FileAccessorHandler {
 public:
  IFileAdapter(MemLabel label, IFile* file, bool ownsFile) : m_Label(label), m_File(file), m_OwnsFile(ownsFile) {}

  bool Open(FileEntry& entry, uint32_t, uint32_t) override {
    // The mode argument is ignored: the object was made with its own mode and checks that itself.
    entry.SetFileHandle(m_File);
    return true;
  }
  bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override {
    IFile* file = FileOf(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
  }
  bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override {
    IFile* file = FileOf(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
  }
  bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
               uint64_t& bytesWritten) override {
    IFile* file = FileOf(entry);
    return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
  }
  bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override {
    IFile* file = FileOf(entry);
    return file != nullptr && file->Write(size, data, bytesWritten);
  }
  bool Close(FileEntry& entry) override {
    // Works on m_File and not on the handle, so an entry that was never opened still gives up its
    // object.
    if (m_File != nullptr) {
      m_File->Close();
      // An object that is not owned is closed here, but destroying it remains the caller's task.
      if (m_OwnsFile) DeleteObjectWithLabel(m_File, m_Label);
    }
    // The entry must drop its accessor before the adapter is destroyed, or it would keep a
    // dangling pointer. No member may be touched after the delete below.
    entry.Bind(entry.GetHandler(), nullptr);
    entry.SetFileHandle(nullptr);
    DeleteObjectWithLabel(this, m_Label);
    return true;
  }
  bool Seek(FileEntry& entry, int64_t offset, uint32_t origin) override {
    IFile* file = FileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
  }
  uint64_t GetPosition(const FileEntry& entry) override {
    IFile* file = FileOf(entry);
    return file != nullptr ? file->GetPosition() : 0;
  }
  bool SetFileLength(FileEntry& entry, uint64_t size) override {
    IFile* file = FileOf(entry);
    return file != nullptr && file->SetFileLength(size);
  }
  // Also before the open: the size of the wrapped object.
  uint64_t Size(const FileEntry&) override { return m_File != nullptr ? m_File->Size() : 0; }

 private:
  static IFile* FileOf(const FileEntry& entry) { return static_cast<IFile*>(entry.GetFileHandle()); }

  MemLabel m_Label;
  IFile* m_File;
  bool m_OwnsFile;
};

}  // namespace

FileEntry OpenMemoryFileAdapter(MemLabel label, IFile* file, bool ownsFile) {
  FileEntry entry;
  entry.Bind(nullptr, NewObjectWithLabel<IFileAdapter>(label, __FILE__, __LINE__, label, file, ownsFile));
  return entry;
}

FileEntry CreateMemoryFileEntry(MemLabel label, uint32_t mode, void* data, uint64_t size, bool takeOwnership) {
  MemoryFileData* bytes =
      NewObjectWithLabel<SingleBlockMemoryFileData>(label, __FILE__, __LINE__, label, data, size, takeOwnership);
  // The new data starts with one reference and the file adds a second. The release below brings it
  // back to one, so closing the file destroys the data, and frees the bytes if they are owned.
  MemoryFile* file = NewObjectWithLabel<MemoryFile>(label, __FILE__, __LINE__, label, bytes, mode);
  // The file holds the only reference from here on.
  ThreadSharedObject::Release(bytes, label);
  return OpenMemoryFileAdapter(label, file, true);
}
