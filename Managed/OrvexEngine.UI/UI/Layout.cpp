// The layout system's core: one answer per size of a rect transform from its layout elements, the
// rebuilder that runs the four passes over a layout root (horizontal input, horizontal control, then the
// same vertically, so heights may follow widths), the search for the root a change must rebuild, the
// hand-set layout element and the two self-fitting controllers.
#include <climits>

#include <memory>

#include "UI/GraphicSupport.h"
#include "UI/LayoutLookups.h"
#include "vm/Runtime.h"

using namespace orvex_engine::ui;

namespace {

using Rebuilder = OrvexEngine_UI_LayoutRebuilder_o;
using RebuilderStatics = OrvexEngine_UI_LayoutRebuilder_StaticFields;
using Rect = OrvexEngine_RectTransform_o;
using Element = OrvexEngine_UI_LayoutElement_o;
using SizeFitter = OrvexEngine_UI_ContentSizeFitter_o;
using AspectFitter = OrvexEngine_UI_AspectRatioFitter_o;

// The one value of executing for which Rebuild does its work; ForceRebuildLayoutImmediate passes
// it itself.
constexpr int32_t kLayoutStage = 1;
// Fit modes of the content size fitter: 0 leaves the axis alone, 1 takes the minimum size, and any
// other value falls through to the preferred size in HandleSelfFittingAlongAxis.
constexpr int32_t kUnconstrained = 0;
constexpr int32_t kMinSize = 1;
// Aspect modes tested by UpdateRect; a value outside 1 to 4, such as 0, reaches its default case
// and leaves the rect as it is.
constexpr int32_t kWidthControlsHeight = 1;
constexpr int32_t kHeightControlsWidth = 2;
constexpr int32_t kFitInParent = 3;
constexpr int32_t kEnvelopeParent = 4;

// The rect's own components of the class that count, decided once when asked: a pass calls every one
// of them even when an earlier call disabled it.
class CountingComponents {
 public:
  // Keeps a reference to the component list, so the list must outlive this object. Answers for the
  // first 64 components go into the bits of m_Counts and the rest into m_More: with 70 components
  // m_More holds six flags, and component 64 is its entry 0.
  CountingComponents(const LayoutComponents& all, TravikClass* behaviourClass) : m_All(all) {
    const int32_t count = m_All.size();
    // The flags are allocated just for the overflow, so a rect with up to 64 matching components
    // costs no heap allocation here.
    if (count > kInline) [[unlikely]]
      m_More = std::make_unique<bool[]>(static_cast<size_t>(count - kInline));
    for (int32_t i = 0; i < count; ++i) {
      const bool counts = m_All.counts(i, behaviourClass);
      // The widening cast in the shift is needed: a bool would be promoted to int, and shifting
      // that by up to 63 places is undefined.
      if (i < kInline)
        m_Counts |= static_cast<uint64_t>(counts) << i;
      else
        m_More[static_cast<size_t>(i - kInline)] = counts;
      m_Any = m_Any || counts;
    }
  }
  bool any() const { return m_Any; }
  int32_t size() const { return m_All.size(); }
  // The index must be within size(); beyond the inline range it is read from m_More without a
  // bounds check.
  bool counts(int32_t i) const { return i < kInline ? ((m_Counts >> i) & 1) != 0 : m_More[static_cast<size_t>(i - kInline)]; }
  TravikObject* operator[](int32_t i) const { return m_All[i]; }
  const LayoutClass& classOf(int32_t i) const { return m_All.classOf(i); }

