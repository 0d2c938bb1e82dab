/*
 * Keeps one flat list of registrations and walks it in order for each post. Names become small
 * numbers when observers register, and a post looks its number up once, with the last lookup
 * cached, so that the walk compares integers. Removal only marks entries; the marked ones are
 * erased once no post is running, because a post walks the list by index and erasing would shift
 * the entries it has yet to visit.
 */
#include "Platform/Kit/NotificationCenter.h"

#include <algorithm>

KitNotificationCenter& KitNotificationCenter::Default() {
  static KitNotificationCenter center;
  return center;
}

KitNotificationCenter::NameId KitNotificationCenter::Intern(std::string_view name) {
  if (name.empty()) return kAnyName;
  // The size is read before the insertion, so the first name gets 1, the second 2, and 0 stays
  // free for kAnyName. A name already present keeps its number.
  auto [it, added] = m_Names.try_emplace(std::string(name), static_cast<NameId>(m_Names.size() + 1));
  // A name registered now may be the one last looked up as unknown.
  if (added && m_LastId == kUnknownName && m_LastName == name) m_LastId = it->second;
  return it->second;
}

KitNotificationCenter::NameId KitNotificationCenter::Find(std::string_view name) {
  // The empty check keeps the initial state, with nothing looked up yet, from passing as a hit.
  if (name == m_LastName && !m_LastName.empty()) return m_LastId;
  auto it = m_Names.find(name);
  m_LastName.assign(name);
  m_LastId = it != m_Names.end() ? it->second : kUnknownName;
  return m_LastId;
}

void KitNotificationCenter::AddObserver(void* observer, KitNotificationCallback callback, std::string_view name) {
  if (observer == nullptr || callback == nullptr) return;
  m_Registrations.push_back(Registration{observer, callback, Intern(name), false});
}

void KitNotificationCenter::RemoveObserver(void* observer) {
  for (Registration& registration : m_Registrations)
    if (registration.observer == observer) registration.removed = true;
  m_NeedsCompact = true;
  if (m_Posting == 0) Compact();
}

void KitNotificationCenter::RemoveObserver(void* observer, std::string_view name) {
  const NameId id = name.empty() ? kAnyName : Find(name);
  if (id == kUnknownName) return;
  for (Registration& registration : m_Registrations)
    if (registration.observer == observer && registration.name == id) registration.removed = true;
  m_NeedsCompact = true;
  if (m_Posting == 0) Compact();
}

void KitNotificationCenter::Post(std::string_view name, const void* object, const PlistValue* userInfo) {
  const KitNotification notification{name, object, userInfo};
  // An empty name matches only the observers of every name, as before; it is no name of its own.
  const NameId id = name.empty() ? kUnknownName : Find(name);
  // Indices, not iterators: an observer may register another while it is called.
  const size_t count = m_Registrations.size();
  // A depth rather than a flag: an observer may post in turn, and the end of that inner post must
  // not compact the list the outer one is still walking.
  ++m_Posting;
  for (size_t i = 0; i < count; ++i) {
    const Registration& registration = m_Registrations[i];
    if (registration.removed) continue;
    if (registration.name != kAnyName && registration.name != id) continue;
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
