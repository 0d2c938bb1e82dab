#pragma once
// The application object of the kit: it makes the delegate from its class name, hands it the
// application's events as the host delivers them, and keeps the main loop's deferred work (what the
// delegate schedules to run after the current event has returned). The headless host scripts the events;
// the window host maps its window system's.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "Platform/Kit/PropertyList.h"

enum class KitApplicationEvent : uint8_t {
  kBecomeActive,
  kResignActive,
  kEnterBackground,
  kEnterForeground,
  kMemoryWarning,
  kTerminate,
  kLocalNotification,         // payload: the notification's fields
  kRemoteNotification,        // payload: the notification's dictionary
  kRemoteNotificationFetch,   // the same, with a completion the delegate answers
  kRegisteredForRemote,       // payload: the device token's data
  kFailedToRegisterForRemote, // payload: the error's description
  kOpenURL,                   // payload: a dictionary of "url", "sourceApplication", "annotation"
};

class KitApplicationDelegate {
 public:
  virtual ~KitApplicationDelegate() = default;
  virtual bool WillFinishLaunching(const PlistValue& launchOptions) { (void)launchOptions; return true; }
  virtual bool DidFinishLaunching(const PlistValue& launchOptions) { (void)launchOptions; return true; }
  virtual void DidBecomeActive() {}
  virtual void WillResignActive() {}
  virtual void DidEnterBackground() {}
  virtual void WillEnterForeground() {}
  virtual void DidReceiveMemoryWarning() {}
  virtual void WillTerminate() {}
  virtual void DidReceiveLocalNotification(const PlistValue& notification) { (void)notification; }
  virtual void DidReceiveRemoteNotification(const PlistValue& payload) { (void)payload; }
  // The completion takes the fetch result (0 new data, 1 none, 2 failed); null when the system gave none.
  virtual void DidReceiveRemoteNotification(const PlistValue& payload, void (*completion)(int result)) {
    (void)payload;
    (void)completion;
  }
  virtual void DidRegisterForRemoteNotifications(const PlistValue& token) { (void)token; }
  virtual void DidFailToRegisterForRemoteNotifications(const PlistValue& error) { (void)error; }
  // Absent parts are null.
  virtual bool OpenURL(const std::string* url, const std::string* sourceApplication, const PlistValue* annotation) {
    (void)url;
    (void)sourceApplication;
    (void)annotation;
    return false;
  }
};

// What the application posts through the default notification center, with the delegate as the object,
// once the delegate has handled the event: launch, activation, resignation, background, foreground,
// termination and a memory warning. The time-change and status-bar notifications are named for
// observers; this kit's hosts never post them.
extern const char* const kKitDidFinishLaunchingNotification;
extern const char* const kKitDidBecomeActiveNotification;
extern const char* const kKitWillResignActiveNotification;
extern const char* const kKitDidEnterBackgroundNotification;
extern const char* const kKitWillEnterForegroundNotification;
extern const char* const kKitWillTerminateNotification;
extern const char* const kKitDidReceiveMemoryWarningNotification;
extern const char* const kKitSignificantTimeChangeNotification;
extern const char* const kKitWillChangeStatusBarFrameNotification;
extern const char* const kKitWillChangeStatusBarOrientationNotification;

// Classes by name: the application makes its delegate from the name its entry gives.
using KitDelegateFactory = KitApplicationDelegate* (*)();
void KitRegisterDelegateClass(const char* name, KitDelegateFactory factory);
// A new object of the class, or null when no class of that name is registered.
KitApplicationDelegate* KitCreateDelegate(const char* name);

namespace KitApplication {
// Makes the delegate of the class and tells it the application launched; false (and no delegate) when
// the class is unknown or the delegate refused the launch.
bool Launch(const char* delegateClassName, const PlistValue& launchOptions = PlistValue::Dictionary());
// The delegate of the launched application, null before the launch and after Finish.
KitApplicationDelegate* Delegate();
// One event for the delegate (the payload as the event's comment says; null for none).
void Deliver(KitApplicationEvent event, const PlistValue* payload = nullptr);
// Drops the delegate and any deferred work (after termination; tests).
void Finish();

// The system dims and locks an idle screen unless the application disabled that (off at start).
void SetIdleTimerDisabled(bool disabled);
bool IsIdleTimerDisabled();

// The status bar over the application's windows (shown at start).
void SetStatusBarHidden(bool hidden);
bool IsStatusBarHidden();

// The device's orientation notifications: generated while begun more often than ended (nested requests
// count). This kit's screens never turn, so none is posted; the state is kept for whoever asks.
void BeginGeneratingDeviceOrientationNotifications();
void EndGeneratingDeviceOrientationNotifications();
bool IsGeneratingDeviceOrientationNotifications();

// Deferred work on the main loop: it runs, in order, on the next RunMainLoop after the current event.
// Any thread may queue work (the main queue of the kit's workers); only the main thread runs it.
void PerformOnMainLoop(void (*work)(void* argument), void* argument);
// Runs the work queued before this call (work queued while running waits for the next call); the number
// of items run.
int RunMainLoop();
// Work queued and not yet run.
int PendingMainLoopWork();
}  // namespace KitApplication
