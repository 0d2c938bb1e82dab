#include "vm/Assembly.h"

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

const std::vector<const TravikAssemblyDefinition*>& Assembly::GetAllAssemblies() { return LoadedAssemblies(); }

const TravikImage* Assembly::GetImage(const TravikAssemblyDefinition* assembly) {
  return MetadataCache::GetImageFromIndex(assembly->imageIndex);
}

}  // namespace vm
}  // namespace travik
