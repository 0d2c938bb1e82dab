/*
 * Syncs particle jobs first, if that module is present, then processes both pending-renderer
 * lists.
 */
#include "Runtime/Camera/PendingRenderers.h"

#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"

void UpdatePendingRenderers() {
  if (IParticleSystem* particles = GetIParticleSystem()) particles->SyncJobs();
  ProcessPendingRendererUpdates(true);
}
