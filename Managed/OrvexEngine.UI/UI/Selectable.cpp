// The selectable control: its value records, the pointer and selection flags with the look they give,
// the tint, sprite and trigger transitions, the canvas-group walk, and the move search among the
// enabled controls.
#include <limits>

#include "UI/SelectableSupport.h"

using namespace orvex_engine::ui;

namespace {

using Block = OrvexEngine_UI_ColorBlock_t;
using Nav = OrvexEngine_UI_Navigation_t;
using Sprites = OrvexEngine_UI_SpriteState_t;
using Triggers = OrvexEngine_UI_AnimationTriggers_o;
using Statics = OrvexEngine_UI_Selectable_StaticFields;
using Vector2 = OrvexEngine_Vector2_t;
using Vector3 = OrvexEngine_Vector3_t;

// Channels come in as 0 to 255 and leave as fractions of 255, so 128 becomes about 0.502 and 245
// about 0.961. Nothing is clamped; an argument above 255 gives a channel above 1.
OrvexEngine_Color_t Color255(float r, float g, float b, float a) { return OrvexEngine_Color_t{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

ObjectList* EnabledControls(TravikClass* selectableClass) {
  // The static constructor creates s_List, so it has to run before the field is read. Enabling,
  // disabling and searching all come through here and therefore work on one shared list.
  travik::vm::Runtime::RunStaticConstructor(selectableClass);
  return orvex_engine::AsObjectList(static_cast<Statics*>(selectableClass->staticFields)->s_List);
}

// Walks from the event's own class up through its parents and compares only the simple class name,
// so an event derived from PointerEventData also matches. A null event is no pointer event.
// IsHighlighted depends on this answer before it casts the event to PointerData.
bool IsPointerEvent(BaseData* eventData) {
  if (eventData == nullptr) return false;
  for (TravikClass* k = travik_object_get_class(reinterpret_cast<TravikObject*>(eventData)); k != nullptr; k = travik_class_get_parent(k))
    if (std::strcmp(travik_class_get_name(k), "PointerEventData") == 0) return true;
  return false;
}

// The call is dispatched virtually, so a derived control that overrides DoStateTransition supplies
// the look for each transition that starts here.
void Transition(Selectable* self, int32_t state, bool instant) {
  ORVEX_UI_VIRTUAL(void, self, "OrvexEngine.UI", "Selectable", "DoStateTransition", 2, state, instant);
}

// The stored state, shown as disabled while an active control may not be used.
void TransitionToCurrentState(Selectable* self, bool instant) {
  int32_t state = self->m_CurrentSelectionState;
  // Disabled is worked out on a local copy and never written back to m_CurrentSelectionState. A
  // highlighted control that is switched off therefore shows disabled, and shows highlighted again
  // once it may be used, with no pointer event in between.
  if (ControlIsActive(self) && !ControlIsInteractable(self)) state = kDisabled;
  Transition(self, state, instant);
}

bool SameTransform(OrvexEngine_GameObject_o* a, OrvexEngine_GameObject_o* b) { return SameObject(a, b); }

Vector3 Normalized(Vector3 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Vectors of length 0.00001 or less become zero instead of being divided by a tiny length.
  // FindSelectable then gets a dot product of 0 for each candidate and returns null.
  if (length > 1e-5f) return Vector3{v.x / length, v.y / length, v.z / length};
  return Vector3{0.0f, 0.0f, 0.0f};
}

// The axis is given in the control's own space and rotated into world space, since FindSelectable
// takes a world direction. For a control turned 90 degrees counter-clockwise, a search to its
// right (1, 0) therefore looks along world up (0, 1).
Selectable* Search(Selectable* self, float x, float y) {
  const OrvexEngine_Quaternion_t rotation = OrvexEngine_Transform_get_rotation(TransformOf(self), nullptr);
  const Vector3 direction = OrvexEngine_Quaternion_op_Multiply_Point(nullptr, rotation, Vector3{x, y, 0.0f}, nullptr);
  return OrvexEngine_UI_Selectable_FindSelectable(self, direction, nullptr);
}

}  // namespace

// Records.

OrvexEngine_Color_t OrvexEngine_UI_ColorBlock_get_normalColor(Block* self, const MethodInfo*) { return Checked(self)->m_NormalColor; }
// Writes only the record it is given. Selectable's get_colors returns the block by value, so a
// change to that result reaches the control, and starts a transition, only when it is passed back
// through set_colors.
void OrvexEngine_UI_ColorBlock_set_normalColor(Block* self, OrvexEngine_Color_t value, const MethodInfo*) { Checked(self)->m_NormalColor = value; }
OrvexEngine_Color_t OrvexEngine_UI_ColorBlock_get_highlightedColor(Block* self, const MethodInfo*) { return Checked(self)->m_HighlightedColor; }
void OrvexEngine_UI_ColorBlock_set_highlightedColor(Block* self, OrvexEngine_Color_t value, const MethodInfo*) {
  Checked(self)->m_HighlightedColor = value;
}
OrvexEngine_Color_t OrvexEngine_UI_ColorBlock_get_pressedColor(Block* self, const MethodInfo*) { return Checked(self)->m_PressedColor; }
void OrvexEngine_UI_ColorBlock_set_pressedColor(Block* self, OrvexEngine_Color_t value, const MethodInfo*) { Checked(self)->m_PressedColor = value; }
OrvexEngine_Color_t OrvexEngine_UI_ColorBlock_get_disabledColor(Block* self, const MethodInfo*) { return Checked(self)->m_DisabledColor; }
void OrvexEngine_UI_ColorBlock_set_disabledColor(Block* self, OrvexEngine_Color_t value, const MethodInfo*) { Checked(self)->m_DisabledColor = value; }
float OrvexEngine_UI_ColorBlock_get_colorMultiplier(Block* self, const MethodInfo*) { return Checked(self)->m_ColorMultiplier; }
// Stored without a range check. DoStateTransition multiplies all four channels by it, alpha
// included, so 0 makes the tint fully transparent as well as black.
void OrvexEngine_UI_ColorBlock_set_colorMultiplier(Block* self, float value, const MethodInfo*) { Checked(self)->m_ColorMultiplier = value; }
float OrvexEngine_UI_ColorBlock_get_fadeDuration(Block* self, const MethodInfo*) { return Checked(self)->m_FadeDuration; }
// Read by StartColorTween for transitions that are not instant; instant ones pass a duration of 0
// whatever is stored here.
void OrvexEngine_UI_ColorBlock_set_fadeDuration(Block* self, float value, const MethodInfo*) { Checked(self)->m_FadeDuration = value; }

Block OrvexEngine_UI_ColorBlock_get_defaultColorBlock(TravikObject*, const MethodInfo*) {
  // With these values the pressed and disabled colours share the same grey, 200/255 or about
  // 0.784, and differ only in alpha: 1 against about 0.502. The multiplier of 1 leaves the colours
  // as they are.
  Block block{};
  block.m_NormalColor = Color255(255, 255, 255, 255);
  block.m_HighlightedColor = Color255(245, 245, 245, 255);
  block.m_PressedColor = Color255(200, 200, 200, 255);
  block.m_DisabledColor = Color255(200, 200, 200, 128);
  block.m_ColorMultiplier = 1.0f;
  block.m_FadeDuration = 0.1f;
  return block;
}
bool OrvexEngine_UI_ColorBlock_op_Equality(TravikObject*, Block point1, Block point2, const MethodInfo*) {
  // Equals takes its left side by pointer. point1 is a by-value parameter, so its address is never
  // null and the caller's block is not touched.
  return OrvexEngine_UI_ColorBlock_Equals(&point1, point2, nullptr);
}
bool OrvexEngine_UI_ColorBlock_op_Inequality(TravikObject*, Block point1, Block point2, const MethodInfo*) {
  return !OrvexEngine_UI_ColorBlock_Equals(&point1, point2, nullptr);
}

int32_t OrvexEngine_UI_Navigation_get_mode(Nav* self, const MethodInfo*) { return Checked(self)->m_Mode; }
// A control keeps its own Navigation value, and get_navigation returns a copy, so an edited copy
// takes effect only through set_navigation. The same holds for the four links below.
void OrvexEngine_UI_Navigation_set_mode(Nav* self, int32_t value, const MethodInfo*) { Checked(self)->m_Mode = value; }
Selectable* OrvexEngine_UI_Navigation_get_selectOnUp(Nav* self, const MethodInfo*) { return Checked(self)->m_SelectOnUp; }
void OrvexEngine_UI_Navigation_set_selectOnUp(Nav* self, Selectable* value, const MethodInfo*) { Checked(self)->m_SelectOnUp = value; }
Selectable* OrvexEngine_UI_Navigation_get_selectOnDown(Nav* self, const MethodInfo*) { return Checked(self)->m_SelectOnDown; }
void OrvexEngine_UI_Navigation_set_selectOnDown(Nav* self, Selectable* value, const MethodInfo*) { Checked(self)->m_SelectOnDown = value; }
Selectable* OrvexEngine_UI_Navigation_get_selectOnLeft(Nav* self, const MethodInfo*) { return Checked(self)->m_SelectOnLeft; }
void OrvexEngine_UI_Navigation_set_selectOnLeft(Nav* self, Selectable* value, const MethodInfo*) { Checked(self)->m_SelectOnLeft = value; }
Selectable* OrvexEngine_UI_Navigation_get_selectOnRight(Nav* self, const MethodInfo*) { return Checked(self)->m_SelectOnRight; }
void OrvexEngine_UI_Navigation_set_selectOnRight(Nav* self, Selectable* value, const MethodInfo*) { Checked(self)->m_SelectOnRight = value; }
Nav OrvexEngine_UI_Navigation_get_defaultNavigation(TravikObject*, const MethodInfo*) {
  // Value initialisation leaves the four links null. They are consulted only in explicit mode, so
  // the automatic default needs none of them.
  Nav navigation{};
  navigation.m_Mode = kNavAutomatic;
  return navigation;
}

OrvexEngine_Sprite_o* OrvexEngine_UI_SpriteState_get_highlightedSprite(Sprites* self, const MethodInfo*) { return Checked(self)->m_HighlightedSprite; }
// As with the colours, this changes one SpriteState value; a copy taken from a control must go
// back through set_spriteState to be shown.
void OrvexEngine_UI_SpriteState_set_highlightedSprite(Sprites* self, OrvexEngine_Sprite_o* value, const MethodInfo*) {
  Checked(self)->m_HighlightedSprite = value;
}
OrvexEngine_Sprite_o* OrvexEngine_UI_SpriteState_get_pressedSprite(Sprites* self, const MethodInfo*) { return Checked(self)->m_PressedSprite; }
void OrvexEngine_UI_SpriteState_set_pressedSprite(Sprites* self, OrvexEngine_Sprite_o* value, const MethodInfo*) { Checked(self)->m_PressedSprite = value; }
OrvexEngine_Sprite_o* OrvexEngine_UI_SpriteState_get_disabledSprite(Sprites* self, const MethodInfo*) { return Checked(self)->m_DisabledSprite; }
void OrvexEngine_UI_SpriteState_set_disabledSprite(Sprites* self, OrvexEngine_Sprite_o* value, const MethodInfo*) {
  Checked(self)->m_DisabledSprite = value;
}

// The four trigger names start from resolved literals, and ResolveUsages runs before they are
// read. The object constructor is called before any field is filled.
void OrvexEngine_UI_AnimationTriggers_ctor(Triggers* self, const MethodInfo*) {
  OrvexEngine_UI_AnimationTriggers_ctor_ResolveUsages();
  System_Object_ctor(reinterpret_cast<TravikObject*>(Checked(self)), nullptr);
  self->m_NormalTrigger = OrvexEngine_UI_AnimationTriggers_ctor_use_normal;
  self->m_HighlightedTrigger = OrvexEngine_UI_AnimationTriggers_ctor_use_highlighted;
  self->m_PressedTrigger = OrvexEngine_UI_AnimationTriggers_ctor_use_pressed;
  self->m_DisabledTrigger = OrvexEngine_UI_AnimationTriggers_ctor_use_disabled;
}
TravikString* OrvexEngine_UI_AnimationTriggers_get_normalTrigger(Triggers* self, const MethodInfo*) { return Checked(self)->m_NormalTrigger; }
// Unlike the colour and sprite records, this is an object held by pointer, so a new name set here
// is seen by the owning control at its next transition. No transition is started by the change
// itself.
void OrvexEngine_UI_AnimationTriggers_set_normalTrigger(Triggers* self, TravikString* value, const MethodInfo*) { Checked(self)->m_NormalTrigger = value; }
TravikString* OrvexEngine_UI_AnimationTriggers_get_highlightedTrigger(Triggers* self, const MethodInfo*) { return Checked(self)->m_HighlightedTrigger; }
void OrvexEngine_UI_AnimationTriggers_set_highlightedTrigger(Triggers* self, TravikString* value, const MethodInfo*) {
  Checked(self)->m_HighlightedTrigger = value;
}
TravikString* OrvexEngine_UI_AnimationTriggers_get_pressedTrigger(Triggers* self, const MethodInfo*) { return Checked(self)->m_PressedTrigger; }
void OrvexEngine_UI_AnimationTriggers_set_pressedTrigger(Triggers* self, TravikString* value, const MethodInfo*) { Checked(self)->m_PressedTrigger = value; }
TravikString* OrvexEngine_UI_AnimationTriggers_get_disabledTrigger(Triggers* self, const MethodInfo*) { return Checked(self)->m_DisabledTrigger; }
void OrvexEngine_UI_AnimationTriggers_set_disabledTrigger(Triggers* self, TravikString* value, const MethodInfo*) {
  Checked(self)->m_DisabledTrigger = value;
}

// The control.

void OrvexEngine_UI_Selectable_cctor(TravikObject*, const MethodInfo* method) {
  OrvexEngine_UI_Selectable_cctor_ResolveUsages();
  // The class comes from the method argument, so this function needs a real MethodInfo, where many
  // other functions here are called with nullptr. The list made here is the one that OnEnable,
  // OnDisable and FindSelectable share.
  static_cast<Statics*>(method->klass->staticFields)->s_List =
      reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_UI_Selectable_o*>(orvex_engine::NewList(OrvexEngine_UI_Selectable_cctor_use_listClass));
}

void OrvexEngine_UI_Selectable_ctor(Selectable* self, const MethodInfo*) {
  OrvexEngine_UI_Selectable_ctor_ResolveUsages();
  Checked(self);
  // The fields are filled before the base constructor at the end, so whatever that constructor
  // runs finds them set. m_TargetGraphic gets no value here; Awake looks for one when it is still
  // null.
  self->m_Navigation = OrvexEngine_UI_Navigation_get_defaultNavigation(nullptr, nullptr);
  // Transition kind 1 is the colour tint. The switches in InstantClearState and DoStateTransition
  // read 2 as sprite swap and 3 as animation trigger, and do nothing for other values.
  self->m_Transition = 1;
  self->m_Colors = OrvexEngine_UI_ColorBlock_get_defaultColorBlock(nullptr, nullptr);
  self->m_SpriteState = Sprites{};
  auto* triggers = reinterpret_cast<Triggers*>(travik_object_new(OrvexEngine_UI_Selectable_ctor_use_triggersClass));
  OrvexEngine_UI_AnimationTriggers_ctor(triggers, nullptr);
  self->m_AnimationTriggers = triggers;
  self->m_Interactable = true;
  // Starts out allowed, so a control under no canvas group is usable without a walk.
  // OnCanvasGroupChanged compares its result with this value and refreshes the look only when the
  // two differ.
  self->m_GroupsAllowInteraction = true;
  self->m_CurrentSelectionState = kNormal;
  // One list per control, reused by each canvas-group walk, so that the walk need not create a
  // list for every level of the hierarchy.
  self->m_CanvasGroupCache = reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_CanvasGroup_o*>(
      orvex_engine::NewList(OrvexEngine_UI_Selectable_ctor_use_groupListClass));
  OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr);
}

// Hands out the live list of enabled controls, not a copy. Adding or removing entries through the
// result changes what the move search sees.
System_Collections_Generic_List_1_OrvexEngine_UI_Selectable_o* OrvexEngine_UI_Selectable_get_allSelectables(TravikObject*, const MethodInfo*) {
  OrvexEngine_UI_Selectable_get_allSelectables_ResolveUsages();
  return reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_UI_Selectable_o*>(
      EnabledControls(OrvexEngine_UI_Selectable_get_allSelectables_use_selectableClass));
}

Nav OrvexEngine_UI_Selectable_get_navigation(Selectable* self, const MethodInfo*) { return Checked(self)->m_Navigation; }
void OrvexEngine_UI_Selectable_set_navigation(Selectable* self, Nav value, const MethodInfo*) {
  // The helper gets the address of the field and does the store itself; its result decides whether
  // OnSetProperty runs, so a call it answers with false starts no transition.
  if (OrvexEngine_UI_SetPropertyUtility_SetStruct_OrvexEngine_UI_Navigation(nullptr, &Checked(self)->m_Navigation, value, nullptr))
    OrvexEngine_UI_Selectable_OnSetProperty(self, nullptr);
}
int32_t OrvexEngine_UI_Selectable_get_transition(Selectable* self, const MethodInfo*) { return Checked(self)->m_Transition; }
void OrvexEngine_UI_Selectable_set_transition(Selectable* self, int32_t value, const MethodInfo*) {
  // An equal value returns early and restarts no fade. Switching kind does not undo the look of
  // the former kind: going from 2 to 1 starts a tint but leaves an override sprite in place.
  if (Checked(self)->m_Transition == value) return;
  self->m_Transition = value;
  OrvexEngine_UI_Selectable_OnSetProperty(self, nullptr);
}
Block OrvexEngine_UI_Selectable_get_colors(Selectable* self, const MethodInfo*) { return Checked(self)->m_Colors; }
void OrvexEngine_UI_Selectable_set_colors(Selectable* self, Block value, const MethodInfo*) {
  if (OrvexEngine_UI_SetPropertyUtility_SetStruct_OrvexEngine_UI_ColorBlock(nullptr, &Checked(self)->m_Colors, value, nullptr))
    OrvexEngine_UI_Selectable_OnSetProperty(self, nullptr);
}
Sprites OrvexEngine_UI_Selectable_get_spriteState(Selectable* self, const MethodInfo*) { return Checked(self)->m_SpriteState; }
void OrvexEngine_UI_Selectable_set_spriteState(Selectable* self, Sprites value, const MethodInfo*) {
  if (OrvexEngine_UI_SetPropertyUtility_SetStruct_OrvexEngine_UI_SpriteState(nullptr, &Checked(self)->m_SpriteState, value, nullptr))
    OrvexEngine_UI_Selectable_OnSetProperty(self, nullptr);
}

namespace {
// Two nulls are equal; otherwise the stored object's own equality decides.
template <class T>
bool StoreReference(T** field, T* value) {
  return OrvexEngine_UI_SetPropertyUtility_SetClass_System_Object(nullptr, reinterpret_cast<TravikObject**>(field), reinterpret_cast<TravikObject*>(value),
                                                                 nullptr);
}
}  // namespace

Triggers* OrvexEngine_UI_Selectable_get_animationTriggers(Selectable* self, const MethodInfo*) { return Checked(self)->m_AnimationTriggers; }
void OrvexEngine_UI_Selectable_set_animationTriggers(Selectable* self, Triggers* value, const MethodInfo*) {
  // Compares and stores the reference in one step. Only replacing the triggers object comes
  // through here; editing the names inside the current object does not call OnSetProperty.
  if (StoreReference(&Checked(self)->m_AnimationTriggers, value)) OrvexEngine_UI_Selectable_OnSetProperty(self, nullptr);
}
OrvexEngine_UI_Graphic_o* OrvexEngine_UI_Selectable_get_targetGraphic(Selectable* self, const MethodInfo*) { return Checked(self)->m_TargetGraphic; }
void OrvexEngine_UI_Selectable_set_targetGraphic(Selectable* self, OrvexEngine_UI_Graphic_o* value, const MethodInfo*) {
  if (StoreReference(&Checked(self)->m_TargetGraphic, value)) OrvexEngine_UI_Selectable_OnSetProperty(self, nullptr);
}

bool OrvexEngine_UI_Selectable_get_interactable(Selectable* self, const MethodInfo*) { return Checked(self)->m_Interactable; }
// Making a control usable again while it is the selection gives the selection up, so that the next
// select sends its events afresh.
void OrvexEngine_UI_Selectable_set_interactable(Selectable* self, bool value, const MethodInfo*) {
  if (Checked(self)->m_Interactable == value) return;
  // The new value is stored before the selection is cleared, so any handler that the deselection
  // reaches already finds the control usable.
  self->m_Interactable = value;
  if (value) {
    OrvexEngine_EventSystems_EventSystem_o* system = OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr);
    // Only this control's own selection is given up; if another object is selected, or there is no
    // live event system, the selection stays as it was. Setting the flag to false never reaches
    // this test, so a control that is switched off keeps its selection.
    if (Alive(system) && SameTransform(OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(system, nullptr), GameObjectOf(self)))
      OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(system, nullptr, nullptr);
  }
  OrvexEngine_UI_Selectable_OnSetProperty(self, nullptr);
}

