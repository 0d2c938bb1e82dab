// The layout groups: the base that collects the children taking part and keeps the totals it reports as
// its own sizes, the row and column groups that share the space out by the children's minimum, preferred
// and flexible sizes, and the grid of equal cells.
#include <climits>
#include <cmath>

#include "UI/GraphicSupport.h"
#include "UI/LayoutLookups.h"

using namespace orvex_engine::ui;

namespace {

using Group = OrvexEngine_UI_LayoutGroup_o;
using Line = OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_o;
using Grid = OrvexEngine_UI_GridLayoutGroup_o;
using Rect = OrvexEngine_RectTransform_o;
using Vector2 = OrvexEngine_Vector2_t;

// Constraint values the grid branches on. Any other stored value, the constructor's 0 included,
// takes the flexible branch, where the column count comes from the number of children or from the
// space.
constexpr int32_t kFixedColumnCount = 1;
constexpr int32_t kFixedRowCount = 2;
// Start axis that fills row by row. Any other value fills column by column.
constexpr int32_t kHorizontalStart = 0;

// Returns a reference, so the same helper serves reads and the writes in SetLayoutInputForAxis.
// Any axis other than 0 means y.
float& Of(Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }

// The minimum is tested first, so it wins over a smaller maximum whenever the value lies below it:
// Clamp(50, 80, 60) is 80. A NaN fails both tests and comes back as it is.
float Clamp(float value, float min, float max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}
float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }
// The fraction is clamped, so the result stays between a and b and never extrapolates.
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
int32_t ClampInt(int32_t value, int32_t min, int32_t max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}
// Float to int saturating, a NaN to the least int: a zero-sized cell divides into an infinity.
int32_t ToInt(float value) {
  // Written as a negated comparison so that a NaN, which fails every comparison, lands here too.
  // Casting a NaN or an out-of-range float to int is undefined in C++, so both ends are caught
  // before the cast.
  if (!(value > -2147483648.0f)) return INT_MIN;
  // The bound is 2^31, which a float holds exactly, while INT_MAX itself does not fit one. The
  // next float below it is 2147483520, which casts without trouble.
  if (value >= 2147483648.0f) return INT_MAX;
  return static_cast<int32_t>(value);
}
// Rounding happens on the float and the saturation after it, so an infinity passes through
// std::ceil and ends as INT_MAX or INT_MIN.
int32_t CeilToInt(float value) { return ToInt(std::ceil(value)); }
int32_t FloorToInt(float value) { return ToInt(std::floor(value)); }

// The list that the group's CalculateLayoutInputHorizontal last filled. The later passes read it
// as it stands and do not look at the transform's children again.
ObjectList* Children(Group* self) { return orvex_engine::AsObjectList(Checked(self)->m_RectChildren); }
int32_t ChildCount(Group* self) { return orvex_engine::Count(Children(self)); }
Rect* ChildAt(Group* self, int32_t i) { return reinterpret_cast<Rect*>(orvex_engine::At(Children(self), i)); }

Rect* OwnRect(Group* self) { return OrvexEngine_UI_LayoutGroup_get_rectTransform(self, nullptr); }
// Asks the rect transform on each call, so the value is current as of the call. Callers that need
// one size for a whole loop keep it in a local.
float RectSize(Group* self, int32_t axis) {
  const OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(Checked(OwnRect(self)), nullptr);
  return axis == 0 ? r.m_Width : r.m_Height;
}

OrvexEngine_RectOffset_o* Padding(Group* self) { return Checked(Checked(self)->m_Padding); }
// The padding total for the axis, in whole units. The single left or top edge, where content
// starts, is read separately.
int32_t PaddingAlong(Group* self, int32_t axis) {
  return axis == 0 ? OrvexEngine_RectOffset_get_horizontal(Padding(self), nullptr) : OrvexEngine_RectOffset_get_vertical(Padding(self), nullptr);
}

// The cast goes through void*, so the compiler checks nothing: it holds only for objects that
// begin with the group's fields, as the line and grid groups must.
Group* AsGroup(void* self) { return static_cast<Group*>(self); }

// A stored count of 0 (only stored data can hold one: the setter keeps at least 1) counts as 1.
int32_t ConstraintCount(Grid* self) { return self->m_ConstraintCount < 1 ? 1 : self->m_ConstraintCount; }

template <class T, class Set>
void SetAndMark(Group* self, T* currentValue, T newValue, Set set) {
  // currentValue points at a field inside self, and the setter has already run when SetDirty is
  // called, so a rebuild started by the mark finds the new value in place.
  if (set(nullptr, currentValue, newValue, nullptr)) OrvexEngine_UI_LayoutGroup_SetDirty(self, nullptr);
}

}  // namespace

// --- Layout group base ---

void OrvexEngine_UI_LayoutGroup_ctor(Group* self, const MethodInfo*) {
  // Comes first because the class handles used below are read after it. The other methods that use
  // such handles keep the same order.
  OrvexEngine_UI_LayoutGroup_ctor_ResolveUsages();
  auto* padding = reinterpret_cast<OrvexEngine_RectOffset_o*>(travik_object_new(OrvexEngine_UI_LayoutGroup_ctor_use_offsetClass));
  OrvexEngine_RectOffset_ctor(padding, nullptr);
  Checked(self)->m_Padding = padding;
  // Alignment 0 is the upper left: ReadStartOffsetInputs turns it into a factor of 0 on both axes.
  self->m_ChildAlignment = 0;
  self->m_TotalMinSize = self->m_TotalPreferredSize = self->m_TotalFlexibleSize = Vector2{0.0f, 0.0f};
  // One list serves the group from here on: each horizontal input pass clears and refills it, and
  // nothing in this code replaces it.
  self->m_RectChildren = reinterpret_cast<decltype(self->m_RectChildren)>(orvex_engine::NewList(OrvexEngine_UI_LayoutGroup_ctor_use_listClass));
  // The base constructor runs last, after the fields have their defaults. The line and grid
  // constructors do the same with this one, so their own fields are set before any base code runs.
  OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr);
}

