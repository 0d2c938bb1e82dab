// The kit's views: transforms composed in order and undone, subviews moved and ordered, a layout run once
// per change, and the window telling controllers of their appearance in the platform's order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/Kit/View.h"

namespace {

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
  const KitAffineTransform cases[] = {
      KitAffineTransform::Rotation(M_PI_2), KitAffineTransform::Rotation(-M_PI), {2, 0, 0, 4, 3, -5}, {1, 2, 3, 4, 5, 6}};
  for (const KitAffineTransform& t : cases) {
    ExpectNear(KitAffineTransform::Concat(t, t.Inverted()), KitAffineTransform::Identity());
    ExpectNear(KitAffineTransform::Concat(t.Inverted(), t), KitAffineTransform::Identity());
  }
  KitAffineTransform singular{1, 2, 2, 4, 7, 8};
  EXPECT_EQ(singular.Inverted(), singular);
}

TEST(KitView, SubviewsMoveBetweenParentsAndComeToTheFront) {
  KitView a, b, c, other;
  KitView parent;
  parent.AddSubview(&a);
  parent.AddSubview(&b);
  parent.AddSubview(&c);
  parent.BringSubviewToFront(&a);
  EXPECT_EQ(parent.Subviews(), (std::vector<KitView*>{&b, &c, &a}));
  other.AddSubview(&b);
  EXPECT_EQ(parent.Subviews(), (std::vector<KitView*>{&c, &a}));
  EXPECT_EQ(b.Superview(), &other);
  parent.AddSubview(&parent);  // a view is never its own child
  parent.BringSubviewToFront(&b);  // not a child: nothing
  EXPECT_EQ(parent.Subviews(), (std::vector<KitView*>{&c, &a}));
  {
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
  child.RemoveFromSuperview();
}

class CountingView : public KitView {
 public:
  using KitView::KitView;
  void LayoutSubviews() override { ++layouts; }
  int layouts = 0;
};

TEST(KitView, LaysOutOncePerSizeChange) {
  CountingView view(KitRect{0, 0, 10, 20});
  view.LayoutIfNeeded();
  view.LayoutIfNeeded();
  EXPECT_EQ(view.layouts, 1);
  view.SetBounds({5, 5, 10, 20});  // moved, same size
  view.LayoutIfNeeded();
  EXPECT_EQ(view.layouts, 1);
  view.SetBounds({0, 0, 20, 10});
  view.LayoutIfNeeded();
  EXPECT_EQ(view.layouts, 2);
  view.SetNeedsLayout();
  view.LayoutIfNeeded();
  EXPECT_EQ(view.layouts, 3);
}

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
  window.SetRootViewController(&first);
  window.SetRootViewController(&second);
  window.SetRootViewController(nullptr);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"a will appear", "a did appear", "a will disappear", "b will appear",
                                              "a did disappear", "b did appear", "b will disappear",
                                              "b did disappear"}));
  EXPECT_EQ(window.RootViewController(), nullptr);
}

}  // namespace