bool OrvexEngine_UI_Selectable_get_isPointerInside(Selectable* self, const MethodInfo*) { return Checked(self)->_isPointerInside_k__BackingField; }
void OrvexEngine_UI_Selectable_set_isPointerInside(Selectable* self, bool value, const MethodInfo*) {
  Checked(self)->_isPointerInside_k__BackingField = value;
}
bool OrvexEngine_UI_Selectable_get_isPointerDown(Selectable* self, const MethodInfo*) { return Checked(self)->_isPointerDown_k__BackingField; }
void OrvexEngine_UI_Selectable_set_isPointerDown(Selectable* self, bool value, const MethodInfo*) { Checked(self)->_isPointerDown_k__BackingField = value; }
bool OrvexEngine_UI_Selectable_get_hasSelection(Selectable* self, const MethodInfo*) { return Checked(self)->_hasSelection_k__BackingField; }
void OrvexEngine_UI_Selectable_set_hasSelection(Selectable* self, bool value, const MethodInfo*) { Checked(self)->_hasSelection_k__BackingField = value; }

OrvexEngine_Animator_o* OrvexEngine_UI_Selectable_get_animator(Selectable* self, const MethodInfo*) {
  OrvexEngine_UI_Selectable_get_animator_ResolveUsages();
  // The animator is looked up on the game object at each call and not cached, so one added or
  // removed later is picked up by the next trigger transition.
  return reinterpret_cast<OrvexEngine_Animator_o*>(FirstComponent(GameObjectOf(self), OrvexEngine_UI_Selectable_get_animator_use_animatorClass));
}
int32_t OrvexEngine_UI_Selectable_get_currentSelectionState(Selectable* self, const MethodInfo*) { return Checked(self)->m_CurrentSelectionState; }

