#include "Classes/PluginBase/LifeCycleListener.h"

#include <iterator>

#include "Platform/Kit/Application.h"

namespace {

void Observe(void* object, ListenerMethod method, const char* name) {
  if (method != nullptr) KitNotificationCenter::Default().AddObserver(object, method, name);
}

// The delegate's life-cycle methods as listener methods.
template <void (RenderPluginDelegate::*Method)(const KitNotification&)>
void Forward(void* object, const KitNotification& notification) {
  (static_cast<RenderPluginDelegate*>(object)->*Method)(notification);
}

}  // namespace

void OrvexRegisterLifeCycleListener(void* object, const LifeCycleListener& methods) {
  Observe(object, methods.didFinishLaunching, kKitDidFinishLaunchingNotification);
  Observe(object, methods.didBecomeActive, kKitDidBecomeActiveNotification);
  Observe(object, methods.willResignActive, kKitWillResignActiveNotification);
  Observe(object, methods.didEnterBackground, kKitDidEnterBackgroundNotification);
  Observe(object, methods.willEnterForeground, kKitWillEnterForegroundNotification);
  Observe(object, methods.willTerminate, kKitWillTerminateNotification);
}

namespace {
const char* const kViewControllerNotifications[] = {
    "kOrvexViewDidLayoutSubviews", "kOrvexViewDidDisappear", "kOrvexViewWillDisappear", "kOrvexViewDidAppear",
    "kOrvexViewWillAppear", "kOrvexInterfaceWillChangeOrientation", "kOrvexInterfaceDidChangeOrientation"};
}  // namespace

void OrvexRegisterViewControllerListener(void* object, const ViewControllerListener& methods) {
  const ListenerMethod table[] = {methods.viewDidLayoutSubviews,          methods.viewDidDisappear,
                                  methods.viewWillDisappear,              methods.viewDidAppear,
                                  methods.viewWillAppear,                 methods.interfaceWillChangeOrientation,
                                  methods.interfaceDidChangeOrientation};
  for (size_t i = 0; i < std::size(table); ++i) Observe(object, table[i], kViewControllerNotifications[i]);
}

void OrvexUnregisterViewControllerListener(void* object) {
  for (const char* name : kViewControllerNotifications) KitNotificationCenter::Default().RemoveObserver(object, name);
}

void OrvexRegisterAppDelegateListener(void* object, const AppDelegateListener& methods) {
  OrvexRegisterLifeCycleListener(object, methods);
  Observe(object, methods.didRegisterForRemoteNotificationsWithDeviceToken,
          "kOrvexDidRegisterForRemoteNotificationsWithDeviceToken");
  Observe(object, methods.didFailToRegisterForRemoteNotificationsWithError,
          "kOrvexDidFailToRegisterForRemoteNotificationsWithError");
  Observe(object, methods.didReceiveRemoteNotification, "kOrvexDidReceiveRemoteNotification");
  Observe(object, methods.didReceiveLocalNotification, "kOrvexDidReceiveLocalNotification");
  Observe(object, methods.onOpenURL, "kOrvexOnOpenURL");
  Observe(object, methods.applicationDidReceiveMemoryWarning, kKitDidReceiveMemoryWarningNotification);
  Observe(object, methods.applicationSignificantTimeChange, kKitSignificantTimeChangeNotification);
  Observe(object, methods.applicationWillChangeStatusBarFrame, kKitWillChangeStatusBarFrameNotification);
  Observe(object, methods.applicationWillChangeStatusBarOrientation, kKitWillChangeStatusBarOrientationNotification);
}

void RenderPluginDelegate::MainDisplayInited(OrvexDisplaySurfaceBase* surface) {
  m_MainDisplaySurface = surface;
  LifeCycleListener methods;
  if (RespondsTo(kDidFinishLaunching)) methods.didFinishLaunching = &Forward<&RenderPluginDelegate::DidFinishLaunching>;
  if (RespondsTo(kDidBecomeActive)) methods.didBecomeActive = &Forward<&RenderPluginDelegate::DidBecomeActive>;
  if (RespondsTo(kWillResignActive)) methods.willResignActive = &Forward<&RenderPluginDelegate::WillResignActive>;
  if (RespondsTo(kDidEnterBackground)) methods.didEnterBackground = &Forward<&RenderPluginDelegate::DidEnterBackground>;
  if (RespondsTo(kWillEnterForeground))
    methods.willEnterForeground = &Forward<&RenderPluginDelegate::WillEnterForeground>;
  if (RespondsTo(kWillTerminate)) methods.willTerminate = &Forward<&RenderPluginDelegate::WillTerminate>;
  OrvexRegisterLifeCycleListener(this, methods);
}

unsigned RenderPluginArrayDelegate::Methods() const {
  return kBeforeSurfaceRecreate | kAfterSurfaceRecreate | kFrameResolved | kDidBecomeActive | kWillResignActive |
         kDidEnterBackground | kWillEnterForeground | kWillTerminate;
}

void RenderPluginArrayDelegate::MainDisplayInited(OrvexDisplaySurfaceBase* surface) {
  RenderPluginDelegate::MainDisplayInited(surface);
  for (RenderPluginDelegate* delegate : m_Delegates) delegate->MainDisplayInited(surface);
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* parameters) {
  for (RenderPluginDelegate* delegate : m_Delegates)
    if (delegate->RespondsTo(kBeforeSurfaceRecreate)) delegate->OnBeforeMainDisplaySurfaceRecreate(parameters);
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate() {
  for (RenderPluginDelegate* delegate : m_Delegates)
    if (delegate->RespondsTo(kAfterSurfaceRecreate)) delegate->OnAfterMainDisplaySurfaceRecreate();
}

void RenderPluginArrayDelegate::OnFrameResolved() {
  for (RenderPluginDelegate* delegate : m_Delegates)
    if (delegate->RespondsTo(kFrameResolved)) delegate->OnFrameResolved();
}

void RenderPluginArrayDelegate::DidBecomeActive(const KitNotification& notification) {
  for (RenderPluginDelegate* delegate : m_Delegates)
    if (delegate->RespondsTo(kDidBecomeActive)) delegate->DidBecomeActive(notification);
}

void RenderPluginArrayDelegate::WillResignActive(const KitNotification& notification) {
  for (RenderPluginDelegate* delegate : m_Delegates)
    if (delegate->RespondsTo(kWillResignActive)) delegate->WillResignActive(notification);
}

void RenderPluginArrayDelegate::DidEnterBackground(const KitNotification& notification) {
  for (RenderPluginDelegate* delegate : m_Delegates)
    if (delegate->RespondsTo(kDidEnterBackground)) delegate->DidEnterBackground(notification);
}

void RenderPluginArrayDelegate::WillEnterForeground(const KitNotification& notification) {
  for (RenderPluginDelegate* delegate : m_Delegates)
    if (delegate->RespondsTo(kWillEnterForeground)) delegate->WillEnterForeground(notification);
}

void RenderPluginArrayDelegate::WillTerminate(const KitNotification& notification) {
  for (RenderPluginDelegate* delegate : m_Delegates)
    if (delegate->RespondsTo(kWillTerminate)) delegate->WillTerminate(notification);
}
