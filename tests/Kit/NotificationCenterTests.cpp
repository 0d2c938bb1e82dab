// Notifications by name: delivery order, repeats, removal while delivering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Kit/Application.h"
#include "Platform/Kit/NotificationCenter.h"

namespace {

// Listeners append text lines to a vector owned by the test, and each test compares that vector
// with the exact sequence it expects, so order and repeats both count. The callbacks get their
// Listener back through the untyped observer pointer and can add or remove registrations from
// inside a post. The last test drives KitApplication the same way, with a delegate that writes to
// a log reached through a global pointer. Listeners and logs are locals of the tests and are only
// borrowed by the center.
struct Listener {
  std::string tag;
  std::vector<std::string>* log;
  // Needed whenever removeOnCall is set, and by AddAnother in every call, since both use it
  // unchecked. The tests fill the fields by position, so their order matters.
  KitNotificationCenter* center = nullptr;
  Listener* removeOnCall = nullptr;
};

void Record(void* observer, const KitNotification& notification) {
  auto* listener = static_cast<Listener*>(observer);
  std::string line = listener->tag + ":" + std::string(notification.name);
  if (notification.userInfo != nullptr) line += ":" + notification.userInfo->FindString("url", "-");
  listener->log->push_back(line);
  // Runs inside the post that is still delivering, after this listener's own line is logged.
  if (listener->removeOnCall != nullptr) listener->center->RemoveObserver(listener->removeOnCall);
}

TEST(NotificationCenter, DeliversByNameInOrderAndTwiceWhenRegisteredTwice) {
  KitNotificationCenter center;
  std::vector<std::string> log;
  Listener a{"a", &log}, b{"b", &log}, any{"any", &log};
  center.AddObserver(&a, &Record, "kOpen");
  center.AddObserver(&b, &Record, "kOther");
  center.AddObserver(&a, &Record, "kOpen");
  // The empty name registers for posts of every name.
  center.AddObserver(&any, &Record, "");
  PlistValue info = PlistValue::Dictionary();
  info.Set("url", PlistValue::String("https://x"));
  center.Post("kOpen", nullptr, &info);
  center.Post("kOther", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"a:kOpen:https://x", "a:kOpen:https://x", "any:kOpen:https://x", "b:kOther",
                                           "any:kOther"}));
  log.clear();
  // One removal takes away both of a's registrations for the name, leaving only the catch-all.
  center.RemoveObserver(&a, "kOpen");
  center.Post("kOpen", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"any:kOpen"}));
}

TEST(NotificationCenter, AnObserverRemovedWhileDeliveringIsNotCalled) {
  KitNotificationCenter center;
  std::vector<std::string> log;
  Listener second{"second", &log};
  // first is registered ahead of second, so it removes second before second's turn comes.
  Listener first{"first", &log, &center, &second};
  center.AddObserver(&first, &Record, "n");
  center.AddObserver(&second, &Record, "n");
  center.Post("n", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"first:n"}));
  EXPECT_EQ(center.ObserverCount(), 1u);
}

void AddAnother(void* observer, const KitNotification&) {
  auto* listener = static_cast<Listener*>(observer);
  listener->log->push_back(listener->tag);
  // Enough registrations to move the list while it is being walked.
  for (int i = 0; i < 64; ++i) listener->center->AddObserver(listener, &Record, "later");
}

TEST(NotificationCenter, ObserversAddedWhileDeliveringHearTheNextPost) {
  KitNotificationCenter center;
  std::vector<std::string> log;
  Listener adder{"adder", &log, &center};
  center.AddObserver(&adder, &AddAnother, "n");
  center.AddObserver(&adder, &AddAnother, "n");
  center.Post("n", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"adder", "adder"}));
  log.clear();
  center.Post("later", nullptr);
  // Two calls of AddAnother with 64 registrations each.
  EXPECT_EQ(log.size(), 128u);
}