void OrvexEngine_UI_Selectable_Awake(Selectable* self, const MethodInfo*) {
  OrvexEngine_UI_Selectable_Awake_ResolveUsages();
  // An assigned graphic is kept; only a null field is filled, from this control's own game object.
  // If nothing is found the field stays null, and StartColorTween and DoSpriteSwap then do
  // nothing.
  if (Checked(self)->m_TargetGraphic == nullptr)
    self->m_TargetGraphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(FirstComponent(GameObjectOf(self), OrvexEngine_UI_Selectable_Awake_use_graphicClass));
}

// Up the hierarchy, nearest first: a group that refuses interaction, or one that ignores its parents,
// ends the walk at its level.
void OrvexEngine_UI_Selectable_OnCanvasGroupChanged(Selectable* self, const MethodInfo*) {
  OrvexEngine_UI_Selectable_OnCanvasGroupChanged_ResolveUsages();
  bool allow = true;
  ObjectList* groups = orvex_engine::AsObjectList(Checked(self)->m_CanvasGroupCache);
  for (OrvexEngine_Transform_o* t = TransformOf(self); t != nullptr; t = OrvexEngine_Transform_get_parent(t, nullptr)) {
    OwnComponents(GameObjectOf(t), OrvexEngine_UI_Selectable_OnCanvasGroupChanged_use_groupClass, groups);
    bool endsWalk = false;
    // The groups of one level are all examined even after one has ended the walk. If the first
    // ignores its parents and the second refuses interaction, the result is still a refusal,
    // whatever their order.
    for (int32_t i = 0; i < orvex_engine::Count(groups); ++i) {
      auto* group = reinterpret_cast<OrvexEngine_CanvasGroup_o*>(orvex_engine::At(groups, i));
      if (!OrvexEngine_CanvasGroup_get_interactable(group, nullptr)) {
        allow = false;
        endsWalk = true;
      }
      // Ending the walk this way leaves allow unchanged. With a group on the parent that permits
      // interaction and ignores its parents, a refusing group on the grandparent is never reached
      // and the control stays usable.
      if (OrvexEngine_CanvasGroup_get_ignoreParentGroups(group, nullptr)) endsWalk = true;
    }
    if (endsWalk) break;
  }
  // Acts only on a change, so a group notification that leaves the outcome the same does not start
  // the fade or trigger again.
  if (allow != self->m_GroupsAllowInteraction) {
    self->m_GroupsAllowInteraction = allow;
    OrvexEngine_UI_Selectable_OnSetProperty(self, nullptr);
  }
}

