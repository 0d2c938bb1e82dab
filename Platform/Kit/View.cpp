/*
 * Implements the view tree, window state, button actions and web requests. Parent and child hold
 * raw pointers to each other, so each change to the tree updates both sides. Size changes only set
 * a flag that LayoutIfNeeded later consumes. The key window and the animation switch are globals
 * shared by the whole process.
 */
#include "Platform/Kit/View.h"

#include "Platform/Kit/URL.h"

#include <algorithm>
#include <cmath>

KitAffineTransform KitAffineTransform::Rotation(double radians) {
  double s = std::sin(radians), c = std::cos(radians);
  return {c, s, -s, c, 0, 0};
}

KitAffineTransform KitAffineTransform::Concat(const KitAffineTransform& t1, const KitAffineTransform& t2) {
  return {t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
          t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
          t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// Inverts the 2x2 part by its determinant, then sends the old translation through the result and
// negates it. Scale 2 with tx 10 gives det 4, scale 0.5 and tx -5, so x = 1 goes to 12 and back to
// 1.
KitAffineTransform KitAffineTransform::Inverted() const {
  double det = a * d - b * c;
  if (det == 0 || !std::isfinite(det)) return *this;
  KitAffineTransform r{d / det, -b / det, -c / det, a / det, 0, 0};
  r.tx = -(tx * r.a + ty * r.c);
  r.ty = -(tx * r.b + ty * r.d);
  return r;
}

// Unlinks both ways so that neither the parent nor a child keeps a pointer to the dead view; the
// children are not destroyed.
KitView::~KitView() {
  RemoveFromSuperview();
  for (KitView* child : m_Subviews) child->m_Superview = nullptr;
}

void KitView::SetBounds(KitRect bounds) {
  // Moving the origin alone asks for no layout.
  if (bounds.width != m_Bounds.width || bounds.height != m_Bounds.height) m_NeedsLayout = true;
  m_Bounds = bounds;
}

void KitView::SetFrame(KitRect frame) {
  m_Origin = {frame.x, frame.y};
  SetBounds({m_Bounds.x, m_Bounds.y, frame.width, frame.height});
}

void KitView::AddSubview(KitView* view) {
  if (view == nullptr || view == this) return;
  // Unlinking first keeps the view from being listed twice.
  view->RemoveFromSuperview();
  m_Subviews.push_back(view);
  view->m_Superview = this;
}

void KitView::RemoveFromSuperview() {
  if (m_Superview == nullptr) return;
  auto& siblings = m_Superview->m_Subviews;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  m_Superview = nullptr;
}

void KitView::BringSubviewToFront(KitView* view) {
  auto it = std::find(m_Subviews.begin(), m_Subviews.end(), view);
  if (it == m_Subviews.end()) return;
  m_Subviews.erase(it);
  m_Subviews.push_back(view);
}

void KitView::LayoutIfNeeded() {
  if (!m_NeedsLayout) return;
  // Cleared first, so a LayoutSubviews that asks for another layout keeps its request.
  m_NeedsLayout = false;
  LayoutSubviews();
}

void KitWindow::SetRootViewController(KitViewController* controller) {
  if (controller == m_Root) return;
  KitViewController* old = m_Root;
  if (old != nullptr) old->ViewWillDisappear(false);
  if (controller != nullptr) controller->ViewWillAppear(false);
  // The root changes between the two rounds: the will-callbacks still see the old
  // RootViewController, the did-callbacks the new one.
  m_Root = controller;
  if (old != nullptr) old->ViewDidDisappear(false);
  if (controller != nullptr) controller->ViewDidAppear(false);
}

namespace {
bool gAnimationsEnabled = true;
KitWindow* gKeyWindow = nullptr;

}  // namespace

KitWindow::~KitWindow() {
  if (gKeyWindow == this) gKeyWindow = nullptr;
}

KitWindow* KitWindow::KeyWindow() { return gKeyWindow; }

void KitWindow::MakeKeyAndVisible() {
  m_Visible = true;
  gKeyWindow = this;
}

void KitButton::SetTitle(const std::string& title, uint32_t state) {
  for (auto& [at, text] : m_Titles)
    if (at == state) {
      text = title;
      return;
    }
  m_Titles.emplace_back(state, title);
}

std::string KitButton::Title(uint32_t state) const {
  const std::string* normal = nullptr;
  for (const auto& [at, text] : m_Titles) {
    // An exact match wins even when the normal title was met earlier in the list.
    if (at == state) return text;
    if (at == kStateNormal) normal = &text;
  }
  return normal != nullptr ? *normal : std::string();
}

void KitButton::AddTarget(void* target, Action action, uint32_t events) {
  // Null actions are dropped here because SendActions calls them without checking.
  if (action != nullptr && events != 0) m_Targets.push_back(Target{target, action, events});
}

void KitButton::SendActions(uint32_t events) {
  // An action may add targets: the ones present when the touch came are the ones sent.
  const std::vector<Target> targets = m_Targets;
  for (const Target& t : targets)
    if ((t.events & events) != 0) t.action(t.target);
}

void KitWebView::LoadRequest(const std::string& url) {
  if (!KitIsURL(url)) {
    // A refused address leaves the earlier m_URL as it was.
    if (m_Delegate != nullptr) m_Delegate->WebViewDidFailLoad(this, "unsupported URL");
    return;
  }
  m_URL = url;
}

void KitWebView::LoadHTMLString(const std::string& html, const std::string& baseURL) {
  m_HTML = html;
  m_BaseURL = baseURL;
}

void KitSetAnimationsEnabled(bool enabled) { gAnimationsEnabled = enabled; }
bool KitAnimationsEnabled() { return gAnimationsEnabled; }
