// The kit's views: transforms composed in order and undone, subviews moved and ordered, a layout run once
// per change, the window telling controllers of their appearance in the platform's order, the key
// window, buttons' titles and actions, and web views taking only addresses that are URLs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/Kit/View.h"
#include "Platform/Kit/Application.h"

namespace {

// Compares field by field within 1e-12, because the sine and cosine of M_PI_2 or M_PI leave tiny
// residues where the exact answer is 0. The index in the failure message follows the order a, b,
// c, d, tx, ty.
void ExpectNear(const KitAffineTransform& got, const KitAffineTransform& want) {
  const double g[] = {got.a, got.b, got.c, got.d, got.tx, got.ty};
  const double w[] = {want.a, want.b, want.c, want.d, want.tx, want.ty};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(g[i], w[i], 1e-12) << "field " << i;
}

TEST(KitAffineTransform, ConcatAppliesTheFirstThenTheSecond) {
  KitAffineTransform translate{1, 0, 0, 1, 10, 0};
  KitAffineTransform quarter = KitAffineTransform::Rotation(M_PI_2);
  // (0, 0) moved by 10 then turned a quarter: (0, 10).
  ExpectNear(KitAffineTransform::Concat(translate, quarter), {0, 1, -1, 0, 0, 10});
  // Turned first, then moved: (10, 0).
  ExpectNear(KitAffineTransform::Concat(quarter, translate), {0, 1, -1, 0, 10, 0});
}

TEST(KitAffineTransform, InvertingUndoesAndASingularMapStays) {
  // The last case has the determinant 1*4 - 2*3 = -2, so the sign must survive the division: its
  // inverse is {-2, 1, 1.5, -0.5, 1, -2}.
  const KitAffineTransform cases[] = {
      KitAffineTransform::Rotation(M_PI_2), KitAffineTransform::Rotation(-M_PI), {2, 0, 0, 4, 3, -5}, {1, 2, 3, 4, 5, 6}};
  for (const KitAffineTransform& t : cases) {
    // Concatenation depends on order, so the inverse is tried on both sides; an error in its
    // translation could show on either.
    ExpectNear(KitAffineTransform::Concat(t, t.Inverted()), KitAffineTransform::Identity());
    ExpectNear(KitAffineTransform::Concat(t.Inverted(), t), KitAffineTransform::Identity());
  }
  // Here 1*4 - 2*2 = 0, so no inverse exists. The map comes back unchanged, its translation
  // included, and is compared exactly.
  KitAffineTransform singular{1, 2, 2, 4, 7, 8};
  EXPECT_EQ(singular.Inverted(), singular);
}

TEST(KitView, SubviewsMoveBetweenParentsAndComeToTheFront) {
  // The views live on the stack and are passed by address, so a parent borrows its subviews and
  // must not delete them.
  KitView a, b, c, other;
  KitView parent;
  parent.AddSubview(&a);
  parent.AddSubview(&b);
  parent.AddSubview(&c);
  // The front is the end of the list: {a, b, c} becomes {b, c, a}.
  parent.BringSubviewToFront(&a);
  EXPECT_EQ(parent.Subviews(), (std::vector<KitView*>{&b, &c, &a}));
  // No explicit removal comes first: adding b elsewhere has to take it out of its old parent's
  // list, so that it has one superview at a time.
  other.AddSubview(&b);
  EXPECT_EQ(parent.Subviews(), (std::vector<KitView*>{&c, &a}));
  EXPECT_EQ(b.Superview(), &other);
  parent.AddSubview(&parent);  // a view is never its own child
  parent.BringSubviewToFront(&b);  // not a child: nothing
  EXPECT_EQ(parent.Subviews(), (std::vector<KitView*>{&c, &a}));
  {
    // Destroyed while still a subview. It has to take itself out of the parent's list, or the
    // comparison below would find a dangling pointer.
    KitView gone;
    parent.AddSubview(&gone);
  }
  EXPECT_EQ(parent.Subviews(), (std::vector<KitView*>{&c, &a}));
}

TEST(KitView, AParentGoingFirstLeavesItsChildrenWithoutOne) {
  KitView child;
  {
    KitView parent;
    parent.AddSubview(&child);
  }
  EXPECT_EQ(child.Superview(), nullptr);
  // The parent is already destroyed here, so the call must find the cleared superview and do
  // nothing; a stale pointer would lead it into dead memory.
  child.RemoveFromSuperview();
}

// Counts how often LayoutIfNeeded really reaches the layout hook, which the view's own state
// doesn't show.
class CountingView : public KitView {
 public:
  using KitView::KitView;
  void LayoutSubviews() override { ++layouts; }
  int layouts = 0;
};

TEST(KitView, LaysOutOncePerSizeChange) {
  CountingView view(KitRect{0, 0, 10, 20});
  // A new view starts out needing layout, so the first call runs the hook; that clears the need,
  // and the second does nothing.
  view.LayoutIfNeeded();
  view.LayoutIfNeeded();
  EXPECT_EQ(view.layouts, 1);
  view.SetBounds({5, 5, 10, 20});  // moved, same size
  view.LayoutIfNeeded();
  EXPECT_EQ(view.layouts, 1);
  // The area is 200 both before and after, so width and height have to be compared separately for
  // this to count as a change.
  view.SetBounds({0, 0, 20, 10});
  view.LayoutIfNeeded();
  EXPECT_EQ(view.layouts, 2);
  view.SetNeedsLayout();
  view.LayoutIfNeeded();
  EXPECT_EQ(view.layouts, 3);
}

// One log shared by both controllers, since the order between them is what matters. It outlives a
// test, so it must be cleared before use.
std::vector<std::string> gCalls;

class TracingController : public KitViewController {
 public:
  explicit TracingController(std::string name) : m_Name(std::move(name)) {}
  void ViewWillAppear(bool) override { gCalls.push_back(m_Name + " will appear"); }
  void ViewDidAppear(bool) override { gCalls.push_back(m_Name + " did appear"); }
  void ViewWillDisappear(bool) override { gCalls.push_back(m_Name + " will disappear"); }
  void ViewDidDisappear(bool) override { gCalls.push_back(m_Name + " did disappear"); }