bool OrvexEngine_UI_Selectable_IsInteractable(Selectable* self, const MethodInfo*) {
  // FindSelectable reads these same two flags directly for classes that do not override this
  // method. A further condition added here must be added there too, or the move search and this
  // test will disagree.
  return Checked(self)->m_GroupsAllowInteraction && self->m_Interactable;
}

void OrvexEngine_UI_Selectable_OnDidApplyAnimationProperties(Selectable* self, const MethodInfo*) { OrvexEngine_UI_Selectable_OnSetProperty(self, nullptr); }

void OrvexEngine_UI_Selectable_OnEnable(Selectable* self, const MethodInfo*) {
  OrvexEngine_UI_Selectable_OnEnable_ResolveUsages();
  OrvexEngine_EventSystems_UIBehaviour_OnEnable(self, nullptr);
  // Each enable appends one entry, and OnDisable takes it out again. A derived class that replaces
  // either method must still call both base versions, or the control is missing from the move
  // search or stays in it after being disabled.
  orvex_engine::Add(EnabledControls(OrvexEngine_UI_Selectable_OnEnable_use_selectableClass), reinterpret_cast<TravikObject*>(self));
  // The stored state is rebuilt from the selection flag alone, because pointer flags were cleared
  // on disable. This also replaces any state left from before, which InstantClearState does not
  // reset. The look is then applied at once, without a fade.
  self->m_CurrentSelectionState = self->_hasSelection_k__BackingField ? kHighlighted : kNormal;
  TransitionToCurrentState(self, true);
}

