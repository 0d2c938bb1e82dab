/*
 * Runs the application's life cycle around one process-wide state: a delegate class is registered
 * by name, launched, sent events, and destroyed at the end. Life-cycle events reach the delegate
 * first and then go out as notifications, while those carrying a payload reach the delegate alone.
 * Work for the main loop waits in a queue that other threads may fill; that queue is the one part
 * of the state under a lock, so the rest must stay on one thread.
 */
#include "Platform/Kit/Application.h"

#include "Platform/Kit/NotificationCenter.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

const char* const kKitDidFinishLaunchingNotification = "KitApplicationDidFinishLaunching";
const char* const kKitDidBecomeActiveNotification = "KitApplicationDidBecomeActive";
const char* const kKitWillResignActiveNotification = "KitApplicationWillResignActive";
const char* const kKitDidEnterBackgroundNotification = "KitApplicationDidEnterBackground";
const char* const kKitWillEnterForegroundNotification = "KitApplicationWillEnterForeground";
const char* const kKitWillTerminateNotification = "KitApplicationWillTerminate";
const char* const kKitDidReceiveMemoryWarningNotification = "KitApplicationDidReceiveMemoryWarning";
const char* const kKitSignificantTimeChangeNotification = "KitApplicationSignificantTimeChange";
const char* const kKitWillChangeStatusBarFrameNotification = "KitApplicationWillChangeStatusBarFrame";
const char* const kKitWillChangeStatusBarOrientationNotification = "KitApplicationWillChangeStatusBarOrientation";

namespace {

void PostFor(const char* name, KitApplicationDelegate* delegate) {
  KitNotificationCenter::Default().Post(name, delegate);
}

// The argument is a bare pointer: whoever posts it keeps it valid until the work runs, and nothing
// here frees it if the work is dropped.
struct DeferredWork {
  void (*work)(void*);
  void* argument;
};

struct ApplicationState {
  std::map<std::string, KitDelegateFactory> classes;
  std::unique_ptr<KitApplicationDelegate> delegate;
  // The kit's worker threads (the media kit's loads) post here too, so the queue has its own lock.
  std::mutex deferredLock;
  std::vector<DeferredWork> deferred;
  bool idleTimerDisabled = false;
  bool statusBarHidden = false;
  int orientationNotificationRequests = 0;
};

// Built on first use, so a registration made while another file's static objects are being
// constructed already finds the map ready.
ApplicationState& State() {
  static ApplicationState state;
  return state;
}

// Null for a missing payload, a missing key or a value that is not a string. The result points
// into the payload and lasts no longer than it does.
const std::string* FindText(const PlistValue* payload, const char* key) {
  if (payload == nullptr) return nullptr;
  const PlistValue* value = payload->Find(key);
  return value != nullptr && value->GetKind() == PlistValue::Kind::kString ? &value->GetString() : nullptr;
}

// Lets delegate methods take a reference even when the event came without a payload; the shared
// empty value is static, so that reference stays valid.
const PlistValue& OrEmpty(const PlistValue* payload) {
  static const PlistValue none;
  return payload != nullptr ? *payload : none;
}

}  // namespace

// A null factory removes the name, and a second registration under the same name replaces the
// first. The map keeps its own copy of the name.
void KitRegisterDelegateClass(const char* name, KitDelegateFactory factory) {
  if (name == nullptr) return;
  if (factory == nullptr) {
    State().classes.erase(name);
  } else {
    State().classes[name] = factory;
  }
}

// Null for a null or unknown name. The caller owns the result; Launch puts it in the state's
// unique_ptr.
KitApplicationDelegate* KitCreateDelegate(const char* name) {
  if (name == nullptr) return nullptr;
  const auto found = State().classes.find(name);
  return found != State().classes.end() ? found->second() : nullptr;
}