 private:
  std::string m_Name;
};

TEST(KitWindow, TellsTheOldRootAndTheNewInTurn) {
  gCalls.clear();
  KitWindow window(KitRect{0, 0, 320, 480});
  TracingController first("a"), second("b");
  window.SetRootViewController(&first);
  // Setting the current root again must add nothing to the log.
  window.SetRootViewController(&first);
  // The swap interleaves the two: both "will" calls come before both "did" calls, with the old
  // root first in each pair.
  window.SetRootViewController(&second);
  // With no new root, b gets just its disappearing pair. It also leaves the window without a
  // pointer to the controllers, which are destroyed before it.
  window.SetRootViewController(nullptr);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a will appear", "a did appear", "a will disappear", "b will appear",
                                              "a did disappear", "b did appear", "b will disappear",
                                              "b did disappear"}));
  EXPECT_EQ(window.RootViewController(), nullptr);
}

TEST(KitWindow, TheLastMadeKeyIsTheKeyWindowUntilItGoes) {
  // The key window is static state, so this holds only if earlier tests in the same process left
  // no key window behind.
  EXPECT_EQ(KitWindow::KeyWindow(), nullptr);
  {
    KitWindow first(KitRect{0, 0, 320, 480});
    {
      KitWindow second;
      first.MakeKeyAndVisible();
      EXPECT_EQ(KitWindow::KeyWindow(), &first);
      second.MakeKeyAndVisible();
      EXPECT_EQ(KitWindow::KeyWindow(), &second);
    }
    // A window that goes away is no longer key, and the one before does not become key again.
    EXPECT_EQ(KitWindow::KeyWindow(), nullptr);
    first.MakeKeyAndVisible();
    EXPECT_EQ(KitWindow::KeyWindow(), &first);
  }
  EXPECT_EQ(KitWindow::KeyWindow(), nullptr);
}

TEST(KitView, TheFrameKeepsItsOriginAndTheBoundsStartAtZero) {
  // The bounds take the frame's size, 320 by 432, but not its origin (5, 16).
  KitView view(KitRect{5, 16, 320, 432});
  EXPECT_EQ(view.Frame(), (KitRect{5, 16, 320, 432}));
  EXPECT_EQ(view.Bounds(), (KitRect{0, 0, 320, 432}));
  EXPECT_EQ(view.BackgroundColor(), KitColor::Clear());
}