// The common refresh after a property change. It shows the stored state again without
// re-evaluating the pointer and selection flags, and not instantly, so a changed colour fades in
// over m_FadeDuration.
void OrvexEngine_UI_Selectable_OnSetProperty(Selectable* self, const MethodInfo*) { TransitionToCurrentState(Checked(self), false); }

void OrvexEngine_UI_Selectable_OnDisable(Selectable* self, const MethodInfo*) {
  OrvexEngine_UI_Selectable_OnDisable_ResolveUsages();
  // Leaving the list comes first, so a search started by anything further down no longer finds
  // this control. InstantClearState is then called virtually, so a derived control can clear its
  // own look as well.
  RemoveItem(EnabledControls(OrvexEngine_UI_Selectable_OnDisable_use_selectableClass), reinterpret_cast<TravikObject*>(Checked(self)));
  ORVEX_UI_VIRTUAL(void, self, "OrvexEngine.UI", "Selectable", "InstantClearState", 0);
  OrvexEngine_EventSystems_UIBehaviour_OnDisable(self, nullptr);
}

// Plain white, not the normal colour: a disabled control leaves its graphic untinted.
void OrvexEngine_UI_Selectable_InstantClearState(Selectable* self, const MethodInfo*) {
  // The name is fetched before the flags are cleared and whatever the transition kind, so the
  // triggers object goes through Checked even for a tinted control.
  TravikString* normalTrigger = Checked(Checked(self)->m_AnimationTriggers)->m_NormalTrigger;
  self->_isPointerInside_k__BackingField = false;
  self->_isPointerDown_k__BackingField = false;
  self->_hasSelection_k__BackingField = false;
  switch (self->m_Transition) {
    case 1:
      OrvexEngine_UI_Selectable_StartColorTween(self, OrvexEngine_Color_t{1.0f, 1.0f, 1.0f, 1.0f}, true, nullptr);
      break;
    case 2:
      // A null sprite removes the override, which matches the normal state in DoStateTransition:
      // that state has no sprite of its own either.
      OrvexEngine_UI_Selectable_DoSpriteSwap(self, nullptr, nullptr);
      break;
    case 3:
      OrvexEngine_UI_Selectable_TriggerAnimation(self, normalTrigger, nullptr);
      break;
    default:
      break;
  }
}

void OrvexEngine_UI_Selectable_DoStateTransition(Selectable* self, int32_t state, bool instant, const MethodInfo*) {
  // These are the values for a state outside the four cases: opaque black and no sprite. The
  // normal case also leaves sprite null, which makes the image show its own sprite.
  OrvexEngine_Color_t color{0.0f, 0.0f, 0.0f, 1.0f};
  OrvexEngine_Sprite_o* sprite = nullptr;
  TravikString* trigger = nullptr;
  // Both are references into the control, not copies. All three looks are gathered for the state
  // first, and the transition kind picks one of them afterwards.
  const Block& colors = Checked(self)->m_Colors;
  const Sprites& sprites = self->m_SpriteState;
  switch (state) {
    case kNormal:
      color = colors.m_NormalColor;
      trigger = Checked(self->m_AnimationTriggers)->m_NormalTrigger;
      break;
    case kHighlighted:
      color = colors.m_HighlightedColor;
      sprite = sprites.m_HighlightedSprite;
      trigger = Checked(self->m_AnimationTriggers)->m_HighlightedTrigger;
      break;
    case kPressed:
      color = colors.m_PressedColor;
      sprite = sprites.m_PressedSprite;
      trigger = Checked(self->m_AnimationTriggers)->m_PressedTrigger;
      break;
    case kDisabled:
      color = colors.m_DisabledColor;
      sprite = sprites.m_DisabledSprite;
      trigger = Checked(self->m_AnimationTriggers)->m_DisabledTrigger;
      break;
    default:
      trigger = travik_string_new("");
      break;
  }
  // An inactive object gets no visible change. Nothing is queued for later; OnEnable applies the
  // current state when the control comes back.
  if (!OrvexEngine_GameObject_get_activeInHierarchy(GameObjectOf(self), nullptr)) return;
  switch (self->m_Transition) {
    case 1: {
      const float m = colors.m_ColorMultiplier;
      // The multiplier scales alpha along with the colour. With a multiplier of 0.5 the default
      // disabled colour goes from about 0.784 grey at alpha 0.502 to 0.392 at alpha 0.251.
      OrvexEngine_UI_Selectable_StartColorTween(self, OrvexEngine_Color_t{color.r * m, color.g * m, color.b * m, color.a * m}, instant, nullptr);
      break;
    }
    case 2:
      OrvexEngine_UI_Selectable_DoSpriteSwap(self, sprite, nullptr);
      break;
    case 3:
      OrvexEngine_UI_Selectable_TriggerAnimation(self, trigger, nullptr);
      break;
    default:
      break;
  }
}

