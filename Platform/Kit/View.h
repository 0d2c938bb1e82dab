#pragma once
// Windows, views and view controllers of the kit: a view has bounds, a transform, a content scale and
// subviews; a controller owns no view but shows one and answers which interface orientations it
// supports; the window shows its root controller's view and tells controllers when they appear and
// disappear. Interface orientations are numbered 0 unknown, 1 portrait, 2 portrait upside down,
// 3 landscape right, 4 landscape left; a mask has bit (1 << orientation) per allowed orientation.
//
// Main thread only. Views and controllers do not own each other: whoever makes them keeps them.
#include <cstdint>
#include <string>
#include <vector>

struct KitSize {
  double width = 0;
  double height = 0;
};

struct KitPoint {
  double x = 0;
  double y = 0;
};

struct KitRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const KitRect& other) const = default;
};

// Components from 0 to 1; the default is clear.
struct KitColor {
  double red = 0, green = 0, blue = 0, alpha = 0;
  static KitColor White() { return {1, 1, 1, 1}; }
  static KitColor Clear() { return {}; }
  bool operator==(const KitColor& other) const = default;
};

// A 2D affine map of row vectors: (x, y) goes to (a x + c y + tx, b x + d y + ty).
struct KitAffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static KitAffineTransform Identity() { return {}; }
  static KitAffineTransform Rotation(double radians);
  // first, then second.
  static KitAffineTransform Concat(const KitAffineTransform& first, const KitAffineTransform& second);
  // A singular map comes back unchanged.
  KitAffineTransform Inverted() const;
  bool operator==(const KitAffineTransform& other) const = default;
};

enum : uint32_t {
  kKitOrientationMaskPortrait = 1u << 1,
  kKitOrientationMaskPortraitUpsideDown = 1u << 2,
  kKitOrientationMaskLandscapeRight = 1u << 3,
  kKitOrientationMaskLandscapeLeft = 1u << 4,
  kKitOrientationMaskAll = 30,
};

class KitView {
 public:
  explicit KitView(KitRect frame = {}) : m_Origin{frame.x, frame.y}, m_Bounds{0, 0, frame.width, frame.height} {}
  virtual ~KitView();

  // Where the view sits in its superview, with the size of its bounds (the transform left out).
  KitRect Frame() const { return {m_Origin.x, m_Origin.y, m_Bounds.width, m_Bounds.height}; }
  KitRect Bounds() const { return m_Bounds; }
  void SetBounds(KitRect bounds);
  // The frame's middle in the superview; setting it moves the view and keeps its size.
  KitPoint Center() const { return {m_Origin.x + m_Bounds.width / 2, m_Origin.y + m_Bounds.height / 2}; }
  void SetCenter(KitPoint center) { m_Origin = {center.x - m_Bounds.width / 2, center.y - m_Bounds.height / 2}; }
  KitAffineTransform Transform() const { return m_Transform; }
  void SetTransform(const KitAffineTransform& transform) { m_Transform = transform; }
  double ContentScaleFactor() const { return m_ContentScale; }
  void SetContentScaleFactor(double scale) { m_ContentScale = scale; }
  // Width and height flexible: 2 | 16.
  uint32_t AutoresizingMask() const { return m_AutoresizingMask; }
  void SetAutoresizingMask(uint32_t mask) { m_AutoresizingMask = mask; }
  KitColor BackgroundColor() const { return m_BackgroundColor; }
  void SetBackgroundColor(const KitColor& color) { m_BackgroundColor = color; }
  void SetFrame(KitRect frame);
  // A hidden view is not drawn and takes no touches; its subviews are hidden with it.
  bool IsHidden() const { return m_Hidden; }
  void SetHidden(bool hidden) { m_Hidden = hidden; }

  KitView* Superview() const { return m_Superview; }
  const std::vector<KitView*>& Subviews() const { return m_Subviews; }
  // Adding a view that has a superview moves it; adding it again to the same one brings it to the front.
  void AddSubview(KitView* view);
  void RemoveFromSuperview();
  void BringSubviewToFront(KitView* view);

  // A layout is pending after a bounds change; LayoutIfNeeded runs LayoutSubviews then.
  void SetNeedsLayout() { m_NeedsLayout = true; }
  bool NeedsLayout() const { return m_NeedsLayout; }
  void LayoutIfNeeded();
  virtual void LayoutSubviews() {}
  // Subviews that have something to do when the engine view laid itself out.
  virtual bool RespondsToEngineViewLayout() const { return false; }
  virtual void OnEngineViewLayout() {}

 private:
  KitPoint m_Origin;
  KitRect m_Bounds;
  KitColor m_BackgroundColor;
  KitAffineTransform m_Transform;
  double m_ContentScale = 1;
  uint32_t m_AutoresizingMask = 0;
  KitView* m_Superview = nullptr;
  std::vector<KitView*> m_Subviews;
  bool m_NeedsLayout = true;
  bool m_Hidden = false;
};

class KitViewController {
 public:
  virtual ~KitViewController() = default;

