#pragma once
// Native plug-ins learn about the application's events without replacing its delegate: a listener is an
// object with the methods it has, and registering it observes exactly those, through the kit's default
// notification center. Registering the same object twice delivers every notification twice. There is no
// unregistration: registrations last for the process.
//
// Main thread only.
#include <vector>

#include "Platform/Kit/NotificationCenter.h"

// A listener method: the object registered and the notification (its userInfo is the payload the
// application delegate posted).
using ListenerMethod = void (*)(void* listener, const KitNotification& notification);

struct LifeCycleListener {
  ListenerMethod didFinishLaunching = nullptr;
  ListenerMethod didBecomeActive = nullptr;
  ListenerMethod willResignActive = nullptr;
  ListenerMethod didEnterBackground = nullptr;
  ListenerMethod willEnterForeground = nullptr;
  ListenerMethod willTerminate = nullptr;
};

struct AppDelegateListener : LifeCycleListener {
  ListenerMethod didRegisterForRemoteNotificationsWithDeviceToken = nullptr;
  ListenerMethod didFailToRegisterForRemoteNotificationsWithError = nullptr;
  ListenerMethod didReceiveRemoteNotification = nullptr;
  ListenerMethod didReceiveLocalNotification = nullptr;
  ListenerMethod onOpenURL = nullptr;
  ListenerMethod applicationDidReceiveMemoryWarning = nullptr;
  ListenerMethod applicationSignificantTimeChange = nullptr;
  ListenerMethod applicationWillChangeStatusBarFrame = nullptr;
  ListenerMethod applicationWillChangeStatusBarOrientation = nullptr;
};

void OrvexRegisterLifeCycleListener(void* object, const LifeCycleListener& methods);
// The life-cycle methods, then the application delegate's.
void OrvexRegisterAppDelegateListener(void* object, const AppDelegateListener& methods);

// The root view controller's view and orientation notifications, for objects that follow the engine's
// view (the movie player, the banner). Unregistering removes the object from all seven, however often
// it registered.
struct ViewControllerListener {
  ListenerMethod viewDidLayoutSubviews = nullptr;
  ListenerMethod viewDidDisappear = nullptr;
  ListenerMethod viewWillDisappear = nullptr;
  ListenerMethod viewDidAppear = nullptr;
  ListenerMethod viewWillAppear = nullptr;
  ListenerMethod interfaceWillChangeOrientation = nullptr;
  ListenerMethod interfaceDidChangeOrientation = nullptr;
};
void OrvexRegisterViewControllerListener(void* object, const ViewControllerListener& methods);
void OrvexUnregisterViewControllerListener(void* object);

// A rendering plug-in: told when the main display's surface exists, around its rebuilds and after each
// frame is resolved, and (from its display's start on) of the life-cycle events it has methods for.
struct OrvexDisplaySurfaceBase;
struct RenderingSurfaceParams;
class RenderPluginDelegate {
 public:
  // The optional methods a delegate has, as it declares them.
  enum Method : unsigned {
    kBeforeSurfaceRecreate = 1u << 0,
    kAfterSurfaceRecreate = 1u << 1,
    kFrameResolved = 1u << 2,
    kDidFinishLaunching = 1u << 3,
    kDidBecomeActive = 1u << 4,
    kWillResignActive = 1u << 5,
    kDidEnterBackground = 1u << 6,
    kWillEnterForeground = 1u << 7,
    kWillTerminate = 1u << 8,
  };
  virtual ~RenderPluginDelegate() = default;
  virtual unsigned Methods() const { return 0; }
  bool RespondsTo(Method method) const { return (Methods() & method) != 0; }

  // Keeps the surface (not owned) and registers the life-cycle methods this delegate has.
  virtual void MainDisplayInited(OrvexDisplaySurfaceBase* surface);
  virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* parameters) { (void)parameters; }
  virtual void OnAfterMainDisplaySurfaceRecreate() {}
  virtual void OnFrameResolved() {}
  virtual void DidFinishLaunching(const KitNotification& notification) { (void)notification; }
  virtual void DidBecomeActive(const KitNotification& notification) { (void)notification; }
  virtual void WillResignActive(const KitNotification& notification) { (void)notification; }
  virtual void DidEnterBackground(const KitNotification& notification) { (void)notification; }
  virtual void WillEnterForeground(const KitNotification& notification) { (void)notification; }
  virtual void WillTerminate(const KitNotification& notification) { (void)notification; }

  OrvexDisplaySurfaceBase* MainDisplaySurface() const { return m_MainDisplaySurface; }

 private:
  OrvexDisplaySurfaceBase* m_MainDisplaySurface = nullptr;
};

// Fans every callback out to its delegates, in order, to those that have the method; the launch is not
// forwarded (the array delegate has no launch method). The delegates are not owned.
class RenderPluginArrayDelegate : public RenderPluginDelegate {
 public:
  unsigned Methods() const override;
  void SetDelegates(std::vector<RenderPluginDelegate*> delegates) { m_Delegates = std::move(delegates); }
  const std::vector<RenderPluginDelegate*>& Delegates() const { return m_Delegates; }

  void MainDisplayInited(OrvexDisplaySurfaceBase* surface) override;
  void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* parameters) override;
  void OnAfterMainDisplaySurfaceRecreate() override;
  void OnFrameResolved() override;
  void DidBecomeActive(const KitNotification& notification) override;
  void WillResignActive(const KitNotification& notification) override;
  void DidEnterBackground(const KitNotification& notification) override;
  void WillEnterForeground(const KitNotification& notification) override;
  void WillTerminate(const KitNotification& notification) override;

 private:
  std::vector<RenderPluginDelegate*> m_Delegates;
};