// The best candidate scores highest in cosine over distance from this control's edge point in the
// direction; candidates behind or exactly sideways never count, and the earlier of equals wins.
// A move searches every enabled control, so the per-candidate work is kept to the scan itself: the
// usable test's body and whether a transform is a rect transform are looked up once per class while the
// list runs (a scene's controls come in few classes), and a class keeping the base usable test has its
// two flags read in place of the call.
Selectable* OrvexEngine_UI_Selectable_FindSelectable(Selectable* self, Vector3 dir, const MethodInfo*) {
  OrvexEngine_UI_Selectable_FindSelectable_ResolveUsages();
  TravikClass* rectClass = OrvexEngine_UI_Selectable_FindSelectable_use_rectClass;
  const MethodInfo* baseInteractable = OrvexEngine_UI_Selectable_FindSelectable_use_interactable;
  dir = Normalized(dir);
  OrvexEngine_Transform_o* own = TransformOf(self);
  const OrvexEngine_Quaternion_t inverse = OrvexEngine_Quaternion_Inverse(nullptr, OrvexEngine_Transform_get_rotation(own, nullptr), nullptr);
  // The rectangle is expressed in the control's local space, so the world direction is rotated
  // back before the edge point is taken. TransformPoint then brings that point to world space,
  // where the candidates are compared.
  const Vector3 local = OrvexEngine_Quaternion_op_Multiply_Point(nullptr, inverse, dir, nullptr);
  const Vector3 edge = OrvexEngine_UI_Selectable_GetPointOnRectEdge(nullptr, AsRect(own, rectClass), Vector2{local.x, local.y}, nullptr);
  const Vector3 origin = OrvexEngine_Transform_TransformPoint(own, edge, nullptr);
  // Scores that reach the comparison are above zero, so the first candidate ahead of the control
  // always replaces this start value. If there is none, best stays null and the caller gets null.
  float bestScore = -std::numeric_limits<float>::infinity();
  Selectable* best = nullptr;
  TravikClass* controlClass = nullptr;
  const MethodInfo* interactable = nullptr;
  TravikClass* transformClass = nullptr;
  bool transformIsRect = false;
  ObjectList* candidates = EnabledControls(OrvexEngine_UI_Selectable_FindSelectable_use_selectableClass);
  // The count is read again on each pass, since an overridden usable test runs foreign code inside
  // the loop and could change the list.
  for (int32_t i = 0; i < orvex_engine::Count(candidates); ++i) {
    auto* candidate = reinterpret_cast<Selectable*>(orvex_engine::At(candidates, i));
    if (candidate == self || !Alive(candidate)) continue;
    TravikClass* klass = travik_object_get_class(reinterpret_cast<TravikObject*>(candidate));
    // Only the last class seen is remembered. Controls of one class in a row cost a single lookup,
    // while alternating classes repeat it; the result is the same either way.
    if (klass != controlClass) {
      interactable = travik::vm::Object::GetVirtualMethod(reinterpret_cast<TravikObject*>(candidate), baseInteractable);
      controlClass = klass;
    }
    const bool usable = interactable == baseInteractable ? candidate->m_GroupsAllowInteraction && candidate->m_Interactable
                                                         : travik::CallMethodBody<bool>(interactable, candidate);
    // Mode none keeps a control out of the search only. An explicit link can still lead to it,
    // because Navigate tests the target for being alive and active, not for its mode or usability.
    if (!usable || candidate->m_Navigation.m_Mode == kNavNone) continue;
    OrvexEngine_Transform_o* theirs = TransformOf(candidate);
    // The local origin serves as the target point for a plain transform. A rect transform uses the
    // middle of its rectangle instead, which differs from the origin when the pivot is off centre.
    Vector3 centre{0.0f, 0.0f, 0.0f};
    if (theirs != nullptr) {
      TravikClass* kind = travik_object_get_class(reinterpret_cast<TravikObject*>(theirs));
      if (kind != transformClass) {
        transformIsRect = AsRect(theirs, rectClass) != nullptr;
        transformClass = kind;
      }
      if (transformIsRect) {
        const OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(reinterpret_cast<OrvexEngine_RectTransform_o*>(theirs), nullptr);
        centre = Vector3{r.m_XMin + r.m_Width * 0.5f, r.m_YMin + r.m_Height * 0.5f, 0.0f};
      }
    }
    const Vector3 world = OrvexEngine_Transform_TransformPoint(theirs, centre, nullptr);
    const Vector3 offset{world.x - origin.x, world.y - origin.y, world.z - origin.z};
    const float dot = dir.x * offset.x + dir.y * offset.y + dir.z * offset.z;
    // A candidate whose centre lies exactly on the origin has a dot of 0 and is dropped here,
    // which also keeps the division below from dividing by a zero distance.
    if (dot <= 0.0f) continue;
    // Dot over squared distance equals cosine over distance, as dir has length 1, and needs no
    // square root. Searching right, a candidate at offset (100, 0) scores 100/10000 = 0.01, and
    // one at (60, 30) scores 60/4500, about 0.0133, so the nearer one wins although it is off the
    // axis.
    const float score = dot / (offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    if (score > bestScore) {
      bestScore = score;
      best = candidate;
    }
  }
  return best;
}

Vector3 OrvexEngine_UI_Selectable_GetPointOnRectEdge(TravikObject*, OrvexEngine_RectTransform_o* rect, Vector2 dir, const MethodInfo*) {
  if (rect == nullptr) return Vector3{0.0f, 0.0f, 0.0f};
  if (dir.x != 0.0f || dir.y != 0.0f) {
    // Dividing by the larger component stretches the direction onto the border of a square from -1
    // to 1, so the result lies on the rectangle's edge and not inside it. A zero direction skips
    // this step and yields the centre.
    const float scale = std::fmax(std::fabs(dir.x), std::fabs(dir.y));
    dir = Vector2{dir.x / scale, dir.y / scale};
  }
  const OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(rect, nullptr);
  // For a rectangle from (-50, -20) of size 100 by 40 and direction (0.6, 0.8), the scaled
  // direction is (0.75, 1) and the point is (37.5, 20), on the top edge.
  return Vector3{r.m_XMin + r.m_Width * 0.5f + r.m_Width * dir.x * 0.5f, r.m_YMin + r.m_Height * 0.5f + r.m_Height * dir.y * 0.5f, 0.0f};
}

void OrvexEngine_UI_Selectable_Navigate(Selectable*, AxisData* eventData, Selectable* sel, const MethodInfo*) {
  // A missing or inactive target leaves the selection alone, so a move with nowhere to go has no
  // effect. The event data is checked only when there is a target to hand over.
  if (Alive(sel) && ControlIsActive(sel))
    OrvexEngine_EventSystems_BaseEventData_set_selectedObject(reinterpret_cast<BaseData*>(Checked(eventData)), GameObjectOf(sel), nullptr);
}

Selectable* OrvexEngine_UI_Selectable_FindSelectableOnLeft(Selectable* self, const MethodInfo*) {
  const int32_t mode = Checked(self)->m_Navigation.m_Mode;
  // Explicit mode returns the link as it stands, null included, and never falls back to a search.
  // In other modes the horizontal bit decides whether left and right may search; up and down use
  // the vertical bit in the same way.
  if (mode == kNavExplicit) return self->m_Navigation.m_SelectOnLeft;
  return (mode & kNavHorizontal) != 0 ? Search(self, -1.0f, 0.0f) : nullptr;
}
Selectable* OrvexEngine_UI_Selectable_FindSelectableOnRight(Selectable* self, const MethodInfo*) {
  const int32_t mode = Checked(self)->m_Navigation.m_Mode;
  if (mode == kNavExplicit) return self->m_Navigation.m_SelectOnRight;
  return (mode & kNavHorizontal) != 0 ? Search(self, 1.0f, 0.0f) : nullptr;
}
Selectable* OrvexEngine_UI_Selectable_FindSelectableOnUp(Selectable* self, const MethodInfo*) {
  const int32_t mode = Checked(self)->m_Navigation.m_Mode;
  if (mode == kNavExplicit) return self->m_Navigation.m_SelectOnUp;
  return (mode & kNavVertical) != 0 ? Search(self, 0.0f, 1.0f) : nullptr;
}
Selectable* OrvexEngine_UI_Selectable_FindSelectableOnDown(Selectable* self, const MethodInfo*) {
  const int32_t mode = Checked(self)->m_Navigation.m_Mode;
  if (mode == kNavExplicit) return self->m_Navigation.m_SelectOnDown;
  return (mode & kNavVertical) != 0 ? Search(self, 0.0f, -1.0f) : nullptr;
}

void OrvexEngine_UI_Selectable_OnMove(Selectable* self, AxisData* eventData, const MethodInfo*) {
  const char* find = nullptr;
  switch (OrvexEngine_EventSystems_AxisEventData_get_moveDir(Checked(eventData), nullptr)) {
    case kMoveLeft:
      find = "FindSelectableOnLeft";
      break;
    case kMoveUp:
      find = "FindSelectableOnUp";
      break;
    case kMoveRight:
      find = "FindSelectableOnRight";
      break;
    case kMoveDown:
      find = "FindSelectableOnDown";
      break;
    default:
      // A move with no direction ends here, before any finder is looked up or the selection
      // touched.
      return;
  }
  TravikObject* target = reinterpret_cast<TravikObject*>(Checked(self));
  // The finder is looked up by name on Selectable and then called virtually, so a derived control
  // can redirect a single direction by overriding it. The strings above must match the method
  // names exactly.
  const MethodInfo* method = MethodOf(DeclaringClass(target, "OrvexEngine.UI", "Selectable"), find, 0);
  OrvexEngine_UI_Selectable_Navigate(self, eventData, classlib::CallVirtual<Selectable*>(target, method), nullptr);
}

void OrvexEngine_UI_Selectable_StartColorTween(Selectable* self, OrvexEngine_Color_t targetColor, bool instant, const MethodInfo*) {
  if (!Alive(Checked(self)->m_TargetGraphic)) return;
  // A duration of 0 makes the change immediate. The fade time is read from the control's colours
  // at the moment of the call, so a later change to it applies from the next transition on.
  OrvexEngine_UI_Graphic_CrossFadeColor_Four(self->m_TargetGraphic, targetColor, instant ? 0.0f : self->m_Colors.m_FadeDuration, true, true, nullptr);
}

// The target graphic when it is an image; the setter stores any image as the target, as it is.
OrvexEngine_UI_Image_o* OrvexEngine_UI_Selectable_get_image(Selectable* self, const MethodInfo*) {
  OrvexEngine_UI_Selectable_get_image_ResolveUsages();
  TravikObject* target = reinterpret_cast<TravikObject*>(Checked(self)->m_TargetGraphic);
  if (target == nullptr || !travik_class_is_subclass_of(target->klass, OrvexEngine_UI_Selectable_get_image_use_imageClass, false))
    return nullptr;
  return reinterpret_cast<OrvexEngine_UI_Image_o*>(target);
}
void OrvexEngine_UI_Selectable_set_image(Selectable* self, OrvexEngine_UI_Image_o* value, const MethodInfo*) {
  // A plain store with no OnSetProperty, so the new image takes on the current look only at the
  // next transition. set_targetGraphic is the setter that refreshes when the reference changes.
  Checked(self)->m_TargetGraphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(value);
}

// The image's override sprite; null gives the image its own sprite back.
void OrvexEngine_UI_Selectable_DoSpriteSwap(Selectable* self, OrvexEngine_Sprite_o* sprite, const MethodInfo*) {
  OrvexEngine_UI_Image_o* image = OrvexEngine_UI_Selectable_get_image(self, nullptr);
  // A target graphic that is missing or is not an image makes the sprite transition do nothing.
  if (image == nullptr) return;
  OrvexEngine_UI_Image_set_overrideSprite(image, sprite, nullptr);
}

void OrvexEngine_UI_Selectable_TriggerAnimation(Selectable* self, TravikString* triggername, const MethodInfo*) {
  OrvexEngine_Animator_o* animator = OrvexEngine_UI_Selectable_get_animator(self, nullptr);
  // The checks run from the animator to its controller to the name, and each failure returns
  // before any trigger is touched. A control set to trigger transitions but without an active
  // animator therefore just keeps its look.
  if (!Alive(animator) || !OrvexEngine_Behaviour_get_isActiveAndEnabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(animator), nullptr)) return;
  if (!Alive(OrvexEngine_Animator_get_runtimeAnimatorController(animator, nullptr))) return;
  if (triggername == nullptr || travik_string_length(triggername) == 0) return;
  Triggers* triggers = Checked(self->m_AnimationTriggers);
  // All four are reset before one is set, because an unconsumed trigger stays pending in the
  // animator. Moving quickly from highlighted to pressed could otherwise leave the highlighted
  // trigger waiting to fire after the pressed one.
  OrvexEngine_Animator_ResetTrigger(animator, triggers->m_NormalTrigger, nullptr);
  OrvexEngine_Animator_ResetTrigger(animator, triggers->m_PressedTrigger, nullptr);
  OrvexEngine_Animator_ResetTrigger(animator, triggers->m_HighlightedTrigger, nullptr);
  OrvexEngine_Animator_ResetTrigger(animator, triggers->m_DisabledTrigger, nullptr);
  OrvexEngine_Animator_SetTrigger(animator, triggername, nullptr);
}

