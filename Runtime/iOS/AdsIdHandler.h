#pragma once
// Answers requests for the device's advertising identifier, from scripts (a managed callback object)
// and from native listeners. No request stays in flight: each one queues its party, asks the platform,
// and delivers at once to everything queued.
#include <cstdint>
#include <string_view>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Settings/PlatformScriptingHooks.h"

class IAdsIdListener {
 public:
  virtual void OnAdvertisingIdentifier(const EngineString& identifier, bool trackingEnabled,
                                       const EngineString& errorText) = 0;

 protected:
  ~IAdsIdListener() = default;
};

class AdsIdHandler : public NonCopyable {
 public:
  AdsIdHandler();
  ~AdsIdHandler();

  // Main thread only. False when the request could not be queued (no managed runtime, out of memory);
  // the callback is then never called.
  bool RequestAdvertisingIdentifier(ScriptingObject* callback);
  // Listeners are called under the handler's lock and must not add listeners from their callback.
  // False when the listener could not be queued (out of memory).
  bool AddListener(IAdsIdListener* listener);

  // Written by the platform's answer; kept from the last query.
  void SetAdvertisingInfo(std::string_view identifier, bool trackingEnabled);
  const EngineString& GetIdentifier() const { return m_Identifier; }
  bool IsTrackingEnabled() const { return m_TrackingEnabled != 0; }
  const EngineString& GetErrorText() const { return m_ErrorText; }

 private:
  struct ListLinks {
    ListLinks* previous;
    ListLinks* next;
  };
  struct CallbackNode : ListLinks {
    uint32_t gcHandle;
  };
  struct ListenerNode : ListLinks {
    IAdsIdListener* listener;
  };

  static void Append(ListLinks& list, ListLinks* node);
  // Moves every node of list onto the empty list into, leaving list empty.
  static void Detach(ListLinks& list, ListLinks& into);
  static void FreeAll(ListLinks& list);

  EngineString m_Identifier;
  int32_t m_TrackingEnabled = 0;
  EngineString m_ErrorText;
  ListLinks m_Callbacks;
  ListLinks m_Listeners;
  Mutex m_ListenersLock;  // guards m_Listeners
};

AdsIdHandler* GetAdsIdHandler();

// The platform's answer: writes the device's identifier (empty when it has none) and its tracking flag
// into the handler. Always true.
bool GetAdvertisingInfo(AdsIdHandler& handler);