  KitView* View() const { return m_View; }
  // The view shown (not owned); null for none.
  void SetView(KitView* view) { m_View = view; }
  virtual uint32_t SupportedInterfaceOrientations() const { return kKitOrientationMaskAll; }
  virtual bool ShouldAutorotate() const { return true; }
  virtual bool PrefersStatusBarHidden() const { return false; }
  virtual int PreferredStatusBarStyle() const { return 0; }
  void SetWantsFullScreenLayout(bool wants) { m_WantsFullScreenLayout = wants; }
  bool WantsFullScreenLayout() const { return m_WantsFullScreenLayout; }

  // The interface's orientation while this controller is shown; the window sets it.
  int InterfaceOrientation() const { return m_InterfaceOrientation; }
  void SetInterfaceOrientation(int orientation) { m_InterfaceOrientation = orientation; }

  // The controller this one presents over itself, null for none.
  KitViewController* PresentedViewController() const { return m_Presented; }
  void SetPresentedViewController(KitViewController* controller) { m_Presented = controller; }

  virtual void ViewWillAppear(bool animated) { (void)animated; }
  virtual void ViewDidAppear(bool animated) { (void)animated; }
  virtual void ViewWillDisappear(bool animated) { (void)animated; }
  virtual void ViewDidDisappear(bool animated) { (void)animated; }
  virtual void ViewDidLayoutSubviews() {}

 private:
  KitView* m_View = nullptr;
  KitViewController* m_Presented = nullptr;
  int m_InterfaceOrientation = 1;
  bool m_WantsFullScreenLayout = false;
};

class KitWindow : public KitView {
 public:
  using KitView::KitView;
  ~KitWindow() override;

  // The window made key last, null for none (or after it went away).
  static KitWindow* KeyWindow();

  KitViewController* RootViewController() const { return m_Root; }
  // The old root's view disappears and the new one's appears (each told before and after). The same
  // controller again changes nothing.
  void SetRootViewController(KitViewController* controller);
  void MakeKeyAndVisible();
  bool IsKeyAndVisible() const { return m_Visible; }

 private:
  KitViewController* m_Root = nullptr;
  bool m_Visible = false;
};

// A button: its title per control state and the actions it sends for control events.
class KitButton : public KitView {
 public:
  enum : uint32_t { kStateNormal = 0 };
  enum : uint32_t { kEventTouchUpInside = 64 };
  using Action = void (*)(void* target);

  KitButton(int type, KitRect frame) : KitView(frame), m_Type(type) {}

  int ButtonType() const { return m_Type; }
  void SetTitle(const std::string& title, uint32_t state);
  // The state's own title, else the normal one.
  std::string Title(uint32_t state) const;
  void AddTarget(void* target, Action action, uint32_t events);
  // What a touch would send: every action registered for any of the events, in the order added.
  void SendActions(uint32_t events);

 private:
  struct Target {
    void* target;
    Action action;
    uint32_t events;
  };
  int m_Type;
  std::vector<std::pair<uint32_t, std::string>> m_Titles;
  std::vector<Target> m_Targets;
};

class KitWebView;
class KitWebViewDelegate {
 public:
  virtual ~KitWebViewDelegate() = default;
  virtual void WebViewDidStartLoad(KitWebView* view) { (void)view; }
  virtual void WebViewDidFinishLoad(KitWebView* view) { (void)view; }
  // The description is the failure in words, for the user.
  virtual void WebViewDidFailLoad(KitWebView* view, const std::string& description) {
    (void)view;
    (void)description;
  }
};

// A web page in a view. This kit has no page engine: nothing is fetched, drawn or run. A request keeps
// its address as the page asked for; an address that is not a URL (no scheme of letters, digits, '+',
// '-' and '.' before a ':' starting with a letter, or any space or control character) fails at once
// with "unsupported URL", as a page engine would refuse it. HTML handed over is kept as the page shown.
class KitWebView : public KitView {
 public:
  using KitView::KitView;

  KitWebViewDelegate* Delegate() const { return m_Delegate; }
  void SetDelegate(KitWebViewDelegate* delegate) { m_Delegate = delegate; }
  bool ScalesPageToFit() const { return m_ScalesPageToFit; }
  void SetScalesPageToFit(bool scales) { m_ScalesPageToFit = scales; }

  void LoadRequest(const std::string& url);
  void LoadHTMLString(const std::string& html, const std::string& baseURL);
  // The address of the last request taken, and the HTML last shown (each empty for none).
  const std::string& RequestedURL() const { return m_URL; }
  const std::string& HTML() const { return m_HTML; }
  const std::string& BaseURL() const { return m_BaseURL; }

 private:
  KitWebViewDelegate* m_Delegate = nullptr;
  bool m_ScalesPageToFit = false;
  std::string m_URL;
  std::string m_HTML;
  std::string m_BaseURL;
};

// Animations of view changes, on by default; the delegate turns them off while it sets the views up.
void KitSetAnimationsEnabled(bool enabled);
bool KitAnimationsEnabled();