OrvexEngine_RectOffset_o* OrvexEngine_UI_LayoutGroup_get_padding(Group* self, const MethodInfo*) { return Checked(self)->m_Padding; }
// The change test is the class setter's, on the object and not on its edges: changing the edges of
// the padding already held and setting that same object again is no change and marks nothing.
void OrvexEngine_UI_LayoutGroup_set_padding(Group* self, OrvexEngine_RectOffset_o* value, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_SetProperty_System_Object(Checked(self), reinterpret_cast<TravikObject**>(&self->m_Padding),
                                                       reinterpret_cast<TravikObject*>(value), nullptr);
}
// The value packs a column and a row: value % 3 runs left, centre, right and value / 3 runs top,
// middle, bottom, so 0 to 8 is the useful range.
int32_t OrvexEngine_UI_LayoutGroup_get_childAlignment(Group* self, const MethodInfo*) { return Checked(self)->m_ChildAlignment; }
void OrvexEngine_UI_LayoutGroup_set_childAlignment(Group* self, int32_t value, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_SetProperty_OrvexEngine_TextAnchor(Checked(self), &self->m_ChildAlignment, value, nullptr);
}

Rect* OrvexEngine_UI_LayoutGroup_get_rectTransform(Group* self, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_get_rectTransform_ResolveUsages();
  // Looked up on first use and cached. A lookup that finds nothing leaves the field null, so the
  // next call searches again.
  if (Checked(self)->m_Rect == nullptr)
    self->m_Rect = reinterpret_cast<Rect*>(FirstComponent(GameObjectOf(self), OrvexEngine_UI_LayoutGroup_get_rectTransform_use_rectTransformClass));
  return self->m_Rect;
}
// Hands out the group's own list, not a copy: the next horizontal input pass empties and refills
// it under whoever still holds it.
System_Collections_Generic_List_1_OrvexEngine_RectTransform_o* OrvexEngine_UI_LayoutGroup_get_rectChildren(Group* self, const MethodInfo*) {
  return Checked(self)->m_RectChildren;
}

namespace {
// The layout element's own getter is called as itself rather than through an invoker.
bool IgnoresLayout(const LayoutClass& klass, const MethodInfo* ignoreLayout, TravikObject* ignorer) {
  // Three routes to one answer: without a resolved implementation the call goes through
  // CallImplementation, the layout element's getter is called directly, and any other
  // implementation runs through its method body. That last route may be a script's code.
  const MethodInfo* implementation = klass.Implementation(LayoutCall::kIgnoreLayout, ignoreLayout, ignorer);
  if (implementation == nullptr) [[unlikely]]
    return CallImplementation<bool>(ignorer, ignoreLayout);
  if (implementation->methodPointer == reinterpret_cast<TravikMethodPointer>(&OrvexEngine_UI_LayoutElement_get_ignoreLayout))
    return OrvexEngine_UI_LayoutElement_get_ignoreLayout(reinterpret_cast<OrvexEngine_UI_LayoutElement_o*>(ignorer), implementation);
  return travik::CallMethodBody<bool>(implementation, ignorer);
}
}  // namespace

// The children taking part, in sibling order: active rect transforms that no ignorer takes out. Ignorers
// are asked whether or not they are enabled.
void OrvexEngine_UI_LayoutGroup_CalculateLayoutInputHorizontal(Group* self, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_CalculateLayoutInputHorizontal_ResolveUsages();
  TravikClass* rectClass = OrvexEngine_UI_LayoutGroup_CalculateLayoutInputHorizontal_use_rectTransformClass;
  TravikClass* ignorerClass = OrvexEngine_UI_LayoutGroup_CalculateLayoutInputHorizontal_use_ignorerClass;
  const MethodInfo* ignoreLayout = OrvexEngine_UI_LayoutGroup_CalculateLayoutInputHorizontal_use_ignoreLayout;
  ObjectList* children = Children(self);
  // The list is emptied before collecting, so a child that was removed, deactivated or told to be
  // ignored since the last pass drops out, and none is listed twice.
  orvex_engine::Clear(children);
  const LayoutChildren own(Checked(OwnRect(self)));
  // The count is taken once, before any ignorer's getter runs.
  const int32_t count = own.size();
  for (int32_t i = 0; i < count; ++i) {
    OrvexEngine_Transform_o* child = own[i];
    // The exact class is compared first as the cheap common case, and IsInstanceOf is asked just
    // for other classes. Null children and plain transforms without a rectangle are skipped.
    if (child == nullptr || (child->klass != rectClass && !IsInstanceOf(reinterpret_cast<TravikObject*>(child), rectClass))) continue;
    if (!own.active(i)) continue;
    const LayoutComponents ignorers(reinterpret_cast<Rect*>(child), ignorerClass);
    // A child without ignorers takes part. With several, one that answers false is enough to keep
    // it, and the loop stops there: answers of true then false keep the child, and it is left out
    // only when each of them says to ignore it.
    bool takesPart = ignorers.size() == 0;
    for (int32_t k = 0; k < ignorers.size() && !takesPart; ++k) takesPart = !IgnoresLayout(ignorers.classOf(k), ignoreLayout, ignorers[k]);
    if (takesPart) orvex_engine::Add(children, reinterpret_cast<TravikObject*>(child));
  }
}