 private:
  static constexpr int32_t kInline = 64;
  const LayoutComponents& m_All;
  uint64_t m_Counts = 0;  // one bit for each of the first components
  // Stays null while there are at most 64 components; counts(i) touches it just for i of 64 and
  // above, which cannot occur then.
  std::unique_ptr<bool[]> m_More;
  bool m_Any = false;
};

// Stops at the first match. MarkLayoutForRebuild uses it to ask whether a rect holds a working
// group or a working controller; no layout call is made on the components.
bool AnyCounting(Rect* rect, TravikClass* interfaceClass, TravikClass* behaviourClass) {
  LayoutComponents components(rect, interfaceClass);
  for (int32_t i = 0; i < components.size(); ++i)
    if (components.counts(i, behaviourClass)) return true;
  return false;
}

// The transform as a rect transform, or null when it is none (a rect transform's class is its own:
// the exact test answers first).
Rect* AsRect(OrvexEngine_Transform_o* t, TravikClass* rectClass) {
  // Null is answered here because the class test below reads the object's header.
  if (t == nullptr) return nullptr;
  auto* object = reinterpret_cast<TravikObject*>(t);
  if (object->klass != rectClass && !IsInstanceOf(object, rectClass)) return nullptr;
  return reinterpret_cast<Rect*>(t);
}

// The parent as a rect transform, or null when it is none.
Rect* ParentRect(OrvexEngine_Transform_o* t, TravikClass* rectClass) { return AsRect(OrvexEngine_Transform_get_parent(t, nullptr), rectClass); }

// Reads the object's header, so the rect must not be null; callers test it first. The class found
// this way then serves to test that rect's parent or children, with no separate class lookup.
TravikClass* RectClassOf(Rect* rect) { return reinterpret_cast<TravikObject*>(rect)->klass; }

// The layout element's own input calculations do nothing, so they are not called.
void CalculateInput(const LayoutClass& klass, LayoutCall call, const MethodInfo* action, TravikObject* component) {
  // The decision is made on the method body, not on the component's class: a class that inherits
  // the layout element's empty body is skipped too, while one with a body of its own is called.
  // When no implementation is found, the call goes through CallImplementation instead.
  const MethodInfo* implementation = klass.Implementation(call, action, component);
  if (implementation == nullptr) [[unlikely]]
    return CallImplementation(component, action);
  const auto body = implementation->methodPointer;
  if (body == reinterpret_cast<TravikMethodPointer>(&OrvexEngine_UI_LayoutElement_CalculateLayoutInputHorizontal) ||
      body == reinterpret_cast<TravikMethodPointer>(&OrvexEngine_UI_LayoutElement_CalculateLayoutInputVertical))
    return;
  travik::CallMethodBody(implementation, component);
}

// Whether every component answers both input calculations with the layout element's own, which do
// nothing.
bool OnlyOwnInputCalculations(const LayoutComponents& all) {
  for (int32_t i = 0; i < all.size(); ++i) {
    // Both calls are tested together, so one answer serves the horizontal and the vertical pass. A
    // missing implementation counts as not own, which sends the component down the general path
    // where it is called.
    const bool own = all.classOf(i).Has(LayoutTrait::kOwnInputCalculations, all[i], [](const LayoutClass& c, TravikObject* instance) {
      // The two method handles belong to Rebuild's usages and have to be resolved before they are
      // read below.
      OrvexEngine_UI_LayoutRebuilder_Rebuild_ResolveUsages();
      const MethodInfo* horizontal = c.Implementation(LayoutCall::kCalculateHorizontal, OrvexEngine_UI_LayoutRebuilder_Rebuild_use_inputHorizontal, instance);
      const MethodInfo* vertical = c.Implementation(LayoutCall::kCalculateVertical, OrvexEngine_UI_LayoutRebuilder_Rebuild_use_inputVertical, instance);
      return horizontal != nullptr && vertical != nullptr &&
             horizontal->methodPointer == reinterpret_cast<TravikMethodPointer>(&OrvexEngine_UI_LayoutElement_CalculateLayoutInputHorizontal) &&
             vertical->methodPointer == reinterpret_cast<TravikMethodPointer>(&OrvexEngine_UI_LayoutElement_CalculateLayoutInputVertical);
    });
    if (!own) return false;
  }
  // An empty list also ends here with true; the callers deal with size 0 before asking.
  return true;
}

// Declared ahead because CalculateChildren and CalculationPass call each other.
void CalculationPass(Rect* rect, TravikClass* elementClass, TravikClass* behaviourClass, LayoutCall call, const MethodInfo* action);

// Whether the input pass does nothing at the rect transform (null when the child is none): no elements,
// or only elements whose input calculations do nothing and no children. That rests on the rect's own
// components and children alone, so it is kept as a mark on the child.
bool NoInputAt(Rect* rect, TravikClass* elementClass) {
  // Answering true for null lets CalculateChildren remember a child that is no rect transform as
  // having nothing to do, and pass over it from then on.
  if (rect == nullptr) return true;
  const LayoutComponents all(rect, elementClass);
  if (all.size() == 0) return true;
  // Whether the elements count is left out of this answer: a disabled element with real input
  // calculations still gives false, and CalculationPass makes the counting test on its visit.
  if (!OnlyOwnInputCalculations(all)) return false;
  const LayoutChildren children(rect);
  // Own empty calculations plus at least one child still need a visit, because the descent may
  // reach elements further down that do calculate.
  return children.size() == 0;
}

void CalculateChildren(Rect* rect, TravikClass* elementClass, TravikClass* behaviourClass, LayoutCall call, const MethodInfo* action) {
  TravikClass* rectClass = RectClassOf(rect);
  const LayoutChildren children(rect);
  LayoutChildren::Child at;
  for (int32_t i = 0; children.at(i, at); ++i) {
    // The mark has three states: 1 means nothing to do below, 0 means the child must be visited,
    // and a negative value means it has not been worked out yet.
    int nothing = LayoutChildren::mark(at, LayoutChildren::Mark::kNoInput);
    if (nothing == 1) continue;
    Rect* child = AsRect(at.transform, rectClass);
    if (nothing < 0) {
      nothing = NoInputAt(child, elementClass) ? 1 : 0;
      // Stored whichever way it came out, so a later pass that finds the mark skips both the
      // component lookup and the child count.
      children.remember(at, LayoutChildren::Mark::kNoInput, nothing != 0);
    }
    // A child that is no rect transform has been given 1 above, so it does not get this far.
    if (nothing == 0) CalculationPass(child, elementClass, behaviourClass, call, action);
  }
}

// Bottom-up: children before their parent, and a rect transform without elements ends the descent.
void CalculationPass(Rect* rect, TravikClass* elementClass, TravikClass* behaviourClass, LayoutCall call, const MethodInfo* action) {
  // Also covers a rebuild whose root is null.
  if (rect == nullptr) return;
  const LayoutComponents all(rect, elementClass);
  if (all.size() == 0) return;
  // Calls that do nothing are not made (see CalculateInput), so whether the elements count decides only
  // the descent, which a rect transform without children does not make.
  if (OnlyOwnInputCalculations(all)) {
    // Without children there is neither a call nor a descent left, so the question whether the
    // elements count is not even asked.
    if (LayoutChildren(rect).size() == 0) return;
    bool any = false;
    // One counting element is enough to allow the descent, so the loop stops there; no
    // per-component record is needed because none of these components will be called.
    for (int32_t i = 0; i < all.size() && !any; ++i) any = all.counts(i, behaviourClass);
    if (!any) return;
    CalculateChildren(rect, elementClass, behaviourClass, call, action);
    return;
  }
  // Taken before the children run, so a child's calculation that switches off a component here
  // does not drop that component's call.
  const CountingComponents components(all, behaviourClass);
  if (!components.any()) return;
  // Must come before the rect's own calls: a parent that sums up its children's sizes would
  // otherwise read values from an earlier rebuild.
  CalculateChildren(rect, elementClass, behaviourClass, call, action);
  for (int32_t i = 0; i < components.size(); ++i)
    if (components.counts(i)) CalculateInput(components.classOf(i), call, action, components[i]);
}

// Top-down: a rect transform's own size first (its self controllers), then what places its children,
// then the children; a rect transform without controllers ends the descent.
void ControlPass(Rect* rect, TravikClass* controllerClass, TravikClass* selfClass, TravikClass* behaviourClass, LayoutCall call,
                 const MethodInfo* action) {
  if (rect == nullptr) return;
  // Looks for controllers rather than elements, so the two kinds of pass can end their descent at
  // different depths of the same hierarchy.
  const LayoutComponents all(rect, controllerClass);
  if (all.size() == 0) return;
  // Both loops below share this one record and split it by the self controller test, so a counting
  // component is called in one loop or the other, not in both.
  const CountingComponents components(all, behaviourClass);
  // With no working controller the subtree is left alone, even if rects further down have
  // controllers of their own.
  if (!components.any()) return;
  for (int32_t i = 0; i < components.size(); ++i)
    if (components.counts(i) && components.classOf(i).Is(LayoutKind::kSelfController, selfClass, components[i]))
      CallKept(components.classOf(i), call, action, components[i]);
  for (int32_t i = 0; i < components.size(); ++i)
    if (components.counts(i) && !components.classOf(i).Is(LayoutKind::kSelfController, selfClass, components[i]))
      CallKept(components.classOf(i), call, action, components[i]);
  // A child without controllers ends the descent there (kept as a mark on the child).
  TravikClass* rectClass = RectClassOf(rect);
  // The children are visited after this rect's controllers have run, so a child that divides its
  // own space starts from the size its parent has just given it.
  const LayoutChildren children(rect);
  LayoutChildren::Child at;
  for (int32_t i = 0; children.at(i, at); ++i) {
    // Same three states as the input mark, but kept under its own name because a child may have
    // elements and no controllers, or the reverse.
    int nothing = LayoutChildren::mark(at, LayoutChildren::Mark::kNoControl);
    if (nothing == 1) continue;
    Rect* child = AsRect(at.transform, rectClass);
    if (nothing < 0) {
      // Presence alone decides: a disabled controller still gives 0, and the visit then finds that
      // it does not count. Testing its state here would fix a passing condition in the mark.
      nothing = child == nullptr || LayoutComponents(child, controllerClass).size() == 0 ? 1 : 0;
      children.remember(at, LayoutChildren::Mark::kNoControl, nothing != 0);
    }
    if (nothing == 0) ControlPass(child, controllerClass, selfClass, behaviourClass, call, action);
  }
}

RebuilderStatics* StaticsOf(TravikClass* rebuilderClass) {
  // The static constructor creates the pool, so it has to have run before the static fields are
  // read.
  travik::vm::Runtime::RunStaticConstructor(rebuilderClass);
  return static_cast<RebuilderStatics*>(rebuilderClass->staticFields);
}

// The one list shared by Take and Give.
ObjectList* PoolOf(TravikClass* rebuilderClass) { return orvex_engine::AsObjectList(StaticsOf(rebuilderClass)->s_Pool); }

template <class T>
bool IsActiveBehaviour(T* self) {
  // Called virtually, so a derived class that overrides IsActive is respected.
  return ORVEX_UI_VIRTUAL(bool, self, "OrvexEngine.EventSystems", "UIBehaviour", "IsActive", 0);
}

template <class T>
Rect* OwnRect(T* self, TravikClass* rectClass) {
  // Looks the component up on the object's own game object; the fitters keep the result in m_Rect
  // so that the lookup is not repeated.
  return reinterpret_cast<Rect*>(FirstComponent(GameObjectOf(self), rectClass));
}

// Shorthand that fills in the unused instance and method arguments; MarkLayoutForRebuild itself
// drops a rect that is no longer alive.
void MarkRect(Rect* rect) { OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild(nullptr, rect, nullptr); }

// Axis 0 is horizontal and any other value is taken as vertical, as in the size getters.
float AxisValue(OrvexEngine_Vector2_t v, int32_t axis) { return axis == 0 ? v.x : v.y; }

}  // namespace

// --- Layout utility ---

