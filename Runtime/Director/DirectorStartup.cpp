// The director's start-up unit: the director player's class registration, and the director manager as a
// runtime static, made when the static initialisers run and gone at clean-up. Linked in, since nothing
// else references this unit.
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Objects/ClassRegistration.h"

namespace {

constexpr ClassImplementation kDirectorClasses[] = {
    ImplementedClass<DirectorPlayer>(),
};

const ClassRegistrationUnit gDirectorClasses(kDirectorClasses);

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