// The six size getters return what SetLayoutInputForAxis last stored and calculate nothing, so
// they are current only after the input pass for their axis has run.
float OrvexEngine_UI_LayoutGroup_get_minWidth(Group* self, const MethodInfo*) { return Checked(self)->m_TotalMinSize.x; }
float OrvexEngine_UI_LayoutGroup_get_preferredWidth(Group* self, const MethodInfo*) { return Checked(self)->m_TotalPreferredSize.x; }
float OrvexEngine_UI_LayoutGroup_get_flexibleWidth(Group* self, const MethodInfo*) { return Checked(self)->m_TotalFlexibleSize.x; }
float OrvexEngine_UI_LayoutGroup_get_minHeight(Group* self, const MethodInfo*) { return Checked(self)->m_TotalMinSize.y; }
float OrvexEngine_UI_LayoutGroup_get_preferredHeight(Group* self, const MethodInfo*) { return Checked(self)->m_TotalPreferredSize.y; }
float OrvexEngine_UI_LayoutGroup_get_flexibleHeight(Group* self, const MethodInfo*) { return Checked(self)->m_TotalFlexibleSize.y; }
int32_t OrvexEngine_UI_LayoutGroup_get_layoutPriority(Group*, const MethodInfo*) { return 0; }

// The three by-axis getters read the same stored totals as the properties above: axis 0 gives the
// width, any other axis the height.
float OrvexEngine_UI_LayoutGroup_GetTotalMinSize(Group* self, int32_t axis, const MethodInfo*) { return Of(Checked(self)->m_TotalMinSize, axis); }
float OrvexEngine_UI_LayoutGroup_GetTotalPreferredSize(Group* self, int32_t axis, const MethodInfo*) {
  return Of(Checked(self)->m_TotalPreferredSize, axis);
}
float OrvexEngine_UI_LayoutGroup_GetTotalFlexibleSize(Group* self, int32_t axis, const MethodInfo*) {
  return Of(Checked(self)->m_TotalFlexibleSize, axis);
}

namespace {
// What a start offset reads of the group, in the order it reads it.
struct StartOffsetInputs {
  float padding;  // the padding along the axis
  float rectSize;
  // The share of the surplus that goes before the content: 0, 0.5 or 1 for alignments 0 to 8.
  float factor;
  float start;  // the left or top padding
};

// Columns 0, 1, 2 of the alignment put the surplus 0, half or all to the left; rows likewise from the top.
StartOffsetInputs ReadStartOffsetInputs(Group* self, int32_t axis) {
  StartOffsetInputs in;
  // Alignment 5, for example, gives 5 % 3 = 2 and so a factor of 1 along x (right), and 5 / 3 = 1
  // and so 0.5 along y (middle). The integer division is meant: the cast to float comes after it.
  in.padding = static_cast<float>(PaddingAlong(self, axis));
  in.rectSize = RectSize(self, axis);
  const int32_t alignment = self->m_ChildAlignment;
  in.factor = axis == 0 ? static_cast<float>(alignment % 3) * 0.5f : static_cast<float>(alignment / 3) * 0.5f;
  in.start = static_cast<float>(axis == 0 ? OrvexEngine_RectOffset_get_left(Padding(self), nullptr) : OrvexEngine_RectOffset_get_top(Padding(self), nullptr));
  return in;
}

float StartOffsetFrom(const StartOffsetInputs& in, float requiredSpaceWithoutPadding) {
  // With a size of 200, a total padding of 20, a start of 10 and a required 100, the surplus is
  // 80, and a factor of 0.5 gives 10 + 40 = 50. Content that is too large makes the surplus
  // negative: a required 220 gives -40 and a start of -10, so centred content overhangs both sides
  // equally.
  const float requiredSpace = requiredSpaceWithoutPadding + in.padding;
  const float surplus = in.rectSize - requiredSpace;
  return in.start + surplus * in.factor;
}

// The child placed as SetChildAlongAxis places it. True when the placement may have written, and so may
// have run listeners' scripts; false when it was already in place.
bool PlaceChild(Rect* rect, int32_t axis, float pos, float size) {
  // A null child counts as already in place, so the calling loop keeps what it has read.
  if (rect == nullptr) return false;
  return OrvexEngine_RectTransform_INTERNAL_SetInsetAndSizeFromParentEdge(rect, axis == 0 ? 0 : 2, pos, size, nullptr);
}
}  // namespace

// Takes the space without padding, because StartOffsetFrom adds the padding itself; passing it
// included would count it twice. The inputs are read anew on each call, unlike in
// SetChildrenAlongAxis, which reuses them between children.
float OrvexEngine_UI_LayoutGroup_GetStartOffset(Group* self, int32_t axis, float requiredSpaceWithoutPadding, const MethodInfo*) {
  return StartOffsetFrom(ReadStartOffsetInputs(self, axis), requiredSpaceWithoutPadding);
}

void OrvexEngine_UI_LayoutGroup_SetLayoutInputForAxis(Group* self, float totalMin, float totalPreferred, float totalFlexible, int32_t axis,
                                                     const MethodInfo*) {
  // The three totals of one axis are written together and the other axis is left alone, so the
  // horizontal results survive the vertical input pass.
  Of(Checked(self)->m_TotalMinSize, axis) = totalMin;
  Of(self->m_TotalPreferredSize, axis) = totalPreferred;
  Of(self->m_TotalFlexibleSize, axis) = totalFlexible;
}

// From the left edge along x, from the top edge along y.
void OrvexEngine_UI_LayoutGroup_SetChildAlongAxis(Group*, Rect* rect, int32_t axis, float pos, float size, const MethodInfo*) {
  // The result is dropped, so a caller that keeps values across placements must assume that
  // listeners may have run.
  PlaceChild(rect, axis, pos, size);
}

bool OrvexEngine_UI_LayoutGroup_get_isRootLayoutGroup(Group* self, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_get_isRootLayoutGroup_ResolveUsages();
  // Only the direct parent is looked at: a group whose grandparent has a layout group, but whose
  // parent has none, still counts as a root.
  OrvexEngine_Transform_o* parent = OrvexEngine_Transform_get_parent(TransformOf(self), nullptr);
  if (parent == nullptr) return true;
  return FirstComponent(GameObjectOf(parent), OrvexEngine_UI_LayoutGroup_get_isRootLayoutGroup_use_groupClass) == nullptr;
}