float OrvexEngine_UI_LayoutUtility_GetLayoutPropertyOf(TravikObject*, Rect* rect, intptr_t property, float defaultValue, const MethodInfo*) {
  OrvexEngine_UI_LayoutUtility_GetLayoutPropertyOf_ResolveUsages();
  // A null rect gives 0 and not defaultValue.
  if (rect == nullptr) return 0.0f;
  // The size to read travels as an integer holding the address of the interface getter; Property
  // makes the matching cast.
  const auto* selector = reinterpret_cast<const MethodInfo*>(property);
  TravikClass* behaviourClass = OrvexEngine_UI_LayoutUtility_GetLayoutPropertyOf_use_behaviourClass;
  float value = defaultValue;
  // The lowest possible start lets an element of any priority take part. For sizes 50 and 80 at
  // priority 1 and then 30 at priority 2, value goes 50, 80, 30: a higher priority wins even with
  // a smaller size.
  int32_t maxPriority = INT_MIN;
  LayoutComponents components(rect, OrvexEngine_UI_LayoutUtility_GetLayoutPropertyOf_use_elementClass);
  for (int32_t i = 0; i < components.size(); ++i) {
    TravikObject* element = components[i];
    const LayoutClass& klass = components.classOf(i);
    if (!components.counts(i, behaviourClass)) continue;
    const int32_t priority = CallKept<int32_t>(klass, LayoutCall::kPriority, OrvexEngine_UI_LayoutUtility_GetLayoutPropertyOf_use_priority, element);
    // Skips the size call for an element that could not win. maxPriority rises only with a size
    // that is not negative, so an element at priority 5 answering -1 does not hide one at priority
    // 1 answering 40.
    if (priority < maxPriority) continue;
    const float prop = CallImplementation<float>(element, selector);
    // A negative size is no opinion (a NaN is none either).
    if (!(prop >= 0.0f)) continue;
    if (priority > maxPriority) {
      // A higher priority replaces the value outright, whether larger or smaller; the comparison
      // by size below is for equal priorities.
      value = prop;
      maxPriority = priority;
    } else if (prop > value) {
      value = prop;
    }
  }
  // Still defaultValue when no counting element gave a size of 0 or more.
  return value;
}

namespace {

using SizeBody = float (*)(Element*, const MethodInfo*);
// Indexed by axis, then minimum, preferred, flexible. kSizeCalls and the table filled from
// InterfaceSize use the same order, and the three must stay in step: SizeOf takes the call, the
// interface getter and the expected body from the same position.
constexpr SizeBody kOwnSizeBodies[2][3] = {
    {&OrvexEngine_UI_LayoutElement_get_minWidth, &OrvexEngine_UI_LayoutElement_get_preferredWidth, &OrvexEngine_UI_LayoutElement_get_flexibleWidth},
    {&OrvexEngine_UI_LayoutElement_get_minHeight, &OrvexEngine_UI_LayoutElement_get_preferredHeight,
     &OrvexEngine_UI_LayoutElement_get_flexibleHeight}};
constexpr LayoutCall kSizeCalls[2][3] = {{LayoutCall::kMinWidth, LayoutCall::kPreferredWidth, LayoutCall::kFlexibleWidth},
                                         {LayoutCall::kMinHeight, LayoutCall::kPreferredHeight, LayoutCall::kFlexibleHeight}};

// The interface's getter of the minimum (0), preferred (1) or flexible (2) size on the axis.
const MethodInfo* InterfaceSize(int32_t axis, int k) {
  // Each handle is resolved before the array copies it. The index k is not checked and must be 0,
  // 1 or 2.
  if (axis == 0) {
    OrvexEngine_UI_LayoutUtility_GetMinWidth_ResolveUsages();
    OrvexEngine_UI_LayoutUtility_GetPreferredWidth_ResolveUsages();
    OrvexEngine_UI_LayoutUtility_GetFlexibleWidth_ResolveUsages();
    const MethodInfo* const sizes[3] = {OrvexEngine_UI_LayoutUtility_GetMinWidth_use_property, OrvexEngine_UI_LayoutUtility_GetPreferredWidth_use_property,
                                        OrvexEngine_UI_LayoutUtility_GetFlexibleWidth_use_property};
    return sizes[k];
  }
  OrvexEngine_UI_LayoutUtility_GetMinHeight_ResolveUsages();
  OrvexEngine_UI_LayoutUtility_GetPreferredHeight_ResolveUsages();
  OrvexEngine_UI_LayoutUtility_GetFlexibleHeight_ResolveUsages();
  const MethodInfo* const sizes[3] = {OrvexEngine_UI_LayoutUtility_GetMinHeight_use_property, OrvexEngine_UI_LayoutUtility_GetPreferredHeight_use_property,
                                      OrvexEngine_UI_LayoutUtility_GetFlexibleHeight_use_property};
  return sizes[k];
}

// What the sizes ask, resolved once.
struct ElementUsages {
  TravikClass* elementClass;
  TravikClass* behaviourClass;
  const MethodInfo* priority;
  // First index is the axis (0 width, 1 height), second the size, matching kOwnSizeBodies.
  const MethodInfo* sizes[2][3];
};
[[gnu::always_inline]] inline const ElementUsages& Usages() {
  // A function-local static: C++ runs the initialiser once, on the first call, even when threads
  // arrive together. Later calls just return the same record.
  static const ElementUsages usages = [] {
    OrvexEngine_UI_LayoutUtility_GetLayoutPropertyOf_ResolveUsages();
    ElementUsages found{OrvexEngine_UI_LayoutUtility_GetLayoutPropertyOf_use_elementClass, OrvexEngine_UI_LayoutUtility_GetLayoutPropertyOf_use_behaviourClass,
                        OrvexEngine_UI_LayoutUtility_GetLayoutPropertyOf_use_priority, {}};
    for (int a = 0; a < 2; ++a)
      for (int k = 0; k < 3; ++k) found.sizes[a][k] = InterfaceSize(a, k);
    return found;
  }();
  return usages;
}

// A layout element's own getters are called as themselves rather than through an invoker.
template <int Axis, int K>
[[gnu::always_inline]] inline float SizeOf(const LayoutClass& klass, const ElementUsages& usages, TravikObject* element) {
  // With Axis and K as template arguments the table entries are compile-time constants, so the
  // usual case becomes one pointer comparison and a direct call.
  const MethodInfo* interfaceMethod = usages.sizes[Axis][K];
  const MethodInfo* implementation = klass.Implementation(kSizeCalls[Axis][K], interfaceMethod, element);
  // No implementation found for this class: the call goes through the interface method instead.
  if (implementation == nullptr) [[unlikely]]
    return CallImplementation<float>(element, interfaceMethod);
  // The body is compared rather than the class, so a derived class that keeps this getter takes
  // the direct call and one that overrides it does not.
  if (implementation->methodPointer == reinterpret_cast<TravikMethodPointer>(kOwnSizeBodies[Axis][K])) [[likely]]
    return kOwnSizeBodies[Axis][K](reinterpret_cast<Element*>(element), implementation);
  return travik::CallMethodBody<float>(implementation, element);
}

[[gnu::always_inline]] inline int32_t PriorityOf(const LayoutClass& klass, const ElementUsages& usages, TravikObject* element) {
  // Resolves the priority in the same three steps as SizeOf: interface fallback, direct call,
  // general call.
  const MethodInfo* implementation = klass.Implementation(LayoutCall::kPriority, usages.priority, element);
  if (implementation == nullptr) [[unlikely]]
    return CallImplementation<int32_t>(element, usages.priority);
  if (implementation->methodPointer == reinterpret_cast<TravikMethodPointer>(&OrvexEngine_UI_LayoutElement_get_layoutPriority)) [[likely]]
    return OrvexEngine_UI_LayoutElement_get_layoutPriority(reinterpret_cast<Element*>(element), implementation);
  return travik::CallMethodBody<int32_t>(implementation, element);
}

// Whether the class answers the priority and all six sizes with the layout element's own getters:
// those only read the element's fields, so its sizes are read in place.
bool OwnElementSizes(const LayoutClass& klass, const ElementUsages& usages, TravikObject* element) {
  // All seven getters must match. A class that overrides just one, say the preferred height, fails
  // the test and is read getter by getter through PriorityOf and SizeOf, on both axes.
  return klass.Has(LayoutTrait::kOwnElementSizes, element, [&usages](const LayoutClass& c, TravikObject* instance) {
    const MethodInfo* priority = c.Implementation(LayoutCall::kPriority, usages.priority, instance);
    if (priority == nullptr || priority->methodPointer != reinterpret_cast<TravikMethodPointer>(&OrvexEngine_UI_LayoutElement_get_layoutPriority))
      return false;
    for (int a = 0; a < 2; ++a)
      for (int k = 0; k < 3; ++k) {
        const MethodInfo* size = c.Implementation(kSizeCalls[a][k], usages.sizes[a][k], instance);
        if (size == nullptr || size->methodPointer != reinterpret_cast<TravikMethodPointer>(kOwnSizeBodies[a][k])) return false;
      }
    return true;
  });
}

}  // namespace

