/*
 * Converts references between instance IDs and their file form through one process-wide hook
 * table, falling back to a plain form when a hook is null.
 */
#include "Runtime/Serialize/TransferReferenceHooks.h"

namespace {
TransferReferenceHooks gHooks = {};
}

void SetTransferReferenceHooks(const TransferReferenceHooks& hooks) { gHooks = hooks; }

void TransferInstanceIDToFileReference(int32_t instanceID, int32_t* fileID, int64_t* pathID) {
  if (instanceID == 0) {
    *fileID = 0;
    *pathID = 0;
  } else if (gHooks.instanceIDToFileReference != nullptr) {
    gHooks.instanceIDToFileReference(instanceID, fileID, pathID);
  } else {
    *fileID = 0;
    *pathID = instanceID;
  }
}

int32_t TransferFileReferenceToInstanceID(int32_t fileID, int64_t pathID) {
  if (pathID == 0) return 0;
  if (gHooks.fileReferenceToInstanceID != nullptr) return gHooks.fileReferenceToInstanceID(fileID, pathID);
  // Without a hook, (0, 5) gives 5, while (1, 5) or a path ID beyond 32 bits gives 0.
  if (fileID != 0 || pathID < INT32_MIN || pathID > INT32_MAX) return 0;
  return static_cast<int32_t>(pathID);
}
