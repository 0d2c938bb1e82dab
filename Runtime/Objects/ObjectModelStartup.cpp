// The object model's static-initialiser pairs. They live in a unit of their own, linked as an object
// library, so that a static archive cannot drop them.
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Lifecycle/ScreenCapture.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Runtime/Serialize/TransferReferenceHooks.h"

namespace {

// References in transfers convert through the object model, which asks the persistent manager.
int32_t TransferFileToInstance(int32_t fileID, int64_t pathID) { return FileReferenceToInstanceID({fileID, pathID}); }
void TransferInstanceToFile(int32_t instanceID, int32_t* fileID, int64_t* pathID) {
  const FileReference reference = InstanceIDToFileReference(instanceID);
  *fileID = reference.fileID;
  *pathID = reference.pathID;
}
void InstallTransferReferenceHooks(void*) {
  SetTransferReferenceHooks({&TransferFileToInstance, &TransferInstanceToFile});
}
void RemoveTransferReferenceHooks(void*) { SetTransferReferenceHooks({}); }

const StaticInitRegistrar gTransferReferenceRegistrar(&InstallTransferReferenceHooks, &RemoveTransferReferenceHooks,
                                                      0, nullptr);
const StaticInitRegistrar gObjectModelRegistrar(&InitializeObjectModel, &CleanupObjectModel, 0, nullptr);
const StaticInitRegistrar gEventNodePoolRegistrar(&CreateEventNodePool, &DestroyEventNodePool, 0, nullptr);
// The declared component messages, listed before any class indexes them.
const StaticInitRegistrar gBuiltinMessagesRegistrar(&RegisterBuiltinMessages, &CleanupRegisteredMessageList, 0, nullptr);
// Encodes and writes screenshots, one file at a time.
const StaticInitRegistrar gScreenshotThreadRegistrar(&CreateScreenshotThread, &DestroyScreenshotThread, 0, nullptr);
}  // namespace