TEST(KitButton, TitlesFallBackToTheNormalOneAndActionsGoByEvent) {
  KitButton button(1, KitRect{0, 448, 320, 32});
  EXPECT_EQ(button.Title(KitButton::kStateNormal), "");
  button.SetTitle("Close", KitButton::kStateNormal);
  button.SetTitle("Closing", 1);
  EXPECT_EQ(button.Title(1), "Closing");
  // State 4 has no title of its own, so it shows the normal one.
  EXPECT_EQ(button.Title(4), "Close");
  // The fallback is looked up on reading: a new normal title shows through for state 4, which
  // would fail if titles were copied when set.
  button.SetTitle("Done", KitButton::kStateNormal);
  EXPECT_EQ(button.Title(4), "Done");

  std::vector<std::string> sent;
  struct Target {
    std::vector<std::string>* sent;
    const char* name;
  } up{&sent, "up"}, down{&sent, "down"}, both{&sent, "both"};
  // Captures nothing; what it needs arrives through the untyped pointer, so each registration must
  // pass the address of a Target that is still alive.
  auto record = [](void* t) {
    auto* target = static_cast<Target*>(t);
    target->sent->push_back(target->name);
  };
  button.AddTarget(&up, record, KitButton::kEventTouchUpInside);
  button.AddTarget(&down, record, 1);
  // The event argument is a mask, so this target answers to either event. Sending the touch-up
  // event calls "up" and then "both", in the order they were added, and skips "down".
  button.AddTarget(&both, record, 1 | KitButton::kEventTouchUpInside);
  button.SendActions(KitButton::kEventTouchUpInside);
  EXPECT_EQ(sent, (std::vector<std::string>{"up", "both"}));
  sent.clear();
  button.SendActions(2);
  EXPECT_TRUE(sent.empty());
}

struct RecordingWebDelegate : KitWebViewDelegate {
  std::vector<std::string> failures;
  void WebViewDidFailLoad(KitWebView*, const std::string& description) override { failures.push_back(description); }
};

TEST(KitWebView, KeepsTheAddressOfAURLAndRefusesTheRest) {
  struct Case {
    // A std::string and not a char pointer, so that one case can carry a NUL inside: 20 characters
    // of address, the NUL and "tail" make 25. Cut at the NUL it would be a valid URL and test
    // nothing.
    std::string url;
    bool taken;
  };
  const Case cases[] = {
      {"http://example.test/page?a=1", true},
      {"HTTPS://example.test/", true},
      {"about:blank", true},
      {"x-game+1.2:path", true},
      {"", false},
      {"no scheme here", false},
      {"example.test/page", false},
      {":nothing", false},
      {"1http://example.test/", false},
      {"ht tp://example.test/", false},
      {"http://example.test/a page", false},
      {"http://example.test/\n", false},
      {std::string("http://example.test/\0tail", 25), false},
      {"http://example.test/\x7f", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    KitWebView view(KitRect{0, 16, 320, 432});
    RecordingWebDelegate delegate;
    view.SetDelegate(&delegate);
    // A good address goes first, so a refusal can be seen to keep the old one and not merely leave
    // the field empty.
    view.LoadRequest("http://before.test/");
    view.LoadRequest(c.url);
    if (c.taken) {
      EXPECT_EQ(view.RequestedURL(), c.url);
      EXPECT_TRUE(delegate.failures.empty());
    } else {
      // The page asked for before stays; the refusal is told once.
      EXPECT_EQ(view.RequestedURL(), "http://before.test/");
      EXPECT_EQ(delegate.failures, (std::vector<std::string>{"unsupported URL"}));
    }
  }
  // Without a delegate a refusal is just dropped.
  KitWebView alone;
  alone.LoadRequest("not a url");
  EXPECT_EQ(alone.RequestedURL(), "");
  alone.LoadHTMLString("<p>hi</p>", "http://base.test/");
  EXPECT_EQ(alone.HTML(), "<p>hi</p>");
  EXPECT_EQ(alone.BaseURL(), "http://base.test/");
}

TEST(KitApplication, TheStatusBarShowsUntilHidden) {
  EXPECT_FALSE(KitApplication::IsStatusBarHidden());
  KitApplication::SetStatusBarHidden(true);
  EXPECT_TRUE(KitApplication::IsStatusBarHidden());
  // The setting is static and outlives the test, so it is put back for whatever runs next.
  KitApplication::SetStatusBarHidden(false);
  EXPECT_FALSE(KitApplication::IsStatusBarHidden());
}

}  // namespace
