#include "icalls/mscorlib/System.Reflection/ManifestResources.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "os/File.h"
#include "os/MemoryMappedFile.h"
#include "os/NativeMutex.h"
#include "utils/PathUtils.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Runtime.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Reflection {

namespace {

uint32_t ReadUInt32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// One assembly's mapped file and its checked table.
struct LoadedFile {
  const uint8_t* base;
  std::vector<ManifestResources::Entry> entries;
};

// Guards the loaded tables and the handing out of data addresses, so that two threads asking for the same
// resource at once get one address and one mapping.
os::NativeMutex& ResourceMutex() {
  static os::NativeMutex* mutex = new os::NativeMutex();
  return *mutex;
}

std::map<const TravikAssemblyDefinition*, LoadedFile>& LoadedFiles() {
  static auto* files = new std::map<const TravikAssemblyDefinition*, LoadedFile>();
  return *files;
}

// Maps and checks the file; null without a file or for one that fails the checks (with a message then).
const LoadedFile* Load(const TravikAssemblyDefinition* assembly) {
  auto& files = LoadedFiles();
  auto found = files.find(assembly);
  // The runtime's shutdown unmaps every resource file; a table whose mapping went with it is read again.
  if (found != files.end() && vm::Image::GetCachedResourceData(assembly) == found->second.base) return &found->second;
  if (found != files.end()) files.erase(found);

  const std::string path = ManifestResources::FilePath(assembly);
  int32_t error = 0;
  os::FileHandle* handle = os::File::Open(path, os::File::kModeOpen, os::File::kAccessRead, os::File::kShareRead, 0, &error);
  if (handle == os::File::InvalidHandle()) return nullptr;
  const int64_t length = os::File::GetLength(handle, &error);
  void* mapped = length > 0 ? os::MemoryMappedFile::Map(handle, 0, 0) : nullptr;
  if (!os::File::Close(handle, &error)) {
    if (mapped != nullptr) os::MemoryMappedFile::Unmap(mapped, 0);
    return nullptr;
  }
  LoadedFile file{static_cast<const uint8_t*>(mapped), {}};
  if (mapped == nullptr || !ManifestResources::ReadTable(file.base, static_cast<size_t>(length), &file.entries)) {
    if (mapped != nullptr) os::MemoryMappedFile::Unmap(mapped, 0);
    std::fprintf(stderr, "Travik: the resources file %s is damaged (its header or an entry reaches past its end): "
                 "it gives no resources\n", path.c_str());
    return nullptr;
  }
  vm::Image::CacheResourceData(assembly, mapped);
  return &(files[assembly] = std::move(file));
}

}  // namespace

bool ManifestResources::ReadTable(const uint8_t* bytes, size_t size, std::vector<Entry>* entries) {
  entries->clear();
  if (bytes == nullptr || size < 8) return false;
  const uint64_t dataStart = static_cast<uint64_t>(ReadUInt32(bytes)) + 4;
  const uint32_t count = ReadUInt32(bytes + 4);
  if (dataStart < 8 || dataStart > size) return false;
  // Every entry takes at least its two numbers, so a count the header cannot hold fails before any
  // allocation follows it.
  if (count > (dataStart - 8) / 8) return false;
  entries->reserve(count);
  uint64_t cursor = 8;
  uint64_t dataOffset = dataStart;
  for (uint32_t i = 0; i < count; ++i) {
    if (cursor + 8 > dataStart) break;
    const uint32_t dataSize = ReadUInt32(bytes + cursor);
    const uint32_t nameLength = ReadUInt32(bytes + cursor + 4);
    cursor += 8;
    if (nameLength > dataStart - cursor || dataSize > size - dataOffset) break;
    entries->push_back(Entry{reinterpret_cast<const char*>(bytes + cursor), nameLength, dataOffset, dataSize});
    cursor += nameLength;
    dataOffset += dataSize;
  }
  if (entries->size() != count) {
    entries->clear();
    return false;
  }
  return true;
}

std::string ManifestResources::FilePath(const TravikAssemblyDefinition* assembly) {
  const std::string folder = utils::PathUtils::Combine(vm::Runtime::GetDataDir(), "Resources");
  return utils::PathUtils::Combine(folder, std::string(vm::MetadataCache::GetStringFromIndex(assembly->nameIndex)) +
                                               "-resources.dat");
}

const uint8_t* ManifestResources::Find(const TravikAssemblyDefinition* assembly, const std::string& name,
                                       uint32_t* size) {
  if (assembly == nullptr) return nullptr;
  os::NativeMutexLock lock(ResourceMutex());
  const LoadedFile* file = Load(assembly);
  if (file == nullptr) return nullptr;
  for (const Entry& entry : file->entries) {
    if (entry.nameLength != name.size() || memcmp(entry.name, name.data(), name.size()) != 0) continue;
    void* address = vm::Image::GetCachedMemoryMappedResourceFile(assembly, name.c_str());
    if (address == nullptr) {
      address = const_cast<uint8_t*>(file->base + entry.dataOffset);
      vm::Image::CacheMemoryMappedResourceFile(assembly, name.c_str(), static_cast<int32_t>(entry.dataSize), address);
    }
    *size = entry.dataSize;
    return static_cast<const uint8_t*>(address);
  }
  return nullptr;
}

}  // namespace Reflection
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