void OrvexEngine_UI_LayoutGroup_OnEnable(Group* self, const MethodInfo*) {
  // The base runs first; the mark then depends on IsActive, which SetDirty asks.
  OrvexEngine_EventSystems_UIBehaviour_OnEnable(self, nullptr);
  OrvexEngine_UI_LayoutGroup_SetDirty(self, nullptr);
}
void OrvexEngine_UI_LayoutGroup_OnDisable(Group* self, const MethodInfo*) {
  // Marks directly and not through SetDirty, which does nothing once IsActive answers false. It
  // also comes before the base call, so the rebuild is requested whatever the disabled state makes
  // of IsActive.
  OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild(nullptr, OwnRect(self), nullptr);
  OrvexEngine_EventSystems_UIBehaviour_OnDisable(self, nullptr);
}
void OrvexEngine_UI_LayoutGroup_OnDidApplyAnimationProperties(Group* self, const MethodInfo*) { OrvexEngine_UI_LayoutGroup_SetDirty(self, nullptr); }
void OrvexEngine_UI_LayoutGroup_OnRectTransformDimensionsChange(Group* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnRectTransformDimensionsChange(self, nullptr);
  // A group directly under another group is resized by that parent's own placements. Marking on
  // those would ask for a new rebuild from inside the layout, so just a root marks here.
  if (OrvexEngine_UI_LayoutGroup_get_isRootLayoutGroup(self, nullptr)) OrvexEngine_UI_LayoutGroup_SetDirty(self, nullptr);
}
// Only marks: the list of children keeps its old content until the next horizontal input pass.
void OrvexEngine_UI_LayoutGroup_OnTransformChildrenChanged(Group* self, const MethodInfo*) { OrvexEngine_UI_LayoutGroup_SetDirty(self, nullptr); }

void OrvexEngine_UI_LayoutGroup_SetDirty(Group* self, const MethodInfo*) {
  // IsActive is called virtually, so a derived class's override decides. An inactive group still
  // keeps the stored value, but asks for no rebuild.
  if (!ORVEX_UI_VIRTUAL(bool, Checked(self), "OrvexEngine.EventSystems", "UIBehaviour", "IsActive", 0)) return;
  OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild(nullptr, OwnRect(self), nullptr);
}

// Value types compare boxed; for these the shared setters' equality is the boxed one, two NaNs (alone
// or as a vector's component) included, so a NaN set again marks nothing.
void OrvexEngine_UI_LayoutGroup_SetProperty_System_Boolean(Group* self, bool* currentValue, bool newValue, const MethodInfo*) {
  SetAndMark(self, currentValue, newValue, OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Boolean);
}
// Besides the constraint count, the grid's start corner, start axis and constraint come through
// here as plain integers.
void OrvexEngine_UI_LayoutGroup_SetProperty_System_Int32(Group* self, int32_t* currentValue, int32_t newValue, const MethodInfo*) {
  SetAndMark(self, currentValue, newValue, OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Int32);
}
void OrvexEngine_UI_LayoutGroup_SetProperty_System_Single(Group* self, float* currentValue, float newValue, const MethodInfo*) {
  SetAndMark(self, currentValue, newValue, OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Single);
}
void OrvexEngine_UI_LayoutGroup_SetProperty_OrvexEngine_Vector2(Group* self, Vector2* currentValue, Vector2 newValue, const MethodInfo*) {
  SetAndMark(self, currentValue, newValue, OrvexEngine_UI_SetPropertyUtility_SetStruct_OrvexEngine_Vector2);
}
// An enumeration's boxed equality is its underlying value's.
void OrvexEngine_UI_LayoutGroup_SetProperty_OrvexEngine_TextAnchor(Group* self, int32_t* currentValue, int32_t newValue, const MethodInfo*) {
  SetAndMark(self, currentValue, newValue, OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Int32);
}
// References follow the class setter's rule: two nulls, or a stored value equal by its own Equals, are
// no change.
void OrvexEngine_UI_LayoutGroup_SetProperty_System_Object(Group* self, TravikObject** currentValue, TravikObject* newValue, const MethodInfo*) {
  SetAndMark(self, currentValue, newValue, OrvexEngine_UI_SetPropertyUtility_SetClass_System_Object);
}

// --- Rows and columns ---

namespace {

// A child's sizes in a group's loop over its children, force-expand applied. `readable` is the loop's
// test of the trace (LayoutTraceReadable), made again after the general walk, which may run scripts;
// true when the sizes took that walk.
[[gnu::always_inline]] inline bool SizesOf(Rect* child, int32_t axis, bool forceExpand, bool& readable, LayoutSizes& s) {
  bool walked = false;
  // The short circuit matters: once the trace is unreadable, the direct read is not tried at all.
  // When it is tried and fails, the general walk replaces whatever s holds.
  if (!readable || !OwnLayoutSizesRead(child, axis, s)) [[unlikely]] {
    s = LayoutSizesOfAny(child, axis);
    readable = LayoutTraceReadable();
    walked = true;
  }
  // Raises the flexible size to at least 1 and never lowers it: 0, 0.5 and -1 become 1, while 3
  // stays 3 and keeps its larger share of the surplus.
  if (forceExpand && s.flexible < 1.0f) s.flexible = 1.0f;
  return walked;
}

// Picks the flag by axis and not by the group's direction, so a row obeys the height flag across
// its line.
bool ForceExpand(Line* self, int32_t axis) { return axis == 0 ? self->m_ChildForceExpandWidth : self->m_ChildForceExpandHeight; }

}  // namespace

void OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_ctor(Line* self, const MethodInfo*) {
  Checked(self)->m_Spacing = 0.0f;
  // Both flags start on, so children without a flexible size of their own still share a surplus
  // equally.
  self->m_ChildForceExpandWidth = true;
  self->m_ChildForceExpandHeight = true;
  OrvexEngine_UI_LayoutGroup_ctor(self, nullptr);
}

float OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_get_spacing(Line* self, const MethodInfo*) { return Checked(self)->m_Spacing; }
void OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_set_spacing(Line* self, float value, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_SetProperty_System_Single(Checked(self), &self->m_Spacing, value, nullptr);
}
bool OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_get_childForceExpandWidth(Line* self, const MethodInfo*) {
  return Checked(self)->m_ChildForceExpandWidth;
}
void OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_set_childForceExpandWidth(Line* self, bool value, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_SetProperty_System_Boolean(Checked(self), &self->m_ChildForceExpandWidth, value, nullptr);
}
bool OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_get_childForceExpandHeight(Line* self, const MethodInfo*) {
  return Checked(self)->m_ChildForceExpandHeight;
}
void OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_set_childForceExpandHeight(Line* self, bool value, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_SetProperty_System_Boolean(Checked(self), &self->m_ChildForceExpandHeight, value, nullptr);
}

// Across the line the largest child decides; along it the children and the spacings between them add up.
void OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_CalcAlongAxis(Line* self, int32_t axis, bool isVertical, const MethodInfo*) {
  Group* group = AsGroup(Checked(self));
  const float combinedPadding = static_cast<float>(PaddingAlong(group, axis));
  // Starting from the padding means that an empty group reports exactly its padding as minimum and
  // preferred size, with no flexible size.
  float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0.0f;
  // True when the axis is not the one the children are lined up on: a row (isVertical false) is
  // across at axis 1, a column at axis 0.
  const bool across = isVertical != (axis == 1);
  const int32_t count = ChildCount(group);
  bool readable = LayoutTraceReadable();
  for (int32_t i = 0; i < count; ++i) {
    LayoutSizes s;
    SizesOf(ChildAt(group, i), axis, ForceExpand(self, axis), readable, s);
    if (across) {
      // The padding is added per child because the maximum is taken over padded sizes. With a
      // padding of 10 and minimums of 30 and 50, the total goes 10, 40, 60.
      totalMin = std::max(s.min + combinedPadding, totalMin);
      totalPreferred = std::max(s.preferred + combinedPadding, totalPreferred);
      totalFlexible = std::max(s.flexible, totalFlexible);
    } else {
      // Each child brings one spacing, one more than there are gaps. With a padding of 10, a
      // spacing of 5 and minimums of 30 and 50, the sum is 10 + 35 + 55 = 100, and the step after
      // the loop makes it 95.
      totalMin += s.min + self->m_Spacing;
      totalPreferred += s.preferred + self->m_Spacing;
      totalFlexible += s.flexible;
    }
  }
  // Takes back the spacing after the last child. The count test keeps an empty group from losing a
  // spacing it never added.
  if (!across && count > 0) {
    totalMin -= self->m_Spacing;
    totalPreferred -= self->m_Spacing;
  }
  // Keeps the preferred total from falling below the minimum, so the division in
  // SetChildrenAlongAxis never has a negative range.
  totalPreferred = std::max(totalMin, totalPreferred);
  OrvexEngine_UI_LayoutGroup_SetLayoutInputForAxis(group, totalMin, totalPreferred, totalFlexible, axis, nullptr);
}

void OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_SetChildrenAlongAxis(Line* self, int32_t axis, bool isVertical, const MethodInfo*) {
  Group* group = AsGroup(Checked(self));
  // Size, force-expand flag and count are read once, before any child is sized or placed, so the
  // whole loop works from the same values even if a placement runs scripts.
  const float size = RectSize(group, axis);
  const bool forceExpand = ForceExpand(self, axis);
  const int32_t count = ChildCount(group);
  // Across the line each child is sized and aligned by itself; the stored totals are not used.
  if (isVertical != (axis == 1)) {
    const float innerSize = size - static_cast<float>(PaddingAlong(group, axis));
    // Each child's start offset reads the group's padding, alignment and rectangle. Only a script can
    // change them, and none runs while the placements write nothing and the children's sizes are their
    // layout elements' fields: what was read holds until then.
    StartOffsetInputs inputs{};
    // Starts false so that the first child reads the inputs; an empty group never reads them.
    bool inputsHold = false;
    bool readable = LayoutTraceReadable();
    for (int32_t i = 0; i < count; ++i) {
      Rect* child = ChildAt(group, i);
      LayoutSizes s;
      // Sizes that took the general walk may have run scripts, so the inputs read for earlier
      // children are dropped.
      if (SizesOf(child, axis, forceExpand, readable, s)) inputsHold = false;
      // For a size of 200 and a padding of 20 the inner size is 180. A child preferring 80 gets 80
      // without a flexible size and 180 with one. A minimum of 190 wins over the inner size, and
      // the child overhangs the padding.
      const float required = Clamp(innerSize, s.min, s.flexible > 0.0f ? size : s.preferred);
      if (!inputsHold) {
        inputs = ReadStartOffsetInputs(group, axis);
        inputsHold = true;
        // Reading the inputs makes calls of its own, so the trace is tested again before the next
        // child's sizes are read from it.
        readable = LayoutTraceReadable();
      }
      // A placement that may have written can have run listeners, which can change both the group
      // and the children, so the inputs and the trace test are renewed.
      if (PlaceChild(child, axis, StartOffsetFrom(inputs, required), required)) {
        inputsHold = false;
        readable = LayoutTraceReadable();
      }
    }
    return;
  }
  // These are the totals the input pass stored for this axis, so CalcAlongAxis must have run for
  // it first; stale totals would share the space out wrongly.
  const float totalMin = Of(group->m_TotalMinSize, axis);
  const float totalPreferred = Of(group->m_TotalPreferredSize, axis);
  const float totalFlexible = Of(group->m_TotalFlexibleSize, axis);
  // The run starts at the left or top padding. This stands when the children stretch or the space
  // is too small; otherwise the alignment step below replaces it.
  float pos = static_cast<float>(axis == 0 ? OrvexEngine_RectOffset_get_left(Padding(group), nullptr)
                                           : OrvexEngine_RectOffset_get_top(Padding(group), nullptr));
  // With nothing to stretch into a surplus, the whole run is aligned.
  if (totalFlexible == 0.0f && totalPreferred < size)
    pos = OrvexEngine_UI_LayoutGroup_GetStartOffset(group, axis, totalPreferred - static_cast<float>(PaddingAlong(group, axis)), nullptr);
  float minMaxLerp = 0.0f;
  // How far the children grow from minimum to preferred: totals of 100 and 200 in a size of 150
  // give 0.5. Below the minimum total the clamp gives 0, so children keep their minimums and
  // overflow. The test for equal totals avoids a division by zero.
  if (totalMin != totalPreferred) minMaxLerp = Clamp01((size - totalMin) / (totalPreferred - totalMin));
  float itemFlexibleMultiplier = 0.0f;
  // The surplus per unit of flexible size: 300 of space, 200 preferred and a flexible total of 4
  // give 25, so a child with a flexible size of 3 gains 75. Without a surplus or a flexible total
  // it stays 0.
  if (size > totalPreferred && totalFlexible > 0.0f) itemFlexibleMultiplier = (size - totalPreferred) / totalFlexible;
  bool readable = LayoutTraceReadable();
  for (int32_t i = 0; i < count; ++i) {
    Rect* child = ChildAt(group, i);
    LayoutSizes s;
    SizesOf(child, axis, forceExpand, readable, s);
    // The two parts do not mix: the multiplier is above 0 only when the space exceeds the
    // preferred total, and by then the fraction has reached 1 unless the totals are equal. At a
    // fraction of 0.5, a child of 40 to 80 gets 60.
    const float childSize = Lerp(s.min, s.preferred, minMaxLerp) + s.flexible * itemFlexibleMultiplier;
    if (PlaceChild(child, axis, pos, childSize)) readable = LayoutTraceReadable();
    // Advances whether or not the placement wrote anything, since a child already in place still
    // takes up its room.
    pos += childSize + self->m_Spacing;
  }
}