bool OrvexEngine_UI_Selectable_IsHighlighted(Selectable* self, BaseData* eventData, const MethodInfo*) {
  // Pressed takes precedence: once this test is passed, inside and down are not both true, and the
  // cases below rely on that.
  if (!ControlIsActive(self) || OrvexEngine_UI_Selectable_IsPressed(self, nullptr)) return false;
  const bool selected = self->_hasSelection_k__BackingField;
  const bool inside = self->_isPointerInside_k__BackingField;
  const bool down = self->_isPointerDown_k__BackingField;
  if (IsPointerEvent(eventData)) {
    OrvexEngine_GameObject_o* press = OrvexEngine_EventSystems_PointerEventData_get_pointerPress(reinterpret_cast<PointerData*>(eventData), nullptr);
    OrvexEngine_GameObject_o* own = GameObjectOf(self);
    // For pointer events, hovering counts only if nothing is pressed or the press began on this
    // control, so dragging from another control across this one does not light it up. A press that
    // began here and was dragged outside keeps the highlight. Being selected is enough in each
    // case.
    return selected || (down && !inside && SameObject(press, own)) || (!down && inside && SameObject(press, own)) ||
           (!down && inside && press == nullptr);
  }
  // Without pointer data it is unknown where a press began, so being selected or having the
  // pointer inside is enough.
  return selected || inside;
}