namespace KitApplication {

// The new delegate is created before reset destroys the previous one, and it is already what
// Delegate() returns while its launch methods run.
bool Launch(const char* delegateClassName, const PlistValue& launchOptions) {
  ApplicationState& state = State();
  state.delegate.reset(KitCreateDelegate(delegateClassName));
  if (state.delegate == nullptr) return false;
  // A false from the first method skips the second; either refusal destroys the delegate, and no
  // launch notification is posted.
  if (!state.delegate->WillFinishLaunching(launchOptions) || !state.delegate->DidFinishLaunching(launchOptions)) {
    state.delegate.reset();
    return false;
  }
  PostFor(kKitDidFinishLaunchingNotification, state.delegate.get());
  return true;
}

KitApplicationDelegate* Delegate() { return State().delegate.get(); }

// Events that arrive before a successful launch or after Finish are dropped, notification
// included.
void Deliver(KitApplicationEvent event, const PlistValue* payload) {
  KitApplicationDelegate* delegate = Delegate();
  if (delegate == nullptr) return;
  switch (event) {
    case KitApplicationEvent::kBecomeActive:
      delegate->DidBecomeActive();
      PostFor(kKitDidBecomeActiveNotification, delegate);
      break;
    case KitApplicationEvent::kResignActive:
      delegate->WillResignActive();
      PostFor(kKitWillResignActiveNotification, delegate);
      break;
    case KitApplicationEvent::kEnterBackground:
      delegate->DidEnterBackground();
      PostFor(kKitDidEnterBackgroundNotification, delegate);
      break;
    case KitApplicationEvent::kEnterForeground:
      delegate->WillEnterForeground();
      PostFor(kKitWillEnterForegroundNotification, delegate);
      break;
    case KitApplicationEvent::kMemoryWarning:
      delegate->DidReceiveMemoryWarning();
      PostFor(kKitDidReceiveMemoryWarningNotification, delegate);
      break;
    case KitApplicationEvent::kTerminate:
      delegate->WillTerminate();
      PostFor(kKitWillTerminateNotification, delegate);
      break;
    case KitApplicationEvent::kLocalNotification:
      delegate->DidReceiveLocalNotification(OrEmpty(payload));
      break;
    case KitApplicationEvent::kRemoteNotification:
      delegate->DidReceiveRemoteNotification(OrEmpty(payload));
      break;
    case KitApplicationEvent::kRemoteNotificationFetch:
      // Same payload as the plain remote notification, but the second argument selects the other
      // overload; it is null here.
      delegate->DidReceiveRemoteNotification(OrEmpty(payload), nullptr);
      break;
    case KitApplicationEvent::kRegisteredForRemote:
      delegate->DidRegisterForRemoteNotifications(OrEmpty(payload));
      break;
    case KitApplicationEvent::kFailedToRegisterForRemote:
      delegate->DidFailToRegisterForRemoteNotifications(OrEmpty(payload));
      break;
    case KitApplicationEvent::kOpenURL:
      // Both texts may be null, while the annotation is passed on whatever its kind. All three
      // point into the payload, so a delegate that needs them later must copy them.
      delegate->OpenURL(FindText(payload, "url"), FindText(payload, "sourceApplication"),
                        payload != nullptr ? payload->Find("annotation") : nullptr);
      break;
  }
}

void Finish() {
  // The delegate goes before the lock is taken: the mutex is not recursive, and a destructor that
  // posts work would otherwise block on it. Work posted that way is discarded below without being
  // run.
  State().delegate.reset();
  std::lock_guard<std::mutex> lock(State().deferredLock);
  State().deferred.clear();
}

void SetIdleTimerDisabled(bool disabled) { State().idleTimerDisabled = disabled; }
bool IsIdleTimerDisabled() { return State().idleTimerDisabled; }

void SetStatusBarHidden(bool hidden) { State().statusBarHidden = hidden; }
bool IsStatusBarHidden() { return State().statusBarHidden; }

void BeginGeneratingDeviceOrientationNotifications() { ++State().orientationNotificationRequests; }
void EndGeneratingDeviceOrientationNotifications() {
  // An end without a begin is ignored, so the count cannot go below zero.
  if (State().orientationNotificationRequests > 0) --State().orientationNotificationRequests;
}
bool IsGeneratingDeviceOrientationNotifications() { return State().orientationNotificationRequests > 0; }

void PerformOnMainLoop(void (*work)(void*), void* argument) {
  if (work == nullptr) return;
  std::lock_guard<std::mutex> lock(State().deferredLock);
  State().deferred.push_back(DeferredWork{work, argument});
}

// The queue is swapped out under the lock and run after its release, so work may itself post more.
// That lands in the emptied queue and waits for the next call: with two items queued, the first of
// which posts a third, this call returns 2 and leaves 1 pending.
int RunMainLoop() {
  std::vector<DeferredWork> batch;
  {
    std::lock_guard<std::mutex> lock(State().deferredLock);
    batch.swap(State().deferred);
  }
  for (const DeferredWork& item : batch) item.work(item.argument);
  return static_cast<int>(batch.size());
}

int PendingMainLoopWork() {
  std::lock_guard<std::mutex> lock(State().deferredLock);
  return static_cast<int>(State().deferred.size());
}

}  // namespace KitApplication