void OrvexEngine_UI_HorizontalLayoutGroup_ctor(OrvexEngine_UI_HorizontalLayoutGroup_o* self, const MethodInfo*) {
  OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_ctor(self, nullptr);
}
void OrvexEngine_UI_HorizontalLayoutGroup_CalculateLayoutInputHorizontal(OrvexEngine_UI_HorizontalLayoutGroup_o* self, const MethodInfo*) {
  // Must come first: it fills the list of children that CalcAlongAxis measures.
  OrvexEngine_UI_LayoutGroup_CalculateLayoutInputHorizontal(self, nullptr);
  OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_CalcAlongAxis(self, 0, false, nullptr);
}
void OrvexEngine_UI_HorizontalLayoutGroup_CalculateLayoutInputVertical(OrvexEngine_UI_HorizontalLayoutGroup_o* self, const MethodInfo*) {
  // Does not collect again: it relies on the list from the horizontal input pass, which therefore
  // has to run before it.
  OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_CalcAlongAxis(self, 1, false, nullptr);
}
void OrvexEngine_UI_HorizontalLayoutGroup_SetLayoutHorizontal(OrvexEngine_UI_HorizontalLayoutGroup_o* self, const MethodInfo*) {
  OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_SetChildrenAlongAxis(self, 0, false, nullptr);
}
void OrvexEngine_UI_HorizontalLayoutGroup_SetLayoutVertical(OrvexEngine_UI_HorizontalLayoutGroup_o* self, const MethodInfo*) {
  OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_SetChildrenAlongAxis(self, 1, false, nullptr);
}

void OrvexEngine_UI_VerticalLayoutGroup_ctor(OrvexEngine_UI_VerticalLayoutGroup_o* self, const MethodInfo*) {
  OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_ctor(self, nullptr);
}
void OrvexEngine_UI_VerticalLayoutGroup_CalculateLayoutInputHorizontal(OrvexEngine_UI_VerticalLayoutGroup_o* self, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_CalculateLayoutInputHorizontal(self, nullptr);
  // The same two steps as the row group, but with isVertical true the horizontal axis is the one
  // across the line, so the widest child decides the width.
  OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_CalcAlongAxis(self, 0, true, nullptr);
}
void OrvexEngine_UI_VerticalLayoutGroup_CalculateLayoutInputVertical(OrvexEngine_UI_VerticalLayoutGroup_o* self, const MethodInfo*) {
  OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_CalcAlongAxis(self, 1, true, nullptr);
}
void OrvexEngine_UI_VerticalLayoutGroup_SetLayoutHorizontal(OrvexEngine_UI_VerticalLayoutGroup_o* self, const MethodInfo*) {
  OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_SetChildrenAlongAxis(self, 0, true, nullptr);
}
void OrvexEngine_UI_VerticalLayoutGroup_SetLayoutVertical(OrvexEngine_UI_VerticalLayoutGroup_o* self, const MethodInfo*) {
  OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_SetChildrenAlongAxis(self, 1, true, nullptr);
}

// --- Grid ---

void OrvexEngine_UI_GridLayoutGroup_ctor(Grid* self, const MethodInfo*) {
  Checked(self)->m_StartCorner = 0;
  self->m_StartAxis = 0;
  self->m_CellSize = Vector2{100.0f, 100.0f};
  self->m_Spacing = Vector2{0.0f, 0.0f};
  // Starts flexible, so the constraint count of 2 set next has no effect until a fixed constraint
  // is chosen.
  self->m_Constraint = 0;
  self->m_ConstraintCount = 2;
  OrvexEngine_UI_LayoutGroup_ctor(self, nullptr);
}