bool OrvexEngine_UI_Selectable_IsPressed_EventData(Selectable* self, BaseData*, const MethodInfo*) { return OrvexEngine_UI_Selectable_IsPressed(self, nullptr); }
bool OrvexEngine_UI_Selectable_IsPressed(Selectable* self, const MethodInfo*) {
  if (!ControlIsActive(self)) return false;
  // Both flags are needed. Dragging off the control while holding the button ends the pressed
  // state, and coming back with it still held restores it.
  return self->_isPointerInside_k__BackingField && self->_isPointerDown_k__BackingField;
}

void OrvexEngine_UI_Selectable_UpdateSelectionState(Selectable* self, BaseData* eventData, const MethodInfo*) {
  // Only pressed, highlighted or normal is stored here. Disabled is added later by
  // TransitionToCurrentState, so the flags keep being tracked while the control may not be used.
  if (OrvexEngine_UI_Selectable_IsPressed(self, nullptr))
    self->m_CurrentSelectionState = kPressed;
  else if (OrvexEngine_UI_Selectable_IsHighlighted(self, eventData, nullptr))
    self->m_CurrentSelectionState = kHighlighted;
  else
    self->m_CurrentSelectionState = kNormal;
}

void OrvexEngine_UI_Selectable_EvaluateAndTransitionToSelectionState(Selectable* self, BaseData* eventData, const MethodInfo*) {
  // An inactive control keeps its stored state. The pointer and selection handlers have already
  // changed their flag by then, but state and look stay until OnEnable.
  if (!ControlIsActive(self)) return;
  OrvexEngine_UI_Selectable_UpdateSelectionState(self, eventData, nullptr);
  TransitionToCurrentState(self, false);
}

void OrvexEngine_UI_Selectable_InternalEvaluateAndTransitionToSelectionState(Selectable* self, bool instant, const MethodInfo*) {
  // Shows the stored state without working it out again from the flags;
  // EvaluateAndTransitionToSelectionState is the one that updates it first.
  TransitionToCurrentState(Checked(self), instant);
}

void OrvexEngine_UI_Selectable_OnPointerDown(Selectable* self, PointerData* eventData, const MethodInfo*) {
  if (!IsLeft(eventData)) return;
  OrvexEngine_EventSystems_EventSystem_o* system = OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr);
  // A control that is unusable, or whose navigation mode is none, is not selected by a press. It
  // still records the press below, so the pressed state follows the pointer regardless of
  // selection.
  if (ControlIsInteractable(self) && self->m_Navigation.m_Mode != kNavNone && Alive(system))
    OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject(system, GameObjectOf(self), reinterpret_cast<BaseData*>(eventData), nullptr);
  // The flag is set after the selection call and before the evaluation, so the evaluation that
  // ends this handler sees the press and settles on pressed when the pointer is inside.
  self->_isPointerDown_k__BackingField = true;
  OrvexEngine_UI_Selectable_EvaluateAndTransitionToSelectionState(self, reinterpret_cast<BaseData*>(eventData), nullptr);
}
void OrvexEngine_UI_Selectable_OnPointerUp(Selectable* self, PointerData* eventData, const MethodInfo*) {
  if (!IsLeft(eventData)) return;
  // Releasing does not give up the selection, so a control selected by the press goes from pressed
  // to highlighted, not to normal.
  Checked(self)->_isPointerDown_k__BackingField = false;
  OrvexEngine_UI_Selectable_EvaluateAndTransitionToSelectionState(self, reinterpret_cast<BaseData*>(eventData), nullptr);
}
void OrvexEngine_UI_Selectable_OnPointerEnter(Selectable* self, PointerData* eventData, const MethodInfo*) {
  Checked(self)->_isPointerInside_k__BackingField = true;
  OrvexEngine_UI_Selectable_EvaluateAndTransitionToSelectionState(self, reinterpret_cast<BaseData*>(eventData), nullptr);
}
void OrvexEngine_UI_Selectable_OnPointerExit(Selectable* self, PointerData* eventData, const MethodInfo*) {
  // The flag changes before the evaluation, which reads it. With the left button still held from a
  // press on this control, the result is highlighted; with no button held and no selection it is
  // normal.
  Checked(self)->_isPointerInside_k__BackingField = false;
  OrvexEngine_UI_Selectable_EvaluateAndTransitionToSelectionState(self, reinterpret_cast<BaseData*>(eventData), nullptr);
}
void OrvexEngine_UI_Selectable_OnSelect(Selectable* self, BaseData* eventData, const MethodInfo*) {
  // Selection alone gives the highlighted look, so a control reached by a move looks the same as
  // one under the pointer. Disabled still overrides it when the control may not be used.
  Checked(self)->_hasSelection_k__BackingField = true;
  OrvexEngine_UI_Selectable_EvaluateAndTransitionToSelectionState(self, eventData, nullptr);
}
void OrvexEngine_UI_Selectable_OnDeselect(Selectable* self, BaseData* eventData, const MethodInfo*) {
  // After the selection goes, a pointer still inside can keep the control highlighted, as the
  // evaluation weighs the remaining flags.
  Checked(self)->_hasSelection_k__BackingField = false;
  OrvexEngine_UI_Selectable_EvaluateAndTransitionToSelectionState(self, eventData, nullptr);
}

void OrvexEngine_UI_Selectable_Select(Selectable* self, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_o* system = OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr);
  // A request made while the event system is already changing its selection is dropped, not
  // queued, so a select or deselect handler that calls this does not start a nested change.
  if (!Alive(system) || OrvexEngine_EventSystems_EventSystem_get_alreadySelecting(system, nullptr)) return;
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(system, GameObjectOf(self), nullptr);
}
