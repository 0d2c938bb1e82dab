// The director manager is a runtime static: made when the static initialisers run, gone at clean-up.
// Linked in, since nothing else references this unit.
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Player/DirectorManager.h"

namespace {

DirectorManager* gManager = nullptr;

void CreateDirectorManager(void*) {
  if (gManager == nullptr) gManager = NewObjectWithLabel<DirectorManager>(kMemDirector, __FILE__, __LINE__);
}
void DestroyDirectorManager(void*) {
  DeleteObjectWithLabel(gManager, kMemDirector);
  gManager = nullptr;
}

const StaticInitRegistrar gDirectorRegistrar(&CreateDirectorManager, &DestroyDirectorManager, 0, nullptr);

}  // namespace