namespace {
// The highest priority with an opinion, then the largest value; a negative size (or a NaN) is no opinion.
struct Choice {
  // Starts at 0 with the lowest priority, the same start as GetLayoutPropertyOf with the default
  // of 0 that the public size getters pass.
  float value = 0.0f;
  int32_t priority = INT_MIN;
  // The caller must offer only from a priority at or above the current one. A lower one is not
  // rejected here: it would fall into the second branch and win by size alone, which is why
  // SizesAmong tests the priority before each offer.
  void Offer(int32_t from, float prop) {
    // Written as a negated comparison because a NaN makes any ordered comparison false; testing
    // prop < 0 would let it through.
    if (!(prop >= 0.0f)) return;
    if (from > priority) {
      value = prop;
      priority = from;
    } else if (prop > value) {
      value = prop;
    }
  }
};

// The three sizes in one walk of the elements: each element's priority is asked once for all three,
// and its minimum once for the minimum and the preferred size. Each size is chosen as above. One body
// per axis, so that the axis's methods are constants.
template <int Axis>
LayoutSizes SizesAmong(const LayoutComponents& components, const ElementUsages& usages) {
  // Plain locals, not arrays: the result is returned in registers, and a result read back from
  // separate stores stalls the load.
  Choice min, preferred, flexible;
  // Gives the same choices as three separate calls of GetLayoutPropertyOf, in one walk.
  for (int32_t i = 0; i < components.size(); ++i) {
    TravikObject* element = components[i];
    const LayoutClass& klass = components.classOf(i);
    // Asked before any getter, so a component that does not count has no say and none of its
    // getters run.
    if (!components.counts(i, usages.behaviourClass)) continue;
    if (OwnElementSizes(klass, usages, element)) [[likely]] {
      auto* own = reinterpret_cast<Element*>(element);
      // This getter ignores its object and returns a constant, and the size getters read just one
      // field, so they can be called with a null method argument.
      const int32_t priority = OrvexEngine_UI_LayoutElement_get_layoutPriority(own, nullptr);
      // Each size keeps its own winning priority, since an element may have an opinion on one size
      // and none on another. Minimum 20 and preferred -1 at priority 1, with minimum -1 and
      // preferred 60 at priority 2, give minimum 20 and preferred 60.
      if (priority >= min.priority) min.Offer(priority, kOwnSizeBodies[Axis][0](own, nullptr));
      if (priority >= preferred.priority) preferred.Offer(priority, kOwnSizeBodies[Axis][1](own, nullptr));
      if (priority >= flexible.priority) flexible.Offer(priority, kOwnSizeBodies[Axis][2](own, nullptr));
      continue;
    }
    // General path for classes with getters of their own. The guards below also save the call when
    // the element's priority is already beaten for that size.
    const int32_t priority = PriorityOf(klass, usages, element);
    if (priority >= min.priority) min.Offer(priority, SizeOf<Axis, 0>(klass, usages, element));
    if (priority >= preferred.priority) preferred.Offer(priority, SizeOf<Axis, 1>(klass, usages, element));
    if (priority >= flexible.priority) flexible.Offer(priority, SizeOf<Axis, 2>(klass, usages, element));
  }
  // Preferred is lifted to the minimum as in GetPreferredWidth and GetPreferredHeight: minimum 100
  // and preferred 60 give 100 for both.
  return LayoutSizes{min.value, min.value > preferred.value ? min.value : preferred.value, flexible.value};
}

// The general walk of a child's elements (LayoutSizesOf reads the common case in line).
template <int Axis>
LayoutSizes SizesAlong(Rect* rect) {
  // Resolved before the component lookup, which needs the element class from it.
  const ElementUsages& usages = Usages();
  const LayoutComponents components(rect, usages.elementClass);
  return SizesAmong<Axis>(components, usages);
}
}  // namespace

LayoutSizes orvex_engine::ui::LayoutSizesOfAny(Rect* rect, int32_t axis) {
  // The same answer for null as the single getters give: zero for each size.
  if (rect == nullptr) return LayoutSizes{0.0f, 0.0f, 0.0f};
  // Turns the run-time axis into the template argument; anything but 0 means vertical.
  return axis == 0 ? SizesAlong<0>(rect) : SizesAlong<1>(rect);
}

namespace {
float Property(Rect* rect, const MethodInfo* selector, float defaultValue) {
  // Packs the getter's address into the integer that GetLayoutPropertyOf unpacks.
  return OrvexEngine_UI_LayoutUtility_GetLayoutPropertyOf(nullptr, rect, reinterpret_cast<intptr_t>(selector), defaultValue, nullptr);
}
}  // namespace

float OrvexEngine_UI_LayoutUtility_GetMinWidth(TravikObject*, Rect* rect, const MethodInfo*) {
  OrvexEngine_UI_LayoutUtility_GetMinWidth_ResolveUsages();
  return Property(rect, OrvexEngine_UI_LayoutUtility_GetMinWidth_use_property, 0.0f);
}
float OrvexEngine_UI_LayoutUtility_GetMinHeight(TravikObject*, Rect* rect, const MethodInfo*) {
  OrvexEngine_UI_LayoutUtility_GetMinHeight_ResolveUsages();
  return Property(rect, OrvexEngine_UI_LayoutUtility_GetMinHeight_use_property, 0.0f);
}
// Never below the minimum.
float OrvexEngine_UI_LayoutUtility_GetPreferredWidth(TravikObject*, Rect* rect, const MethodInfo*) {
  OrvexEngine_UI_LayoutUtility_GetPreferredWidth_ResolveUsages();
  // The minimum is looked up in a walk of its own. With a minimum of 30 and no element offering a
  // preferred size, the second walk gives its default 0 and the result is 30.
  const float min = Property(rect, OrvexEngine_UI_LayoutUtility_GetPreferredWidth_use_minProperty, 0.0f);
  const float preferred = Property(rect, OrvexEngine_UI_LayoutUtility_GetPreferredWidth_use_property, 0.0f);
  return min > preferred ? min : preferred;
}
float OrvexEngine_UI_LayoutUtility_GetPreferredHeight(TravikObject*, Rect* rect, const MethodInfo*) {
  OrvexEngine_UI_LayoutUtility_GetPreferredHeight_ResolveUsages();
  // Minimum and preferred may come from different elements, as each walk picks its own winner by
  // priority.
  const float min = Property(rect, OrvexEngine_UI_LayoutUtility_GetPreferredHeight_use_minProperty, 0.0f);
  const float preferred = Property(rect, OrvexEngine_UI_LayoutUtility_GetPreferredHeight_use_property, 0.0f);
  return min > preferred ? min : preferred;
}
float OrvexEngine_UI_LayoutUtility_GetFlexibleWidth(TravikObject*, Rect* rect, const MethodInfo*) {
  OrvexEngine_UI_LayoutUtility_GetFlexibleWidth_ResolveUsages();
  // With no opinion from any element the flexible size is 0; unlike the preferred size it is not
  // compared with the minimum.
  return Property(rect, OrvexEngine_UI_LayoutUtility_GetFlexibleWidth_use_property, 0.0f);
}
float OrvexEngine_UI_LayoutUtility_GetFlexibleHeight(TravikObject*, Rect* rect, const MethodInfo*) {
  OrvexEngine_UI_LayoutUtility_GetFlexibleHeight_ResolveUsages();
  return Property(rect, OrvexEngine_UI_LayoutUtility_GetFlexibleHeight_use_property, 0.0f);
}
float OrvexEngine_UI_LayoutUtility_GetMinSize(TravikObject*, Rect* rect, int32_t axis, const MethodInfo*) {
  // Axis 0 reads the width and any other value the height; the fitter passes 0 or 1.
  return axis == 0 ? OrvexEngine_UI_LayoutUtility_GetMinWidth(nullptr, rect, nullptr) : OrvexEngine_UI_LayoutUtility_GetMinHeight(nullptr, rect, nullptr);
}
float OrvexEngine_UI_LayoutUtility_GetPreferredSize(TravikObject*, Rect* rect, int32_t axis, const MethodInfo*) {
  return axis == 0 ? OrvexEngine_UI_LayoutUtility_GetPreferredWidth(nullptr, rect, nullptr)
                   : OrvexEngine_UI_LayoutUtility_GetPreferredHeight(nullptr, rect, nullptr);
}
float OrvexEngine_UI_LayoutUtility_GetFlexibleSize(TravikObject*, Rect* rect, int32_t axis, const MethodInfo*) {
  return axis == 0 ? OrvexEngine_UI_LayoutUtility_GetFlexibleWidth(nullptr, rect, nullptr)
                   : OrvexEngine_UI_LayoutUtility_GetFlexibleHeight(nullptr, rect, nullptr);
}

