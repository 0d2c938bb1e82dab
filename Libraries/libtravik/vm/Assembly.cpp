/*
 * Keeps the process-wide list of registered assemblies, finds entries by name and formats their
 * full display names. Lookups scan in registration order and the first match wins. The list holds
 * borrowed pointers and takes no lock, so callers must keep registration and clearing apart from
 * lookups.
 */
#include "vm/Assembly.h"

#include <cstring>

#include "utils/StringUtils.h"
#include "vm/MetadataCache.h"

namespace travik {
namespace vm {

namespace {

std::vector<const TravikAssemblyDefinition*>& LoadedAssemblies() {
  static std::vector<const TravikAssemblyDefinition*>* const list = new std::vector<const TravikAssemblyDefinition*>();
  return *list;
}

}  // namespace

void Assembly::Register(const TravikAssemblyDefinition* assembly) { LoadedAssemblies().push_back(assembly); }

void Assembly::UnregisterAll() { LoadedAssemblies().clear(); }

// This is the live list, not a copy: a later Register may move its storage and invalidate
// iterators.
const std::vector<const TravikAssemblyDefinition*>& Assembly::GetAllAssemblies() { return LoadedAssemblies(); }

const TravikImage* Assembly::GetImage(const TravikAssemblyDefinition* assembly) {
  return MetadataCache::GetImageFromIndex(assembly->imageIndex);
}

const TravikAssemblyDefinition* Assembly::GetLoadedAssembly(const char* name) {
  for (const TravikAssemblyDefinition* assembly : LoadedAssemblies())
    if (strcmp(MetadataCache::GetStringFromIndex(assembly->nameIndex), name) == 0) return assembly;
  return nullptr;
}

// Tries the assembly name, then the image name: "Foo" is looked up as is, then as "Foo.dll", then
// as "Foo.exe". A name with either suffix never recurses, which ends the search. Matching is
// case-sensitive, and nothing is read from disk.
const TravikAssemblyDefinition* Assembly::Load(const char* name) {
  if (const TravikAssemblyDefinition* assembly = GetLoadedAssembly(name)) return assembly;
  const size_t length = strlen(name);
  if (length >= 4 && (strcmp(name + length - 4, ".dll") == 0 || strcmp(name + length - 4, ".exe") == 0)) {
    for (const TravikAssemblyDefinition* assembly : LoadedAssemblies()) {
      const TravikImage* image = GetImage(assembly);
      if (image != nullptr && strcmp(image->name, name) == 0) return assembly;
    }
    return nullptr;
  }
  if (const TravikAssemblyDefinition* assembly = Load((std::string(name) + ".dll").c_str())) return assembly;
  return Load((std::string(name) + ".exe").c_str());
}

std::string AssemblyName::FormatFullName(const TravikAssemblyDefinition* assembly) {
  std::string text = MetadataCache::GetStringFromIndex(assembly->nameIndex);
  text += utils::StringUtils::Printf(", Version=%d.%d.%d.%d", assembly->major, assembly->minor, assembly->build,
                                     assembly->revision);
  text += ", Culture=";
  text += assembly->cultureIndex == -1 ? "neutral" : MetadataCache::GetStringFromIndex(assembly->cultureIndex);
  text += ", PublicKeyToken=";
  if (assembly->publicKeyToken[0] != 0) {
    for (uint8_t byte : assembly->publicKeyToken) text += utils::StringUtils::Printf("%02x", byte);
  } else {
    text += "null";
  }
  if ((assembly->flags & 0x100) != 0) text += ", Retargetable=Yes";
  return text;
}

}  // namespace vm
}  // namespace travik
