#include "Runtime/Objects/ObjectReferenceCollector.h"

#include "Runtime/Objects/PPtr.h"

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) {
  if ((metaFlags & kMetaFlagCollectReference) == 0) return instanceID;
  Object* object = PPtr<Object>(instanceID).Resolve();
  if (object == nullptr) return instanceID;
  if (!m_IDs->insert(instanceID).second) return instanceID;
  ReferenceRemapper remapper(0, false);
  remapper.SetGenerateIDFunctor(this);
  object->VirtualTransfer(remapper);
  return instanceID;
}

void CollectObjectReferences(Object& object, std::set<int32_t>& ids) {
  IDCollectorFunctor collector(&ids);
  collector.GenerateInstanceID(object.GetInstanceID(), kMetaFlagCollectReference);
}