// --- Layout rebuilder ---

// The engine names a rect transform whose driven properties it needs applied again.
void OrvexEngine_UI_LayoutRebuilder_cctor(TravikObject*, const MethodInfo* method) {
  OrvexEngine_UI_LayoutRebuilder_cctor_ResolveUsages();
  // Read straight from the class: going through StaticsOf would ask for this very constructor to
  // be run while it is running.
  auto* statics = static_cast<RebuilderStatics*>(method->klass->staticFields);
  // The pool has to exist before the callback is registered below, because marking a rect leads to
  // Take, which reads the pool.
  statics->s_Pool = reinterpret_cast<decltype(statics->s_Pool)>(orvex_engine::NewList(OrvexEngine_UI_LayoutRebuilder_cctor_use_listClass));
  const MethodInfo* reapply = OrvexEngine_UI_LayoutRebuilder_cctor_use_reapply;
  // The delegate object is filled in by hand from the method record: the body, the invoker and the
  // record itself.
  auto* callback = reinterpret_cast<OrvexEngine_RectTransform_ReapplyDrivenProperties_o*>(
      travik_object_new(OrvexEngine_UI_LayoutRebuilder_cctor_use_callbackClass));
  callback->methodPointer = reinterpret_cast<void*>(reapply->methodPointer);
  callback->invokeEntry = reinterpret_cast<void*>(reapply->invoker);
  callback->method_ = const_cast<void*>(static_cast<const void*>(reapply));
  OrvexEngine_RectTransform_add_reapplyDrivenProperties(nullptr, callback, nullptr);
}

void OrvexEngine_UI_LayoutRebuilder_ReapplyDrivenProperties(TravikObject*, Rect* driven, const MethodInfo*) { MarkRect(driven); }

Rebuilder* OrvexEngine_UI_LayoutRebuilder_Take(TravikObject*, const MethodInfo*) {
  OrvexEngine_UI_LayoutRebuilder_Take_ResolveUsages();
  TravikClass* rebuilderClass = OrvexEngine_UI_LayoutRebuilder_Take_use_rebuilderClass;
  ObjectList* pool = PoolOf(rebuilderClass);
  // Reuses the rebuilder given back last. Give has cleared it, so it comes out without a root, and
  // the callers initialise it at once.
  if (orvex_engine::Count(pool) > 0) return reinterpret_cast<Rebuilder*>(orvex_engine::RemoveLast(pool));
  auto* made = reinterpret_cast<Rebuilder*>(travik_object_new(rebuilderClass));
  System_Object_ctor(reinterpret_cast<TravikObject*>(made), nullptr);
  return made;
}

void OrvexEngine_UI_LayoutRebuilder_Give(TravikObject*, Rebuilder* rebuilder, const MethodInfo*) {
  OrvexEngine_UI_LayoutRebuilder_Give_ResolveUsages();
  // Clearing first keeps the pooled object from holding on to its old rect. Each rebuilder must be
  // given back once per Take: pooled twice, it would be handed to two users at the same time.
  OrvexEngine_UI_LayoutRebuilder_Clear(Checked(rebuilder), nullptr);
  orvex_engine::Add(PoolOf(OrvexEngine_UI_LayoutRebuilder_Give_use_rebuilderClass), reinterpret_cast<TravikObject*>(rebuilder));
}

void OrvexEngine_UI_LayoutRebuilder_Initialize(Rebuilder* self, Rect* controller, const MethodInfo*) {
  Checked(self)->m_ToRebuild = controller;
  // The hash is copied now, so that GetHashCode and Equals need not touch the rect later; a null
  // root hashes to 0.
  self->m_CachedHashFromTransform = controller != nullptr ? OrvexEngine_Object_GetHashCode(AsEngineObject(controller), nullptr) : 0;
}

void OrvexEngine_UI_LayoutRebuilder_Clear(Rebuilder* self, const MethodInfo*) {
  Checked(self)->m_ToRebuild = nullptr;
  // Reset together with the root, since the hash describes that root.
  self->m_CachedHashFromTransform = 0;
}

OrvexEngine_Transform_o* OrvexEngine_UI_LayoutRebuilder_get_transform(Rebuilder* self, const MethodInfo*) {
  return reinterpret_cast<OrvexEngine_Transform_o*>(Checked(self)->m_ToRebuild);
}

// A cleared rebuilder has no root and a queued one may outlive its rect, so this asks whether the
// rect is still alive, not merely whether the reference is set.
bool OrvexEngine_UI_LayoutRebuilder_IsDestroyed(Rebuilder* self, const MethodInfo*) { return !Alive(Checked(self)->m_ToRebuild); }

void OrvexEngine_UI_LayoutRebuilder_ForceRebuildLayoutImmediate(TravikObject*, Rect* layoutRoot, const MethodInfo*) {
  // Works without the update registry: the rebuilder is taken, used and given back within this
  // call, so the layout is finished on return. The rect is rebuilt as given, with no search for a
  // root above it.
  Rebuilder* rebuilder = OrvexEngine_UI_LayoutRebuilder_Take(nullptr, nullptr);
  OrvexEngine_UI_LayoutRebuilder_Initialize(rebuilder, layoutRoot, nullptr);
  OrvexEngine_UI_LayoutRebuilder_Rebuild(rebuilder, kLayoutStage, nullptr);
  OrvexEngine_UI_LayoutRebuilder_Give(nullptr, rebuilder, nullptr);
}

void OrvexEngine_UI_LayoutRebuilder_Rebuild(Rebuilder* self, int32_t executing, const MethodInfo*) {
  OrvexEngine_UI_LayoutRebuilder_Rebuild_ResolveUsages();
  // The other stages of a canvas update pass through here without effect.
  if (executing != kLayoutStage) return;
  // May be null; each of the four passes then returns at once.
  Rect* root = Checked(self)->m_ToRebuild;
  TravikClass* elementClass = OrvexEngine_UI_LayoutRebuilder_Rebuild_use_elementClass;
  TravikClass* controllerClass = OrvexEngine_UI_LayoutRebuilder_Rebuild_use_controllerClass;
  TravikClass* selfClass = OrvexEngine_UI_LayoutRebuilder_Rebuild_use_selfControllerClass;
  TravikClass* behaviourClass = OrvexEngine_UI_LayoutRebuilder_Rebuild_use_behaviourClass;
  // Lives until the method returns and so spans all four passes; it has to be created before the
  // first of them.
  const LayoutLookupRun run(root);
  // The order is fixed: controllers read the input gathered for their own axis, so each control
  // pass must follow the input pass of that axis.
  CalculationPass(root, elementClass, behaviourClass, LayoutCall::kCalculateHorizontal, OrvexEngine_UI_LayoutRebuilder_Rebuild_use_inputHorizontal);
  ControlPass(root, controllerClass, selfClass, behaviourClass, LayoutCall::kSetHorizontal, OrvexEngine_UI_LayoutRebuilder_Rebuild_use_setHorizontal);
  CalculationPass(root, elementClass, behaviourClass, LayoutCall::kCalculateVertical, OrvexEngine_UI_LayoutRebuilder_Rebuild_use_inputVertical);
  ControlPass(root, controllerClass, selfClass, behaviourClass, LayoutCall::kSetVertical, OrvexEngine_UI_LayoutRebuilder_Rebuild_use_setVertical);
}