// The value packs two choices that SetCellsAlongAxis takes apart: value % 2 picks the right side
// and value / 2 the bottom, so 3 is the lower right.
int32_t OrvexEngine_UI_GridLayoutGroup_get_startCorner(Grid* self, const MethodInfo*) { return Checked(self)->m_StartCorner; }
void OrvexEngine_UI_GridLayoutGroup_set_startCorner(Grid* self, int32_t value, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_SetProperty_System_Int32(Checked(self), &self->m_StartCorner, value, nullptr);
}
int32_t OrvexEngine_UI_GridLayoutGroup_get_startAxis(Grid* self, const MethodInfo*) { return Checked(self)->m_StartAxis; }
void OrvexEngine_UI_GridLayoutGroup_set_startAxis(Grid* self, int32_t value, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_SetProperty_System_Int32(Checked(self), &self->m_StartAxis, value, nullptr);
}
Vector2 OrvexEngine_UI_GridLayoutGroup_get_cellSize(Grid* self, const MethodInfo*) { return Checked(self)->m_CellSize; }
void OrvexEngine_UI_GridLayoutGroup_set_cellSize(Grid* self, Vector2 value, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_SetProperty_OrvexEngine_Vector2(Checked(self), &self->m_CellSize, value, nullptr);
}
Vector2 OrvexEngine_UI_GridLayoutGroup_get_spacing(Grid* self, const MethodInfo*) { return Checked(self)->m_Spacing; }
void OrvexEngine_UI_GridLayoutGroup_set_spacing(Grid* self, Vector2 value, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_SetProperty_OrvexEngine_Vector2(Checked(self), &self->m_Spacing, value, nullptr);
}
int32_t OrvexEngine_UI_GridLayoutGroup_get_constraint(Grid* self, const MethodInfo*) { return Checked(self)->m_Constraint; }
void OrvexEngine_UI_GridLayoutGroup_set_constraint(Grid* self, int32_t value, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_SetProperty_System_Int32(Checked(self), &self->m_Constraint, value, nullptr);
}
int32_t OrvexEngine_UI_GridLayoutGroup_get_constraintCount(Grid* self, const MethodInfo*) { return Checked(self)->m_ConstraintCount; }
void OrvexEngine_UI_GridLayoutGroup_set_constraintCount(Grid* self, int32_t value, const MethodInfo*) {
  // Raised to 1 before the comparison, so setting 0 or a negative count while 1 is stored changes
  // nothing and marks nothing.
  OrvexEngine_UI_LayoutGroup_SetProperty_System_Int32(Checked(self), &self->m_ConstraintCount, value < 1 ? 1 : value, nullptr);
}

void OrvexEngine_UI_GridLayoutGroup_CalculateLayoutInputHorizontal(Grid* self, const MethodInfo*) {
  Group* group = AsGroup(Checked(self));
  // Fills the list first, since the column counts below depend on how many children take part.
  OrvexEngine_UI_LayoutGroup_CalculateLayoutInputHorizontal(group, nullptr);
  const int32_t count = ChildCount(group);
  int32_t minColumns, preferredColumns;
  if (self->m_Constraint == kFixedColumnCount) {
    minColumns = preferredColumns = ConstraintCount(self);
  } else if (self->m_Constraint == kFixedRowCount) {
    // The small subtraction keeps a quotient that rounding left just above a whole number from
    // costing an extra column: 6 children in 3 rows give 1.999 and so 2 columns, while 7 give
    // 2.332 and so 3.
    minColumns = preferredColumns = CeilToInt(static_cast<float>(count) / static_cast<float>(ConstraintCount(self)) - 0.001f);
  } else {
    // A flexible grid can shrink to one column and prefers a roughly square shape: 10 children
    // have a root of about 3.16, so it prefers 4 columns.
    minColumns = 1;
    preferredColumns = CeilToInt(std::sqrt(static_cast<float>(count)));
  }
  const float padding = static_cast<float>(PaddingAlong(group, 0));
  const float step = self->m_CellSize.x + self->m_Spacing.x;
  // n columns have n - 1 gaps, so one spacing is taken off: 3 columns of 100 with a spacing of 10
  // and a padding of 20 need 20 + 330 - 10 = 340.
  OrvexEngine_UI_LayoutGroup_SetLayoutInputForAxis(group, padding + step * static_cast<float>(minColumns) - self->m_Spacing.x,
                                                   padding + step * static_cast<float>(preferredColumns) - self->m_Spacing.x, -1.0f, 0, nullptr);
}

// The width is already set: a flexible grid fits as many columns into it as whole cells go.
void OrvexEngine_UI_GridLayoutGroup_CalculateLayoutInputVertical(Grid* self, const MethodInfo*) {
  Group* group = AsGroup(Checked(self));
  const int32_t count = ChildCount(group);
  int32_t rows;
  if (self->m_Constraint == kFixedColumnCount) {
    rows = CeilToInt(static_cast<float>(count) / static_cast<float>(ConstraintCount(self)) - 0.001f);
  } else if (self->m_Constraint == kFixedRowCount) {
    rows = ConstraintCount(self);
  } else {
    const float width = RectSize(group, 0);
    // Adding one spacing to the free width accounts for the last column having no gap after it: a
    // width of 340 with a padding of 20, cells of 100 and a spacing of 10 gives 330.001 / 110, so
    // 3 columns. The 0.001 keeps an exact fit from rounding down to 2, and at least one column is
    // kept however narrow the group is.
    const int32_t columns = std::max(
        1, FloorToInt((width - static_cast<float>(PaddingAlong(group, 0)) + self->m_Spacing.x + 0.001f) / (self->m_CellSize.x + self->m_Spacing.x)));
    rows = CeilToInt(static_cast<float>(count) / static_cast<float>(columns));
  }
  // The minimum and the preferred height are the same, because the number of rows is already
  // settled here.
  const float minSpace = static_cast<float>(PaddingAlong(group, 1)) + (self->m_CellSize.y + self->m_Spacing.y) * static_cast<float>(rows) - self->m_Spacing.y;
  OrvexEngine_UI_LayoutGroup_SetLayoutInputForAxis(group, minSpace, minSpace, -1.0f, 1, nullptr);
}

