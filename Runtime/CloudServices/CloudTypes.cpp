#include "Runtime/CloudServices/CloudTypes.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace OrvexEngine::CloudWebService {

const char* CloudServiceTypeName(int32_t type) {
  static const char* const kNames[] = {"UnknownType", "Analytics", "EditorAnalytics"};
  return type >= 0 && type < 3 ? kNames[type] : nullptr;
}

CloudEvent* CloudEvent::Create(std::string text, uint32_t flags) {
  return NewObjectWithLabel<CloudEvent>(kMemCloudService, __FILE__, __LINE__, std::move(text), flags);
}

void CloudEvent::Release() {
  if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) DeleteObjectWithLabel(this, kMemCloudService);
}

}  // namespace OrvexEngine::CloudWebService