// The root is the outermost of the unbroken chain of valid layout groups above the rect; a rect with no
// group above it is queued only when it controls a layout itself.
void OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild(TravikObject*, Rect* rect, const MethodInfo*) {
  OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild_ResolveUsages();
  // Has to come before RectClassOf, which reads the object itself.
  if (!Alive(rect)) return;
  TravikClass* groupClass = OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild_use_groupClass;
  TravikClass* behaviourClass = OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild_use_behaviourClass;
  TravikClass* rectClass = RectClassOf(rect);
  Rect* layoutRoot = rect;
  // Climbs while the parent holds a working group. For a rect inside group A inside group B inside
  // a plain panel, the root becomes A, then B, and the panel ends the climb. A disabled group
  // breaks the chain just as a missing one does.
  for (;;) {
    Rect* parent = ParentRect(reinterpret_cast<OrvexEngine_Transform_o*>(layoutRoot), rectClass);
    if (parent == nullptr || !AnyCounting(parent, groupClass, behaviourClass)) break;
    layoutRoot = parent;
  }
  // Still at the rect itself means that the climb found no group. Once the root has moved up, this
  // test is skipped, since the group found above is what lays the rect out.
  if (layoutRoot == rect && !AnyCounting(rect, OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild_use_controllerClass, behaviourClass))
    return;
  OrvexEngine_UI_LayoutRebuilder_MarkLayoutRootForRebuild(nullptr, layoutRoot, nullptr);
}

void OrvexEngine_UI_LayoutRebuilder_MarkLayoutRootForRebuild(TravikObject*, Rect* controller, const MethodInfo*) {
  if (controller == nullptr) return;
  Rebuilder* rebuilder = OrvexEngine_UI_LayoutRebuilder_Take(nullptr, nullptr);
  OrvexEngine_UI_LayoutRebuilder_Initialize(rebuilder, controller, nullptr);
  // When the registry accepts the rebuilder, it stays out of the pool until LayoutComplete gives
  // it back. When it refuses, no such call will follow, so the rebuilder returns to the pool here.
  if (!OrvexEngine_UI_CanvasUpdateRegistry_TryRegisterCanvasElementForLayoutRebuild(nullptr, reinterpret_cast<TravikObject*>(rebuilder), nullptr))
    OrvexEngine_UI_LayoutRebuilder_Give(nullptr, rebuilder, nullptr);
}

// After this call the object may be taken for another root, so its user must let go of it.
void OrvexEngine_UI_LayoutRebuilder_LayoutComplete(Rebuilder* self, const MethodInfo*) { OrvexEngine_UI_LayoutRebuilder_Give(nullptr, self, nullptr); }
void OrvexEngine_UI_LayoutRebuilder_GraphicUpdateComplete(Rebuilder*, const MethodInfo*) {}

// Returns the copy made in Initialize, so the value holds steady while the rebuilder is queued,
// even if the rect is destroyed meanwhile.
int32_t OrvexEngine_UI_LayoutRebuilder_GetHashCode(Rebuilder* self, const MethodInfo*) { return Checked(self)->m_CachedHashFromTransform; }

// Equal hash codes are equal rebuilders: the layout queue then holds one per root.
bool OrvexEngine_UI_LayoutRebuilder_Equals(Rebuilder* self, TravikObject* obj, const MethodInfo*) {
  OrvexEngine_UI_LayoutRebuilder_Equals_ResolveUsages();
  if (obj == nullptr) return false;
  // The other object's hash is asked for virtually, so no cast to a rebuilder is needed.
  const MethodInfo* hash = travik_object_get_virtual_method(obj, OrvexEngine_UI_LayoutRebuilder_Equals_use_hashCode);
  return travik::CallMethodBody<int32_t>(hash, obj) == Checked(self)->m_CachedHashFromTransform;
}

TravikString* OrvexEngine_UI_LayoutRebuilder_ToString(Rebuilder* self, const MethodInfo*) {
  OrvexEngine_UI_LayoutRebuilder_ToString_ResolveUsages();
  TravikObject* root = reinterpret_cast<TravikObject*>(Checked(self)->m_ToRebuild);
  // Stays null without a root; String.Concat treats null as an empty string, so the caption then
  // stands alone.
  TravikString* rootText = nullptr;
  if (root != nullptr)
    rootText = travik::CallMethodBody<TravikString*>(travik_object_get_virtual_method(root, OrvexEngine_UI_LayoutRebuilder_ToString_use_toString), root);
  return System_String_Concat(nullptr, OrvexEngine_UI_LayoutRebuilder_ToString_use_caption, rootText, nullptr);
}

// --- Layout element ---

void OrvexEngine_UI_LayoutElement_ctor(Element* self, const MethodInfo*) {
  Checked(self)->m_IgnoreLayout = false;
  // Minus one means no opinion: the walks ignore negative sizes, so a new element changes nothing
  // until a size is set. Zero would not do, because 0 is a valid size that could override other
  // elements.
  self->m_MinWidth = self->m_MinHeight = -1.0f;
  self->m_PreferredWidth = self->m_PreferredHeight = -1.0f;
  self->m_FlexibleWidth = self->m_FlexibleHeight = -1.0f;
  OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr);
}

void OrvexEngine_UI_LayoutElement_SetDirty(Element* self, const MethodInfo*) {
  OrvexEngine_UI_LayoutElement_SetDirty_ResolveUsages();
  // An inactive element has no say in the layout, so its changes are stored without queuing a
  // rebuild; OnEnable marks the rect later.
  if (!IsActiveBehaviour(self)) return;
  MarkRect(reinterpret_cast<Rect*>(TransformOf(self)));
}

namespace {
void SetSize(Element* self, float* field, float value) {
  // A rebuild is requested only when SetStruct returns true, so the setters share one rule for
  // when the layout is marked.
  if (OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Single(nullptr, field, value, nullptr)) OrvexEngine_UI_LayoutElement_SetDirty(self, nullptr);
}
}  // namespace

bool OrvexEngine_UI_LayoutElement_get_ignoreLayout(Element* self, const MethodInfo*) { return Checked(self)->m_IgnoreLayout; }
void OrvexEngine_UI_LayoutElement_set_ignoreLayout(Element* self, bool value, const MethodInfo*) {
  // Goes through its own SetStruct because SetSize handles just floats, but follows the same rule.
  if (OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Boolean(nullptr, &Checked(self)->m_IgnoreLayout, value, nullptr))
    OrvexEngine_UI_LayoutElement_SetDirty(self, nullptr);
}
// The addresses of these two empty bodies serve as a sign that there is nothing to calculate. If
// either is given work to do, CalculateInput and OnlyOwnInputCalculations must change with it, or
// that work will be skipped.
void OrvexEngine_UI_LayoutElement_CalculateLayoutInputHorizontal(Element*, const MethodInfo*) {}
void OrvexEngine_UI_LayoutElement_CalculateLayoutInputVertical(Element*, const MethodInfo*) {}
// This getter and the five like it are recognised by address in kOwnSizeBodies and may be called
// with a null method argument, so they must go on reading just their field.
float OrvexEngine_UI_LayoutElement_get_minWidth(Element* self, const MethodInfo*) { return Checked(self)->m_MinWidth; }
void OrvexEngine_UI_LayoutElement_set_minWidth(Element* self, float value, const MethodInfo*) { SetSize(self, &Checked(self)->m_MinWidth, value); }
float OrvexEngine_UI_LayoutElement_get_minHeight(Element* self, const MethodInfo*) { return Checked(self)->m_MinHeight; }
void OrvexEngine_UI_LayoutElement_set_minHeight(Element* self, float value, const MethodInfo*) { SetSize(self, &Checked(self)->m_MinHeight, value); }
float OrvexEngine_UI_LayoutElement_get_preferredWidth(Element* self, const MethodInfo*) { return Checked(self)->m_PreferredWidth; }
void OrvexEngine_UI_LayoutElement_set_preferredWidth(Element* self, float value, const MethodInfo*) {
  SetSize(self, &Checked(self)->m_PreferredWidth, value);
}
float OrvexEngine_UI_LayoutElement_get_preferredHeight(Element* self, const MethodInfo*) { return Checked(self)->m_PreferredHeight; }
void OrvexEngine_UI_LayoutElement_set_preferredHeight(Element* self, float value, const MethodInfo*) {
  SetSize(self, &Checked(self)->m_PreferredHeight, value);
}
float OrvexEngine_UI_LayoutElement_get_flexibleWidth(Element* self, const MethodInfo*) { return Checked(self)->m_FlexibleWidth; }
void OrvexEngine_UI_LayoutElement_set_flexibleWidth(Element* self, float value, const MethodInfo*) {
  SetSize(self, &Checked(self)->m_FlexibleWidth, value);
}
float OrvexEngine_UI_LayoutElement_get_flexibleHeight(Element* self, const MethodInfo*) { return Checked(self)->m_FlexibleHeight; }
void OrvexEngine_UI_LayoutElement_set_flexibleHeight(Element* self, float value, const MethodInfo*) {
  SetSize(self, &Checked(self)->m_FlexibleHeight, value);
}
// At 1, a layout element overrides components that answer 0 whenever its own size is not negative.
// SizesAmong relies on this getter not using its object's state or the method argument.
int32_t OrvexEngine_UI_LayoutElement_get_layoutPriority(Element*, const MethodInfo*) { return 1; }