void OrvexEngine_UI_GridLayoutGroup_SetLayoutHorizontal(Grid* self, const MethodInfo*) { OrvexEngine_UI_GridLayoutGroup_SetCellsAlongAxis(self, 0, nullptr); }
void OrvexEngine_UI_GridLayoutGroup_SetLayoutVertical(Grid* self, const MethodInfo*) { OrvexEngine_UI_GridLayoutGroup_SetCellsAlongAxis(self, 1, nullptr); }

// The horizontal pass only sizes the cells; the vertical one, with both sizes known, places them.
void OrvexEngine_UI_GridLayoutGroup_SetCellsAlongAxis(Grid* self, int32_t axis, const MethodInfo*) {
  Group* group = AsGroup(Checked(self));
  const int32_t count = ChildCount(group);
  if (axis == 0) {
    for (int32_t i = 0; i < count; ++i) {
      Rect* child = Checked(ChildAt(group, i));
      // Both anchors go to the same upper left point, so the size delta alone sets the cell's size
      // and the parent's size has no part in it. Width and height are both written in this pass.
      OrvexEngine_RectTransform_set_anchorMin(child, Vector2{0.0f, 1.0f}, nullptr);
      OrvexEngine_RectTransform_set_anchorMax(child, Vector2{0.0f, 1.0f}, nullptr);
      OrvexEngine_RectTransform_set_sizeDelta(child, self->m_CellSize, nullptr);
    }
    return;
  }
  const float width = RectSize(group, 0), height = RectSize(group, 1);
  // Copied once, so the children of one pass share the same cell and spacing even if a placement
  // runs a script that changes them.
  const Vector2 cell = self->m_CellSize, spacing = self->m_Spacing;
  int32_t countX, countY;
  if (self->m_Constraint == kFixedColumnCount) {
    countX = ConstraintCount(self);
    countY = CeilToInt(static_cast<float>(count) / static_cast<float>(countX) - 0.001f);
  } else if (self->m_Constraint == kFixedRowCount) {
    countY = ConstraintCount(self);
    countX = CeilToInt(static_cast<float>(count) / static_cast<float>(countY) - 0.001f);
  } else {
    // A step of zero or less would divide by zero or give a negative count, so the line is treated
    // as endless and the children all go on it. Otherwise this is the same fit as in the vertical
    // input pass.
    countX = cell.x + spacing.x <= 0.0f
                 ? INT_MAX
                 : std::max(1, FloorToInt((width - static_cast<float>(PaddingAlong(group, 0)) + spacing.x + 0.001f) / (cell.x + spacing.x)));
    countY = cell.y + spacing.y <= 0.0f
                 ? INT_MAX
                 : std::max(1, FloorToInt((height - static_cast<float>(PaddingAlong(group, 1)) + spacing.y + 0.001f) / (cell.y + spacing.y)));
  }
  const int32_t cornerX = self->m_StartCorner % 2, cornerY = self->m_StartCorner / 2;
  int32_t cellsPerMainAxis, actualX, actualY;
  // The main axis is the one filled first; cellsPerMainAxis is where the fill wraps to the next
  // line.
  if (self->m_StartAxis == kHorizontalStart) {
    cellsPerMainAxis = countX;
    // The block being aligned is no larger than the children need: 2 children in a grid with room
    // for 5 columns count as 2, so they are aligned as a pair and not as a row of 5.
    actualX = ClampInt(countX, 1, count);
    // With 7 children at 3 per row, 3 rows are needed; room for 5 gives 3, but room for 2 gives 2.
    // The children of the third row are still placed, beyond the block that was aligned.
    actualY = ClampInt(countY, 1, CeilToInt(static_cast<float>(count) / static_cast<float>(cellsPerMainAxis)));
  } else {
    cellsPerMainAxis = countY;
    actualY = ClampInt(countY, 1, count);
    actualX = ClampInt(countX, 1, CeilToInt(static_cast<float>(count) / static_cast<float>(cellsPerMainAxis)));
  }
  // A zero count would leave no cell per line: the clamps above keep at least one.
  if (cellsPerMainAxis < 1) cellsPerMainAxis = 1;
  // The space without padding, n cells and n - 1 gaps, as GetStartOffset expects it.
  const Vector2 required{static_cast<float>(actualX) * cell.x + static_cast<float>(actualX - 1) * spacing.x,
                         static_cast<float>(actualY) * cell.y + static_cast<float>(actualY - 1) * spacing.y};
  const Vector2 start{OrvexEngine_UI_LayoutGroup_GetStartOffset(group, 0, required.x, nullptr),
                      OrvexEngine_UI_LayoutGroup_GetStartOffset(group, 1, required.y, nullptr)};
  for (int32_t i = 0; i < count; ++i) {
    int32_t posX, posY;
    if (self->m_StartAxis == kHorizontalStart) {
      // With 3 cells per line, child 5 lands in column 2 of row 1 when rows fill first, and in
      // column 1 of row 2 when columns fill first.
      posX = i % cellsPerMainAxis;
      posY = i / cellsPerMainAxis;
    } else {
      posX = i / cellsPerMainAxis;
      posY = i % cellsPerMainAxis;
    }
    // Mirrors the position within the block, so the fill begins at the chosen corner: with 3
    // columns, column 0 becomes 2. A last line that is not full therefore hugs the right side as
    // well.
    if (cornerX == 1) posX = actualX - 1 - posX;
    if (cornerY == 1) posY = actualY - 1 - posY;
    Rect* child = ChildAt(group, i);
    // Both axes are placed in this one pass, and each placement sets the cell's size along with
    // its position.
    OrvexEngine_UI_LayoutGroup_SetChildAlongAxis(group, child, 0, start.x + (cell.x + spacing.x) * static_cast<float>(posX), cell.x, nullptr);
    OrvexEngine_UI_LayoutGroup_SetChildAlongAxis(group, child, 1, start.y + (cell.y + spacing.y) * static_cast<float>(posY), cell.y, nullptr);
  }
}