// The delegate is built by a factory without arguments and its deferred lambda captures nothing,
// so both find the log here.
std::vector<std::string>* gEvents = nullptr;

class RecordingDelegate : public KitApplicationDelegate {
 public:
  bool DidFinishLaunching(const PlistValue&) override {
    gEvents->push_back("launch");
    return true;
  }
  void DidBecomeActive() override {
    gEvents->push_back("active");
    // Only queued here: "deferred" appears when the main loop next runs, not within the event.
    KitApplication::PerformOnMainLoop([](void*) { gEvents->push_back("deferred"); }, nullptr);
  }
  bool OpenURL(const std::string* url, const std::string* source, const PlistValue* annotation) override {
    // Null arguments are logged as "nil", which shows which keys the event carried.
    gEvents->push_back("open " + (url ? *url : "nil") + " " + (source ? *source : "nil") + " " +
                       (annotation ? "annotation" : "nil"));
    return true;
  }
};

TEST(NotificationCenter, NamesMatchWhole) {
  // Each post's text is matched whole, however the names were registered and posted before it.
  KitNotificationCenter center;
  std::vector<std::string> log;
  Listener a{"a", &log}, b{"b", &log}, any{"any", &log};
  center.Post("kLate", nullptr);  // nobody has the name yet
  center.AddObserver(&a, &Record, "kLate");
  center.AddObserver(&b, &Record, "kLateToo");
  center.AddObserver(&any, &Record, "");
  std::string name = "kLate";
  center.Post(name, nullptr);
  name += "Too";  // the same buffer, another name
  center.Post(name, nullptr);
  center.Post("kLat", nullptr);
  // An empty name posted reaches just the catch-all, giving "any:" with nothing after the colon.
  center.Post("", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"a:kLate", "any:kLate", "b:kLateToo", "any:kLateToo", "any:kLat", "any:"}));

  log.clear();
  center.RemoveObserver(&a, "kLateToo");  // not a's name: a stays
  center.RemoveObserver(&b, "kUnheardOf");
  center.RemoveObserver(&any, "");
  center.Post("kLate", nullptr);
  center.Post("kLateToo", nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"a:kLate", "b:kLateToo"}));
  center.RemoveObserver(&a, "kLate");
  log.clear();
  center.Post("kLate", nullptr);
  EXPECT_TRUE(log.empty());
  // b is the one left, under kLateToo.
  EXPECT_EQ(center.ObserverCount(), 1u);
}

TEST(KitApplication, MakesTheDelegateByNameAndRunsDeferredWorkAfterTheEvent) {
  std::vector<std::string> events;
  gEvents = &events;
  EXPECT_FALSE(KitApplication::Launch("NoSuchClass"));
  KitRegisterDelegateClass("RecordingDelegate", []() -> KitApplicationDelegate* { return new RecordingDelegate; });
  ASSERT_TRUE(KitApplication::Launch("RecordingDelegate"));
  KitApplication::Deliver(KitApplicationEvent::kBecomeActive);
  EXPECT_EQ(events, (std::vector<std::string>{"launch", "active"}));
  // One queued callback gives 1; the second run finds nothing and gives 0.
  EXPECT_EQ(KitApplication::RunMainLoop(), 1);
  EXPECT_EQ(KitApplication::RunMainLoop(), 0);
  PlistValue open = PlistValue::Dictionary();
  open.Set("url", PlistValue::String("orvex://a"));
  KitApplication::Deliver(KitApplicationEvent::kOpenURL, &open);
  EXPECT_EQ(events, (std::vector<std::string>{"launch", "active", "deferred", "open orvex://a nil nil"}));
  KitApplication::Finish();
  EXPECT_EQ(KitApplication::Delegate(), nullptr);
  KitRegisterDelegateClass("RecordingDelegate", nullptr);
  // The vector is a local of this test, so the global must not outlive it.
  gEvents = nullptr;
}

}  // namespace
