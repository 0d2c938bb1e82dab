/*
 * Passes naming and messaging on to the owning game object, copes with having none, and lets
 * CheckConsistency mend a link that only the component's side knows about.
 */
#include "Runtime/Objects/GameObjects/Component.h"

#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Serialize/ReferenceRemapper.h"

Component::~Component() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Component)

const char* Component::GetName() const {
  return m_GameObject != nullptr ? m_GameObject->GetName() : ClassIDToName(GetCachedClassID());
}

void Component::SetName(const char* name) {
  if (m_GameObject != nullptr) m_GameObject->SetName(name);
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data) {
  if (m_GameObject != nullptr) m_GameObject->SendMessageAny(message, data);
}

void Component::CheckConsistency() {
  Super::CheckConsistency();
  // An unattached component is consistent as it is; a negative index means the owner's list lacks
  // this component.
  if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) >= 0) return;
  char message[512];
  std::snprintf(message, sizeof(message), "CheckConsistency: GameObject does not reference component %s. Fixing.",
                GetClassName());
  ORVEX_LOG_ERROR_OBJECT(message, m_GameObject->GetInstanceID());
  // The component's own link wins: the owner's list is extended to match it, instead of the link
  // being cleared.
  m_GameObject->AddComponentInternal(this);
}

void Component::CollectReferences(GenerateIDFunctor& collector) const {
  collector.GenerateInstanceID(m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0, 0);
}
