#include "Platform/Kit/NotificationCenter.h"

#include <algorithm>

KitNotificationCenter& KitNotificationCenter::Default() {
  static KitNotificationCenter center;
  return center;
}

void KitNotificationCenter::AddObserver(void* observer, KitNotificationCallback callback, std::string_view name) {
  if (observer == nullptr || callback == nullptr) return;
  m_Registrations.push_back(Registration{observer, callback, std::string(name), false});
}

void KitNotificationCenter::RemoveObserver(void* observer) {
  for (Registration& registration : m_Registrations)
    if (registration.observer == observer) registration.removed = true;
  m_NeedsCompact = true;
  if (m_Posting == 0) Compact();
}

void KitNotificationCenter::RemoveObserver(void* observer, std::string_view name) {
  for (Registration& registration : m_Registrations)
    if (registration.observer == observer && registration.name == name) registration.removed = true;
  m_NeedsCompact = true;
  if (m_Posting == 0) Compact();
}

void KitNotificationCenter::Post(std::string_view name, const void* object, const PlistValue* userInfo) {
  const KitNotification notification{name, object, userInfo};
  // Indices, not iterators: an observer may register another while it is called.
  const size_t count = m_Registrations.size();
  ++m_Posting;
  for (size_t i = 0; i < count; ++i) {
    const Registration& registration = m_Registrations[i];
    if (registration.removed) continue;
    if (!registration.name.empty() && registration.name != name) continue;
    registration.callback(registration.observer, notification);
  }
  if (--m_Posting == 0 && m_NeedsCompact) Compact();
}

size_t KitNotificationCenter::ObserverCount() const {
  return static_cast<size_t>(std::count_if(m_Registrations.begin(), m_Registrations.end(),
                                           [](const Registration& registration) { return !registration.removed; }));
}

void KitNotificationCenter::Compact() {
  m_Registrations.erase(std::remove_if(m_Registrations.begin(), m_Registrations.end(),
                                       [](const Registration& registration) { return registration.removed; }),
                        m_Registrations.end());
  m_NeedsCompact = false;
}
