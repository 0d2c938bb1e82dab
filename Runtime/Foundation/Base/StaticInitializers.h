#pragma once
// The registry of static initialiser and clean-up pairs. Static objects register their pairs while the
// program loads; the engine runs the initialisers in ascending order when it starts and the clean-ups
// in reverse at shutdown. Main thread only, during start-up and shutdown.
#include <cstdint>

using StaticInitFunction = void (*)(void* userData);

struct StaticInitEntry {
  int32_t order;
  void* userData;
  StaticInitFunction initialize;  // may be null
  StaticInitFunction cleanup;     // may be null
  bool done;
};
static_assert(sizeof(void*) != 8 || sizeof(StaticInitEntry) == 40);

class StaticInitRegistry {
 public:
  // Registrations come from the program's own static objects, so this is a build-time budget.
  static constexpr int kCapacity = 350;

  constexpr StaticInitRegistry() = default;

  // Appends a pending entry. A full table stops the process with exit code -1.
  void Register(StaticInitFunction initialize, StaticInitFunction cleanup, int32_t order, void* userData);
  // Sorts by order (equal orders run in no fixed relative order), then runs every pending initialiser.
  // Entries registered by an initialiser are appended and run in the same walk, unsorted. Entries
  // already run are skipped, so calling this again only runs what was registered since.
  void RunInitializers();
  // Runs every clean-up that is set, last entry first, whether or not its initialiser ran.
  void RunCleanups();

  int GetCount() const { return m_Count; }
  const StaticInitEntry& GetEntry(int index) const;

 private:
  int m_Count = 0;
  StaticInitEntry m_Entries[kCapacity] = {};
};

// The process-wide table; constant-initialised so that registrations from any static object are safe.
StaticInitRegistry& GetStaticInitRegistry();

void RegisterStaticInitAndCleanup(StaticInitFunction initialize, StaticInitFunction cleanup, int32_t order,
                                  void* userData);
void RunStaticInitializers();
void CleanupStaticInitializers();

// A static object of this type registers its pair while the program loads.
struct StaticInitRegistrar {
  StaticInitRegistrar(StaticInitFunction initialize, StaticInitFunction cleanup, int32_t order,
                      void* userData) {
    RegisterStaticInitAndCleanup(initialize, cleanup, order, userData);
  }
};
