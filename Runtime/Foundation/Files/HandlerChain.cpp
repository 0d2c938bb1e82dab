/*
 * Presents several handlers as one, asking them from the last added to the first. Operations that
 * report success stop at the first handler that succeeds. Questions whose false or zero is a real
 * answer go to the handler where the entry exists, and enumeration asks all of them. The list has
 * no lock of its own, so it must be filled before other threads use the chain.
 */
#include "Runtime/Foundation/Files/HandlerChain.h"

#include <cstring>

#include "Runtime/Foundation/Files/FileEntry.h"

HandlerChain::HandlerChain() : m_Handlers(kMemFile) {}

HandlerChain::~HandlerChain() = default;

void HandlerChain::AddHandler(FileSystemHandler* handler) { m_Handlers.push_back(handler); }

// Walks the handlers from the last added to the first and answers at the first success.
#define ORVEX_CHAIN_FIRST_SUCCESS(call)                                           \
  for (size_t i = m_Handlers.size(); i-- > 0;)                                    \
    if (m_Handlers[i]->call) return true;                                         \
  return false

bool HandlerChain::Open(FileEntry& entry, uint32_t mode, uint32_t flags) {
  ORVEX_CHAIN_FIRST_SUCCESS(Open(entry, mode, flags));
}
bool HandlerChain::AcceptsPath(const char* path) const { ORVEX_CHAIN_FIRST_SUCCESS(AcceptsPath(path)); }
bool HandlerChain::IsAbsolutePath(const char* path) const { ORVEX_CHAIN_FIRST_SUCCESS(IsAbsolutePath(path)); }
bool HandlerChain::GetParentPath(const char* path, EngineString& parent) const {
  ORVEX_CHAIN_FIRST_SUCCESS(GetParentPath(path, parent));
}
bool HandlerChain::IsLocked(const FileEntry& entry) { ORVEX_CHAIN_FIRST_SUCCESS(IsLocked(entry)); }
bool HandlerChain::SetFileFlags(const FileEntry& entry, uint32_t mask, uint32_t values) {
  ORVEX_CHAIN_FIRST_SUCCESS(SetFileFlags(entry, mask, values));
}
bool HandlerChain::CreateAsFile(const FileEntry& entry) { ORVEX_CHAIN_FIRST_SUCCESS(CreateAsFile(entry)); }
bool HandlerChain::CreateAsDirectory(const FileEntry& entry) { ORVEX_CHAIN_FIRST_SUCCESS(CreateAsDirectory(entry)); }
// Stops after one deletion: if the handler added last deletes its item, an item with the same path
// in an earlier handler stays and becomes the visible one.
bool HandlerChain::Delete(const FileEntry& entry, bool recursive) {
  ORVEX_CHAIN_FIRST_SUCCESS(Delete(entry, recursive));
}
bool HandlerChain::ResolveSymlink(const FileEntry& entry, FileEntry& target) {
  ORVEX_CHAIN_FIRST_SUCCESS(ResolveSymlink(entry, target));
}
bool HandlerChain::Lock(FileEntry& entry, uint32_t mode) { ORVEX_CHAIN_FIRST_SUCCESS(Lock(entry, mode)); }
bool HandlerChain::Copy(FileEntry& from, FileEntry& to) { ORVEX_CHAIN_FIRST_SUCCESS(Copy(from, to)); }
bool HandlerChain::Move(FileEntry& from, FileEntry& to) { ORVEX_CHAIN_FIRST_SUCCESS(Move(from, to)); }
bool HandlerChain::Exists(const FileEntry& entry) { ORVEX_CHAIN_FIRST_SUCCESS(Exists(entry)); }

#undef ORVEX_CHAIN_FIRST_SUCCESS

// Finds whose answer counts. If the last handler has a file where an earlier one has a folder,
// IsDirectory must be false; taking the first true would let the hidden folder answer instead.
FileSystemHandler* HandlerChain::OwnerOf(const FileEntry& entry) const {
  for (size_t i = m_Handlers.size(); i-- > 0;)
    if (m_Handlers[i]->Exists(entry)) return m_Handlers[i];
  return nullptr;
}

// Zero stands for an entry that no handler has as well as for an empty file, so callers that care
// must ask Exists.
uint64_t HandlerChain::Size(const FileEntry& entry) {
  FileSystemHandler* owner = OwnerOf(entry);
  return owner != nullptr ? owner->Size(entry) : 0;
}

bool HandlerChain::IsDirectory(const FileEntry& entry) {
  FileSystemHandler* owner = OwnerOf(entry);
  return owner != nullptr && owner->IsDirectory(entry);
}

bool HandlerChain::IsSymlink(const FileEntry& entry) {
  FileSystemHandler* owner = OwnerOf(entry);
  return owner != nullptr && owner->IsSymlink(entry);
}

DateTime HandlerChain::GetModificationTime(const FileEntry& entry) {
  FileSystemHandler* owner = OwnerOf(entry);
  return owner != nullptr ? owner->GetModificationTime(entry) : DateTime();
}

// A result equal to the input is read as no answer from that handler, and the next one is tried.
// If none changes the path, it comes back as given.
EngineString HandlerChain::ToAbsolutePath(const char* path) const {
  for (size_t i = m_Handlers.size(); i-- > 0;) {
    EngineString absolute = m_Handlers[i]->ToAbsolutePath(path);
    if (absolute.view() != std::string_view(path)) return absolute;
  }
  return EngineString(path);
}

const char* HandlerChain::GetLastPathComponent(const char* path) const {
  for (size_t i = m_Handlers.size(); i-- > 0;)
    if (const char* component = m_Handlers[i]->GetLastPathComponent(path)) return component;
  return nullptr;
}

// Each handler is called before its result is combined with any, so an earlier success does not
// skip the rest. Items are appended without merging: a name present in two handlers is listed
// twice, the later-added handler's item first.
bool HandlerChain::Enumerate(const FileEntry& folder, dynamic_array<FileEnumerationItem>& items, bool recursive,
                             void* context, uint32_t filter) {
  bool any = false;
  for (size_t i = m_Handlers.size(); i-- > 0;)
    any = m_Handlers[i]->Enumerate(folder, items, recursive, context, filter) || any;
  return any;
}

// Binds to the chain and not to a member, because which handler has the file is only settled per
// operation.
void HandlerChain::AttachEntry(FileEntry& entry) { entry.Bind(this, this); }
