// Listeners observe just the methods they have, once per registration; the array render delegate fans
// its callbacks out to the delegates that have them, all but the launch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/PluginBase/LifeCycleListener.h"
#include "Platform/Kit/Application.h"

namespace {

// Handlers are plain function pointers with nowhere to keep state, so each instance of Heard
// appends here. SetUp empties it, which keeps one test's lines out of the next.
std::vector<std::string> gHeard;

struct Plugin {
  std::string name;
};

template <const char* kWhat>
void Heard(void* listener, const KitNotification& notification) {
  std::string line = static_cast<Plugin*>(listener)->name + " " + kWhat;
  if (notification.userInfo != nullptr) line += " " + notification.userInfo->FindString("url", "-");
  gHeard.push_back(line);
}
// Named arrays because a string literal can't be a template argument; each one makes Heard a
// distinct function.
constexpr char kOpen[] = "open";
constexpr char kTerminate[] = "terminate";
constexpr char kActive[] = "active";
constexpr char kLayout[] = "layout";
constexpr char kWillTurn[] = "will-turn";

// Overrides nothing, so a launch through it adds no lines of its own to the logs.
class QuietDelegate : public KitApplicationDelegate {};

class LifeCycleListenerTest : public testing::Test {
 protected:
  void SetUp() override {
    gHeard.clear();
    KitRegisterDelegateClass("QuietDelegate", []() -> KitApplicationDelegate* { return new QuietDelegate; });
  }
  // The listeners are locals of the test body, which has ended by now, so only their addresses are
  // used here. A registration left in the default center would carry over into the next test.
  void TearDown() override {
    for (void* object : m_Registered) KitNotificationCenter::Default().RemoveObserver(object);
    KitApplication::Finish();
    KitRegisterDelegateClass("QuietDelegate", nullptr);
  }
  std::vector<void*> m_Registered;
};

TEST_F(LifeCycleListenerTest, AnObjectObservesJustItsMethodsOncePerRegistration) {
  Plugin plugin{"p"};
  AppDelegateListener methods;
  methods.onOpenURL = &Heard<kOpen>;
  methods.willTerminate = &Heard<kTerminate>;
  OrvexRegisterAppDelegateListener(&plugin, methods);
  Plugin twice{"t"};
  LifeCycleListener active;
  active.didBecomeActive = &Heard<kActive>;
  OrvexRegisterLifeCycleListener(&twice, active);
  OrvexRegisterLifeCycleListener(&twice, active);
  // Filled in before ASSERT_TRUE, which returns from the test on failure; TearDown then still
  // finds both objects.
  m_Registered = {&plugin, &twice};

  ASSERT_TRUE(KitApplication::Launch("QuietDelegate"));
  KitApplication::Deliver(KitApplicationEvent::kBecomeActive);
  // Neither listener has a method for resigning or for the memory warning, so these two events
  // must leave no line.
  KitApplication::Deliver(KitApplicationEvent::kResignActive);
  KitApplication::Deliver(KitApplicationEvent::kMemoryWarning);
  PlistValue open = PlistValue::Dictionary();
  open.Set("url", PlistValue::String("orvex://x"));
  KitNotificationCenter::Default().Post("kOrvexOnOpenURL", nullptr, &open);
  KitApplication::Deliver(KitApplicationEvent::kTerminate);
  EXPECT_EQ(gHeard, (std::vector<std::string>{"t active", "t active", "p open orvex://x", "p terminate"}));
}

// Overrides log whether or not their bit is in the mask, so a callback forwarded without its bit
// shows up as an extra line.
class RecordingRenderDelegate : public RenderPluginDelegate {
 public:
  RecordingRenderDelegate(std::string name, unsigned methods, std::vector<std::string>* log)
      : m_Name(std::move(name)), m_Methods(methods), m_Log(log) {}
  unsigned Methods() const override { return m_Methods; }
  void MainDisplayInited(OrvexDisplaySurfaceBase* surface) override {
    m_Log->push_back(m_Name + " inited");
    // The base call keeps the surface that MainDisplaySurface() returns later.
    RenderPluginDelegate::MainDisplayInited(surface);
  }
  void OnFrameResolved() override { m_Log->push_back(m_Name + " resolved"); }
  void OnAfterMainDisplaySurfaceRecreate() override { m_Log->push_back(m_Name + " recreated"); }
  void DidFinishLaunching(const KitNotification&) override { m_Log->push_back(m_Name + " launched"); }
  void WillResignActive(const KitNotification&) override { m_Log->push_back(m_Name + " resign"); }

