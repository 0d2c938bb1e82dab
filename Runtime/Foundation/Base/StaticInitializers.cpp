#include "Runtime/Foundation/Base/StaticInitializers.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "Runtime/Foundation/Base/ReportSink.h"

namespace {
constinit StaticInitRegistry gStaticInitRegistry;
}  // namespace

void StaticInitRegistry::Register(StaticInitFunction initialize, StaticInitFunction cleanup, int32_t order,
                                  void* userData) {
  if (m_Count >= kCapacity) {
    // Registrations come while the program loads, perhaps before the log report has installed itself:
    // the sink prints the report on standard output then.
    ReportThroughSink("Too many static initializers registered (the table holds 350).", __FILE__, __LINE__,
                      kLogModeFatal);
    std::exit(-1);
  }
  m_Entries[m_Count++] = StaticInitEntry{order, userData, initialize, cleanup, false};
}

void StaticInitRegistry::RunInitializers() {
  std::sort(m_Entries, m_Entries + m_Count,
            [](const StaticInitEntry& a, const StaticInitEntry& b) { return a.order < b.order; });
  // m_Count is re-read on every step: an initialiser may register more entries behind the walk.
  for (int i = 0; i < m_Count; ++i) {
    StaticInitEntry& entry = m_Entries[i];
    if (entry.initialize == nullptr || entry.done) continue;
    // Marked first, so an initialiser that re-enters the start-up path does not run itself twice.
    entry.done = true;
    entry.initialize(entry.userData);
  }
}

void StaticInitRegistry::RunCleanups() {
  for (int i = m_Count - 1; i >= 0; --i)
    if (m_Entries[i].cleanup != nullptr) m_Entries[i].cleanup(m_Entries[i].userData);
}

const StaticInitEntry& StaticInitRegistry::GetEntry(int index) const {
  assert(index >= 0 && index < m_Count);
  return m_Entries[index];
}

StaticInitRegistry& GetStaticInitRegistry() { return gStaticInitRegistry; }

void RegisterStaticInitAndCleanup(StaticInitFunction initialize, StaticInitFunction cleanup, int32_t order,
                                  void* userData) {
  gStaticInitRegistry.Register(initialize, cleanup, order, userData);
}

void RunStaticInitializers() { gStaticInitRegistry.RunInitializers(); }

void CleanupStaticInitializers() { gStaticInitRegistry.RunCleanups(); }
