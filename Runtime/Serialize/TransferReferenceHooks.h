#pragma once
// The two conversions between an in-memory reference (instance ID) and its file form (file ID, path ID).
// They belong to the persistent manager, which the serialization layer cannot see; the object model
// installs them at start-up. Without them a reference's file form is (0, instance ID).
#include <cstdint>

struct TransferReferenceHooks {
  int32_t (*fileReferenceToInstanceID)(int32_t fileID, int64_t pathID);
  void (*instanceIDToFileReference)(int32_t instanceID, int32_t* fileID, int64_t* pathID);
};

// Copies the table; null entries fall back to the (0, instance ID) form.
void SetTransferReferenceHooks(const TransferReferenceHooks& hooks);

// (0, 0) for instance ID 0.
void TransferInstanceIDToFileReference(int32_t instanceID, int32_t* fileID, int64_t* pathID);
// 0 for path ID 0 and for references that cannot be resolved.
int32_t TransferFileReferenceToInstanceID(int32_t fileID, int64_t pathID);