void OrvexEngine_UI_LayoutElement_OnEnable(Element* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnEnable(self, nullptr);
  // Comes after the base class's enabling, since SetDirty does nothing unless the element reports
  // itself active.
  OrvexEngine_UI_LayoutElement_SetDirty(self, nullptr);
}
// Marks the layout above the new parent; OnBeforeTransformParentChanged has already marked the one
// above the old parent. Both are needed, because the climb in MarkLayoutForRebuild follows the
// parents as they stand at that moment.
void OrvexEngine_UI_LayoutElement_OnTransformParentChanged(Element* self, const MethodInfo*) { OrvexEngine_UI_LayoutElement_SetDirty(self, nullptr); }
void OrvexEngine_UI_LayoutElement_OnDisable(Element* self, const MethodInfo*) {
  // Marks first and lets the base class finish disabling afterwards, the reverse of OnEnable.
  OrvexEngine_UI_LayoutElement_SetDirty(self, nullptr);
  OrvexEngine_EventSystems_UIBehaviour_OnDisable(self, nullptr);
}
// Animation writes the fields without going through the setters, so the mark they would have made
// is made here.
void OrvexEngine_UI_LayoutElement_OnDidApplyAnimationProperties(Element* self, const MethodInfo*) { OrvexEngine_UI_LayoutElement_SetDirty(self, nullptr); }
void OrvexEngine_UI_LayoutElement_OnBeforeTransformParentChanged(Element* self, const MethodInfo*) { OrvexEngine_UI_LayoutElement_SetDirty(self, nullptr); }

// --- Content size fitter ---

void OrvexEngine_UI_ContentSizeFitter_ctor(SizeFitter* self, const MethodInfo*) { OrvexEngine_EventSystems_UIBehaviour_ctor(Checked(self), nullptr); }

Rect* OrvexEngine_UI_ContentSizeFitter_get_rectTransform(SizeFitter* self, const MethodInfo*) {
  OrvexEngine_UI_ContentSizeFitter_get_rectTransform_ResolveUsages();
  // Looked up on first use and kept; while the lookup finds nothing, each call tries again.
  if (Checked(self)->m_Rect == nullptr) self->m_Rect = OwnRect(self, OrvexEngine_UI_ContentSizeFitter_get_rectTransform_use_rectTransformClass);
  return self->m_Rect;
}

int32_t OrvexEngine_UI_ContentSizeFitter_get_horizontalFit(SizeFitter* self, const MethodInfo*) { return Checked(self)->m_HorizontalFit; }
void OrvexEngine_UI_ContentSizeFitter_set_horizontalFit(SizeFitter* self, int32_t value, const MethodInfo*) {
  // The new mode takes effect in the next layout rebuild; nothing is resized here.
  if (OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Int32(nullptr, &Checked(self)->m_HorizontalFit, value, nullptr))
    OrvexEngine_UI_ContentSizeFitter_SetDirty(self, nullptr);
}
int32_t OrvexEngine_UI_ContentSizeFitter_get_verticalFit(SizeFitter* self, const MethodInfo*) { return Checked(self)->m_VerticalFit; }
void OrvexEngine_UI_ContentSizeFitter_set_verticalFit(SizeFitter* self, int32_t value, const MethodInfo*) {
  if (OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Int32(nullptr, &Checked(self)->m_VerticalFit, value, nullptr))
    OrvexEngine_UI_ContentSizeFitter_SetDirty(self, nullptr);
}

void OrvexEngine_UI_ContentSizeFitter_OnEnable(SizeFitter* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnEnable(self, nullptr);
  OrvexEngine_UI_ContentSizeFitter_SetDirty(self, nullptr);
}
void OrvexEngine_UI_ContentSizeFitter_OnDisable(SizeFitter* self, const MethodInfo*) {
  // Marks the rect directly rather than through SetDirty, so the request does not depend on the
  // fitter still being active.
  MarkRect(OrvexEngine_UI_ContentSizeFitter_get_rectTransform(self, nullptr));
  OrvexEngine_EventSystems_UIBehaviour_OnDisable(self, nullptr);
}
void OrvexEngine_UI_ContentSizeFitter_OnRectTransformDimensionsChange(SizeFitter* self, const MethodInfo*) {
  // Runs for a size change from any source. SetDirty then queues a rebuild in which the fitter
  // applies its own size again.
  OrvexEngine_UI_ContentSizeFitter_SetDirty(self, nullptr);
}

void OrvexEngine_UI_ContentSizeFitter_HandleSelfFittingAlongAxis(SizeFitter* self, int32_t axis, const MethodInfo*) {
  const int32_t mode = axis == 0 ? Checked(self)->m_HorizontalFit : self->m_VerticalFit;
  if (mode == kUnconstrained) return;
  Rect* rect = OrvexEngine_UI_ContentSizeFitter_get_rectTransform(self, nullptr);
  // Reads sizes from the elements on the same rect, which the input pass for this axis has just
  // brought up to date. With minimum 40 and preferred 120, mode 1 sets 40 and mode 2 sets 120.
  const float size = mode == kMinSize ? OrvexEngine_UI_LayoutUtility_GetMinSize(nullptr, rect, axis, nullptr)
                                      : OrvexEngine_UI_LayoutUtility_GetPreferredSize(nullptr, rect, axis, nullptr);
  // Sets the final size whatever the anchors are, so no size delta has to be worked out here.
  OrvexEngine_RectTransform_SetSizeWithCurrentAnchors(Checked(rect), axis, size, nullptr);
}

void OrvexEngine_UI_ContentSizeFitter_SetLayoutHorizontal(SizeFitter* self, const MethodInfo*) {
  // Called in the horizontal control pass, before heights are calculated, so the vertical input
  // pass already sees the fitted width.
  OrvexEngine_UI_ContentSizeFitter_HandleSelfFittingAlongAxis(self, 0, nullptr);
}
void OrvexEngine_UI_ContentSizeFitter_SetLayoutVertical(SizeFitter* self, const MethodInfo*) {
  OrvexEngine_UI_ContentSizeFitter_HandleSelfFittingAlongAxis(self, 1, nullptr);
}
void OrvexEngine_UI_ContentSizeFitter_SetDirty(SizeFitter* self, const MethodInfo*) {
  if (!IsActiveBehaviour(self)) return;
  MarkRect(OrvexEngine_UI_ContentSizeFitter_get_rectTransform(self, nullptr));
}

// --- Aspect ratio fitter ---

void OrvexEngine_UI_AspectRatioFitter_ctor(AspectFitter* self, const MethodInfo*) {
  // The ratio is width divided by height. It starts at 1 because UpdateRect divides by it, and a
  // zeroed field would give an infinite height.
  Checked(self)->m_AspectRatio = 1.0f;
  OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr);
}

