#pragma once
// Notifications by name: the application posts its events (opened addresses, local and remote
// notifications, orientation changes) and plug-ins observe the ones they care for. An observer is any
// object with a function per name; registering the same pair twice delivers twice, as the platform does.
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Kit/PropertyList.h"

struct KitNotification {
  std::string_view name;
  const void* object = nullptr;   // the poster (the application's delegate for its events)
  const PlistValue* userInfo = nullptr;  // null when the poster gave none
};

using KitNotificationCallback = void (*)(void* observer, const KitNotification& notification);

class KitNotificationCenter {
 public:
  // The process's center.
  static KitNotificationCenter& Default();

  // The callback runs for every notification of that name (an empty name: of every name) posted from now.
  void AddObserver(void* observer, KitNotificationCallback callback, std::string_view name);
  // Every registration of the observer, or only those for one name. Safe while a post is delivering:
  // a removed registration is not called any more.
  void RemoveObserver(void* observer);
  void RemoveObserver(void* observer, std::string_view name);
  // Delivers in registration order; observers added while delivering first hear the next post.
  void Post(std::string_view name, const void* object, const PlistValue* userInfo = nullptr);

  size_t ObserverCount() const;

 private:
  // Names are kept once each and matched by their number: a post finds its name's number once, then each
  // registration is one integer comparison. 0 is every name (an empty name).
  using NameId = uint32_t;
  static constexpr NameId kAnyName = 0;
  static constexpr NameId kUnknownName = UINT32_MAX;  // a posted name nobody registered for
  struct Registration {
    void* observer;
    KitNotificationCallback callback;
    NameId name;
    bool removed;
  };
  NameId Intern(std::string_view name);
  NameId Find(std::string_view name);
  void Compact();

  std::vector<Registration> m_Registrations;
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
  };
  std::unordered_map<std::string, NameId, NameHash, std::equal_to<>> m_Names;
  // The last name looked up, so that repeated posts of one name compare its text once.
  std::string m_LastName;
  NameId m_LastId = kUnknownName;
  int m_Posting = 0;
  bool m_NeedsCompact = false;
};