 private:
  std::string m_Name;
  unsigned m_Methods;
  // Not owned: the log has to outlive the delegate, so the test declares it first.
  std::vector<std::string>* m_Log;
};

TEST_F(LifeCycleListenerTest, TheArrayDelegateForwardsAllButTheLaunch) {
  std::vector<std::string> log;
  // The launch bit is set on purpose: if the array forwarded the launch, "a launched" would appear
  // twice below.
  RecordingRenderDelegate a("a", RenderPluginDelegate::kFrameResolved | RenderPluginDelegate::kWillResignActive |
                                     RenderPluginDelegate::kDidFinishLaunching, &log);
  RecordingRenderDelegate b("b", RenderPluginDelegate::kAfterSurfaceRecreate, &log);
  RenderPluginArrayDelegate array;
  array.SetDelegates({&a, &b});
  m_Registered = {&a, &b, &array};
  auto* surface = reinterpret_cast<OrvexDisplaySurfaceBase*>(&log);  // only kept, never read
  array.MainDisplayInited(surface);
  EXPECT_EQ(array.MainDisplaySurface(), surface);
  EXPECT_EQ(a.MainDisplaySurface(), surface);
  array.OnFrameResolved();
  array.OnAfterMainDisplaySurfaceRecreate();
  // Both log "inited" though neither mask has a bit for it; after that the masks decide, so only a
  // hears the resolve and only b the recreation.
  EXPECT_EQ(log, (std::vector<std::string>{"a inited", "b inited", "a resolved", "b recreated"}));
  log.clear();
  // a registered itself too: it hears the resignation from the array and from the center. The launch
  // reaches a only as its own listener.
  ASSERT_TRUE(KitApplication::Launch("QuietDelegate"));
  KitApplication::Deliver(KitApplicationEvent::kResignActive);
  EXPECT_EQ(log, (std::vector<std::string>{"a launched", "a resign", "a resign"}));

  RenderPluginArrayDelegate empty;
  m_Registered.push_back(&empty);
  empty.MainDisplayInited(surface);
  empty.OnFrameResolved();  // nothing to forward to
}

TEST_F(LifeCycleListenerTest, AViewControllerListenerHearsItsMethodsUntilItUnregisters) {
  const char* const all[] = {"kOrvexViewDidLayoutSubviews", "kOrvexViewDidDisappear", "kOrvexViewWillDisappear",
                             "kOrvexViewDidAppear", "kOrvexViewWillAppear", "kOrvexInterfaceWillChangeOrientation",
                             "kOrvexInterfaceDidChangeOrientation"};
  auto postAll = [&] {
    for (const char* name : all) KitNotificationCenter::Default().Post(name, nullptr);
  };
  Plugin layoutOnly{"l"}, twice{"t"};
  ViewControllerListener layout;
  layout.viewDidLayoutSubviews = &Heard<kLayout>;
  OrvexRegisterViewControllerListener(&layoutOnly, layout);
  ViewControllerListener turning;
  turning.interfaceWillChangeOrientation = &Heard<kWillTurn>;
  OrvexRegisterViewControllerListener(&twice, turning);
  OrvexRegisterViewControllerListener(&twice, turning);
  // Another registration of the object outside the seven is left alone.
  LifeCycleListener active;
  active.didBecomeActive = &Heard<kActive>;
  OrvexRegisterLifeCycleListener(&twice, active);
  // Unregistering below leaves the didBecomeActive registration in place, so TearDown has to
  // remove it.
  m_Registered = {&layoutOnly, &twice};

  postAll();
  // Lines follow the order of the posts: layout is the first name in the list, will-turn the
  // sixth, heard twice for its two registrations.
  EXPECT_EQ(gHeard, (std::vector<std::string>{"l layout", "t will-turn", "t will-turn"}));

  gHeard.clear();
  OrvexUnregisterViewControllerListener(&layoutOnly);
  // One call has to drop both registrations of the object; a leftover would log another "t
  // will-turn".
  OrvexUnregisterViewControllerListener(&twice);
  postAll();
  KitNotificationCenter::Default().Post(kKitDidBecomeActiveNotification, nullptr);
  EXPECT_EQ(gHeard, (std::vector<std::string>{"t active"}));
}

}  // namespace