Rect* OrvexEngine_UI_AspectRatioFitter_get_rectTransform(AspectFitter* self, const MethodInfo*) {
  OrvexEngine_UI_AspectRatioFitter_get_rectTransform_ResolveUsages();
  // Cached on first use, as in the content size fitter.
  if (Checked(self)->m_Rect == nullptr) self->m_Rect = OwnRect(self, OrvexEngine_UI_AspectRatioFitter_get_rectTransform_use_rectTransformClass);
  return self->m_Rect;
}

int32_t OrvexEngine_UI_AspectRatioFitter_get_aspectMode(AspectFitter* self, const MethodInfo*) { return Checked(self)->m_AspectMode; }
void OrvexEngine_UI_AspectRatioFitter_set_aspectMode(AspectFitter* self, int32_t value, const MethodInfo*) {
  // Unlike the size fitter, a change here resizes the rect at once, because SetDirty leads to
  // UpdateRect and not to the rebuild queue.
  if (OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Int32(nullptr, &Checked(self)->m_AspectMode, value, nullptr))
    OrvexEngine_UI_AspectRatioFitter_SetDirty(self, nullptr);
}
float OrvexEngine_UI_AspectRatioFitter_get_aspectRatio(AspectFitter* self, const MethodInfo*) { return Checked(self)->m_AspectRatio; }
void OrvexEngine_UI_AspectRatioFitter_set_aspectRatio(AspectFitter* self, float value, const MethodInfo*) {
  if (OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Single(nullptr, &Checked(self)->m_AspectRatio, value, nullptr))
    OrvexEngine_UI_AspectRatioFitter_SetDirty(self, nullptr);
}

void OrvexEngine_UI_AspectRatioFitter_OnEnable(AspectFitter* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnEnable(self, nullptr);
  OrvexEngine_UI_AspectRatioFitter_SetDirty(self, nullptr);
}
void OrvexEngine_UI_AspectRatioFitter_OnDisable(AspectFitter* self, const MethodInfo*) {
  // A disabled fitter no longer corrects the rect, so the layout around it is asked to settle the
  // size again.
  MarkRect(OrvexEngine_UI_AspectRatioFitter_get_rectTransform(self, nullptr));
  OrvexEngine_EventSystems_UIBehaviour_OnDisable(self, nullptr);
}
void OrvexEngine_UI_AspectRatioFitter_OnRectTransformDimensionsChange(AspectFitter* self, const MethodInfo*) {
  // The fitter follows size changes directly, without waiting for a layout pass.
  OrvexEngine_UI_AspectRatioFitter_UpdateRect(self, nullptr);
}

OrvexEngine_Vector2_t OrvexEngine_UI_AspectRatioFitter_GetParentSize(AspectFitter* self, const MethodInfo*) {
  OrvexEngine_UI_AspectRatioFitter_GetParentSize_ResolveUsages();
  Rect* parent = ParentRect(reinterpret_cast<OrvexEngine_Transform_o*>(OrvexEngine_UI_AspectRatioFitter_get_rectTransform(self, nullptr)),
                            OrvexEngine_UI_AspectRatioFitter_GetParentSize_use_rectTransformClass);
  // With no rect transform above, the size is zero, and a size delta computed from it equals the
  // wanted size.
  if (parent == nullptr) return OrvexEngine_Vector2_t{0.0f, 0.0f};
  const OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(parent, nullptr);
  return OrvexEngine_Vector2_t{r.m_Width, r.m_Height};
}

float OrvexEngine_UI_AspectRatioFitter_GetSizeDeltaToProduceSize(AspectFitter* self, float size, int32_t axis, const MethodInfo*) {
  Rect* rect = OrvexEngine_UI_AspectRatioFitter_get_rectTransform(self, nullptr);
  const OrvexEngine_Vector2_t parentSize = OrvexEngine_UI_AspectRatioFitter_GetParentSize(self, nullptr);
  const OrvexEngine_Vector2_t anchorMin = OrvexEngine_RectTransform_get_anchorMin(rect, nullptr);
  const OrvexEngine_Vector2_t anchorMax = OrvexEngine_RectTransform_get_anchorMax(rect, nullptr);
  // A rect's size is its size delta plus the part of the parent between its anchors. For a wanted
  // 600 in a parent of 800, anchors 0 and 1 give 600 - 800 = -200, while anchors that coincide
  // give 600.
  return size - AxisValue(parentSize, axis) * (AxisValue(anchorMax, axis) - AxisValue(anchorMin, axis));
}

void OrvexEngine_UI_AspectRatioFitter_UpdateRect(AspectFitter* self, const MethodInfo*) {
  // An inactive fitter leaves the rect alone; OnEnable applies the ratio later.
  if (!IsActiveBehaviour(self)) return;
  Rect* rect = Checked(OrvexEngine_UI_AspectRatioFitter_get_rectTransform(self, nullptr));
  const float ratio = self->m_AspectRatio;
  switch (self->m_AspectMode) {
    case kWidthControlsHeight:
      // The width is kept and the height follows: width 200 at ratio 2 gives height 100.
      OrvexEngine_RectTransform_SetSizeWithCurrentAnchors(rect, 1, OrvexEngine_RectTransform_get_rect(rect, nullptr).m_Width / ratio, nullptr);
      break;
    case kHeightControlsWidth:
      // The height is kept and the width follows: height 100 at ratio 2 gives width 200.
      OrvexEngine_RectTransform_SetSizeWithCurrentAnchors(rect, 0, OrvexEngine_RectTransform_get_rect(rect, nullptr).m_Height * ratio, nullptr);
      break;
    case kFitInParent:
    case kEnvelopeParent: {
      // The anchors are stretched over the parent before any delta is computed, since
      // GetSizeDeltaToProduceSize reads them back from the rect.
      OrvexEngine_RectTransform_set_anchorMin(rect, OrvexEngine_Vector2_t{0.0f, 0.0f}, nullptr);
      OrvexEngine_RectTransform_set_anchorMax(rect, OrvexEngine_Vector2_t{1.0f, 1.0f}, nullptr);
      OrvexEngine_RectTransform_set_anchoredPosition(rect, OrvexEngine_Vector2_t{0.0f, 0.0f}, nullptr);
      const OrvexEngine_Vector2_t parentSize = OrvexEngine_UI_AspectRatioFitter_GetParentSize(self, nullptr);
      // With stretched anchors a delta of 0 means as large as the parent, so the axis not set
      // below fills the parent exactly.
      OrvexEngine_Vector2_t sizeDelta{0.0f, 0.0f};
      // The comparison asks whether a rect of full parent height is narrower than the parent; the
      // second test swaps the branches for fitting. In a 400 by 200 parent at ratio 1 it is true:
      // fitting sets x to 200 - 400 = -200, giving 200 by 200, and enveloping sets y to 400 - 200
      // = 200, giving 400 by 400.
      if ((parentSize.y * ratio < parentSize.x) != (self->m_AspectMode == kFitInParent))
        sizeDelta.y = OrvexEngine_UI_AspectRatioFitter_GetSizeDeltaToProduceSize(self, parentSize.x / ratio, 1, nullptr);
      else
        sizeDelta.x = OrvexEngine_UI_AspectRatioFitter_GetSizeDeltaToProduceSize(self, parentSize.y * ratio, 0, nullptr);
      OrvexEngine_RectTransform_set_sizeDelta(rect, sizeDelta, nullptr);
      break;
    }
    default:
      break;
  }
}

// Both layout calls are empty because this fitter sizes its rect in UpdateRect, driven by its
// setters and events rather than by the control passes.
void OrvexEngine_UI_AspectRatioFitter_SetLayoutHorizontal(AspectFitter*, const MethodInfo*) {}
void OrvexEngine_UI_AspectRatioFitter_SetLayoutVertical(AspectFitter*, const MethodInfo*) {}
// Applies the ratio immediately; despite the shared name, no rebuild is queued from here.
void OrvexEngine_UI_AspectRatioFitter_SetDirty(AspectFitter* self, const MethodInfo*) { OrvexEngine_UI_AspectRatioFitter_UpdateRect(self, nullptr); }
