// The drop-down list: a caption showing the chosen option, and a pop-up list cloned from a template on
// a click or a submit, one toggle per option, over a blocker that closes it. The list fades in and out
// through its canvas group and is removed once its fade-out has run on real time.
#include "UI/SelectableSupport.h"

using namespace orvex_engine::ui;

namespace {

using Dropdown = OrvexEngine_UI_Dropdown_o;
using Item = OrvexEngine_UI_Dropdown_DropdownItem_o;
using Option = OrvexEngine_UI_Dropdown_OptionData_o;
using OptionList = System_Collections_Generic_List_1_OrvexEngine_UI_Dropdown_OptionData_o;
using ItemList = System_Collections_Generic_List_1_OrvexEngine_UI_Dropdown_DropdownItem_o;
using Removal = OrvexEngine_UI_Dropdown_DelayedDestroyIterator_o;
using Choice = OrvexEngine_UI_Dropdown_ItemChoice_o;
using Statics = OrvexEngine_UI_Dropdown_StaticFields;
using Vector2 = OrvexEngine_Vector2_t;
using Vector3 = OrvexEngine_Vector3_t;

// Hide uses this one value both as the fade length and as the removal delay, so the list object
// lasts about as long as its fade-out. Changing just one of the two uses would cut the fade short
// or leave an invisible list holding Show back.
constexpr float kFadeSeconds = 0.15f;
// States of the removal iterator: it starts at 0, goes to 1 while it waits between steps, and to
// -1 once it has finished or been disposed.
constexpr int32_t kNotStarted = 0;
constexpr int32_t kWaiting = 1;
constexpr int32_t kDone = -1;
// Above everything a scene's canvases sort at, so the open list draws and takes hits on top.
constexpr int32_t kListSortingOrder = 30000;

// Returns the holder's list itself, not a copy, so adding to it or clearing it changes the
// dropdown's options. A missing holder gives null, which OptionCount turns into 0.
ObjectList* OptionsOf(Dropdown* self) {
  OrvexEngine_UI_Dropdown_OptionDataList_o* options = Checked(self)->m_Options;
  return options != nullptr ? orvex_engine::AsObjectList(options->m_Options) : nullptr;
}
int32_t OptionCount(Dropdown* self) {
  ObjectList* options = OptionsOf(self);
  return options != nullptr ? orvex_engine::Count(options) : 0;
}

// The low bound is tested first. With an empty range such as 0 to -1, a value of 0 gives -1 and a
// negative value gives 0, so a caller that means to index with the result has to rule out an empty
// list beforehand.
int32_t ClampIndex(int32_t value, int32_t low, int32_t high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// Builds a delegate by filling its fields by hand rather than running its constructor. The method
// record supplies both the direct entry and the invoker, and the target is the object the method
// will run on: the dropdown itself for Hide and SetAlpha, an ItemChoice for a toggle's listener.
template <class D>
D* BoundDelegate(TravikClass* delegateClass, const MethodInfo* method, TravikObject* target) {
  auto* d = reinterpret_cast<System_Delegate_o*>(travik_object_new(delegateClass));
  d->methodPointer = reinterpret_cast<void*>(method->methodPointer);
  d->invokeEntry = reinterpret_cast<void*>(method->invoker);
  d->target = target;
  d->method_ = const_cast<void*>(static_cast<const void*>(method));
  return reinterpret_cast<D*>(d);
}

// Adds a component and casts it to T without checking that T matches the class passed in, so the
// two must be kept in step at each call.
template <class T>
T* Added(OrvexEngine_GameObject_o* go, TravikClass* klass) {
  return reinterpret_cast<T*>(OrvexEngine_GameObject_AddComponent(go, TypeOf(klass), nullptr));
}

OrvexEngine_GameObject_o* GameObjectOfRect(OrvexEngine_RectTransform_o* rect) { return GameObjectOf(rect); }

void SetActive(OrvexEngine_GameObject_o* go, bool active) { OrvexEngine_GameObject_SetActive(Checked(go), active, nullptr); }

OrvexEngine_Rect_t RectOf(OrvexEngine_RectTransform_o* rect) { return OrvexEngine_RectTransform_get_rect(Checked(rect), nullptr); }

// Whether `inner` is `outer`'s transform or below it.
bool IsAtOrBelow(OrvexEngine_Transform_o* inner, OrvexEngine_Transform_o* outer) {
  // The walk starts at `inner` itself, so an object counts as being below itself. It ends with
  // false when it runs past the root, where the parent is no longer alive.
  for (OrvexEngine_Transform_o* t = inner; Alive(t); t = OrvexEngine_Transform_get_parent(t, nullptr))
    if (SameObject(t, outer)) return true;
  return false;
}

void LogTemplateError(TravikString* message, TravikObject* context) {
  OrvexEngine_Debug_LogError_Context(nullptr, reinterpret_cast<TravikObject*>(message), AsEngineObject(context), nullptr);
}

// Looks on the list's own object, where the clone carries the group that SetupTemplate put on the
// template. The list must be alive here; both callers test that first.
OrvexEngine_CanvasGroup_o* ListGroup(Dropdown* self, TravikClass* groupClass) {
  return reinterpret_cast<OrvexEngine_CanvasGroup_o*>(FirstComponent(self->m_Dropdown, groupClass));
}

// The coroutine runs on the dropdown, not on the list, because the list is what the routine
// destroys.
void StartRoutine(Dropdown* self, TravikObject* routine) {
  // Nothing keeps the handle, so its hold on the coroutine goes at once.
  if (OrvexEngine_Coroutine_o* handle = OrvexEngine_MonoBehaviour_StartCoroutine_Routine(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), routine, nullptr))
    OrvexEngine_Coroutine_ReleaseCoroutine(handle, nullptr);
}

}  // namespace

void OrvexEngine_UI_Dropdown_ctor(Dropdown* self, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_ctor_ResolveUsages();
  // The options holder, the event and the item list are all in place before the base constructor
  // runs, so nothing it calls can find them missing.
  auto* options = reinterpret_cast<OrvexEngine_UI_Dropdown_OptionDataList_o*>(travik_object_new(OrvexEngine_UI_Dropdown_ctor_use_optionsClass));
  OrvexEngine_UI_Dropdown_OptionDataList_ctor(options, nullptr);
  Checked(self)->m_Options = options;
  auto* event = reinterpret_cast<OrvexEngine_UI_Dropdown_DropdownEvent_o*>(travik_object_new(OrvexEngine_UI_Dropdown_ctor_use_eventClass));
  OrvexEngine_UI_Dropdown_DropdownEvent_ctor(event, nullptr);
  self->m_OnValueChanged = event;
  // One item list serves the dropdown for its whole life: Show clears and refills it, and the
  // removal empties it again.
  self->m_Items = reinterpret_cast<ItemList*>(orvex_engine::NewList(OrvexEngine_UI_Dropdown_ctor_use_itemsClass));
  OrvexEngine_UI_Selectable_ctor(AsSelectable(self), nullptr);
}

void OrvexEngine_UI_Dropdown_cctor(TravikObject*, const MethodInfo* method) {
  OrvexEngine_UI_Dropdown_cctor_ResolveUsages();
  // A single blank option shared by all dropdowns. RefreshShownValue falls back on it when there
  // are no options, so it must stay without text or image.
  auto* none = reinterpret_cast<Option*>(travik_object_new(OrvexEngine_UI_Dropdown_cctor_use_optionClass));
  OrvexEngine_UI_Dropdown_OptionData_ctor(none, nullptr);
  static_cast<Statics*>(method->klass->staticFields)->s_NoOptionData = none;
}

OrvexEngine_RectTransform_o* OrvexEngine_UI_Dropdown_get_template(Dropdown* self, const MethodInfo*) { return Checked(self)->m_Template; }
// Stores the new template and redraws the caption. The template is not inspected here; that waits
// for Show, which runs the checks while no template has passed them yet.
void OrvexEngine_UI_Dropdown_set_template(Dropdown* self, OrvexEngine_RectTransform_o* value, const MethodInfo*) {
  Checked(self)->m_Template = value;
  OrvexEngine_UI_Dropdown_RefreshShownValue(self, nullptr);
}
OrvexEngine_UI_Text_o* OrvexEngine_UI_Dropdown_get_captionText(Dropdown* self, const MethodInfo*) { return Checked(self)->m_CaptionText; }
// The refresh writes the current option into the newly assigned text at once, instead of leaving
// it with its old content until the value next changes.
void OrvexEngine_UI_Dropdown_set_captionText(Dropdown* self, OrvexEngine_UI_Text_o* value, const MethodInfo*) {
  Checked(self)->m_CaptionText = value;
  OrvexEngine_UI_Dropdown_RefreshShownValue(self, nullptr);
}
OrvexEngine_UI_Image_o* OrvexEngine_UI_Dropdown_get_captionImage(Dropdown* self, const MethodInfo*) { return Checked(self)->m_CaptionImage; }
void OrvexEngine_UI_Dropdown_set_captionImage(Dropdown* self, OrvexEngine_UI_Image_o* value, const MethodInfo*) {
  Checked(self)->m_CaptionImage = value;
  OrvexEngine_UI_Dropdown_RefreshShownValue(self, nullptr);
}
OrvexEngine_UI_Text_o* OrvexEngine_UI_Dropdown_get_itemText(Dropdown* self, const MethodInfo*) { return Checked(self)->m_ItemText; }
// The caption does not depend on this field. SetupTemplate copies it into the item component, and
// from there it reaches the cloned items.
void OrvexEngine_UI_Dropdown_set_itemText(Dropdown* self, OrvexEngine_UI_Text_o* value, const MethodInfo*) {
  Checked(self)->m_ItemText = value;
  OrvexEngine_UI_Dropdown_RefreshShownValue(self, nullptr);
}
OrvexEngine_UI_Image_o* OrvexEngine_UI_Dropdown_get_itemImage(Dropdown* self, const MethodInfo*) { return Checked(self)->m_ItemImage; }
void OrvexEngine_UI_Dropdown_set_itemImage(Dropdown* self, OrvexEngine_UI_Image_o* value, const MethodInfo*) {
  Checked(self)->m_ItemImage = value;
  OrvexEngine_UI_Dropdown_RefreshShownValue(self, nullptr);
}

// Hands out the live list. Code that edits it directly bypasses the refresh, so it has to call
// RefreshShownValue itself for the caption to follow.
OptionList* OrvexEngine_UI_Dropdown_get_options(Dropdown* self, const MethodInfo*) {
  return OrvexEngine_UI_Dropdown_OptionDataList_get_options(Checked(Checked(self)->m_Options), nullptr);
}
// Takes over the given list by reference. The stored value is left alone even if it no longer
// fits: with value 4 and a new list of two options, the caption shows option 1 while the value
// still reads 4.
void OrvexEngine_UI_Dropdown_set_options(Dropdown* self, OptionList* value, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_OptionDataList_set_options(Checked(Checked(self)->m_Options), value, nullptr);
  OrvexEngine_UI_Dropdown_RefreshShownValue(self, nullptr);
}

OrvexEngine_UI_Dropdown_DropdownEvent_o* OrvexEngine_UI_Dropdown_get_onValueChanged(Dropdown* self, const MethodInfo*) {
  return Checked(self)->m_OnValueChanged;
}
// Replaces the whole event, so listeners registered on the previous one are not carried over.
void OrvexEngine_UI_Dropdown_set_onValueChanged(Dropdown* self, OrvexEngine_UI_Dropdown_DropdownEvent_o* value, const MethodInfo*) {
  Checked(self)->m_OnValueChanged = value;
}

int32_t OrvexEngine_UI_Dropdown_get_value(Dropdown* self, const MethodInfo*) { return Checked(self)->m_Value; }

// Outside play mode every assignment is stored and raised, so that authoring tools see each one.
void OrvexEngine_UI_Dropdown_set_value(Dropdown* self, int32_t value, const MethodInfo*) {
  // The count is taken before anything is stored, and a dropdown without an options holder counts
  // as empty.
  const int32_t count = OptionCount(Checked(self));
  // In play mode an unchanged value or an empty list ends here, with no refresh and no event. The
  // comparison uses the value before clamping: with three options and value 2, assigning 7 passes
  // this test, is clamped back to 2 and still raises the event.
  if (OrvexEngine_Application_get_isPlaying(nullptr, nullptr) && (value == self->m_Value || count == 0)) return;
  self->m_Value = ClampIndex(value, 0, count - 1);
  // The value and the caption are both up to date before the event goes out, so a listener that
  // reads them sees the new choice. The event carries the clamped value, not the one that was
  // passed in.
  OrvexEngine_UI_Dropdown_RefreshShownValue(self, nullptr);
  OrvexEngine_Events_OrvexEvent_1_Invoke_System_Int32(
      reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Int32_o*>(Checked(self->m_OnValueChanged)), self->m_Value, nullptr);
}

void OrvexEngine_UI_Dropdown_Awake(Dropdown* self, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_Awake_ResolveUsages();
  // The runner has to exist before the list first fades, since AlphaFadeList takes it from the
  // field. It is initialised with this dropdown as the behaviour it works through.
  auto* runner = reinterpret_cast<OrvexEngine_UI_TweenRunner_1_OrvexEngine_UI_FloatTween_o*>(travik_object_new(OrvexEngine_UI_Dropdown_Awake_use_runnerClass));
  OrvexEngine_UI_TweenRunner_1_ctor_OrvexEngine_UI_FloatTween(runner, nullptr);
  Checked(self)->m_AlphaTweenRunner = runner;
  OrvexEngine_UI_TweenRunner_1_Init_OrvexEngine_UI_FloatTween(runner, reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), nullptr);
  // A caption image without a sprite is switched off so that no blank rectangle is drawn;
  // RefreshShownValue keeps the same rule later on.
  if (Alive(self->m_CaptionImage))
    OrvexEngine_Behaviour_set_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(self->m_CaptionImage),
                                      Alive(OrvexEngine_UI_Image_get_sprite(self->m_CaptionImage, nullptr)), nullptr);
  // The template is kept inactive except while it is being set up or cloned.
  if (Alive(self->m_Template)) SetActive(GameObjectOfRect(self->m_Template), false);
}

void OrvexEngine_UI_Dropdown_RefreshShownValue(Dropdown* self, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_RefreshShownValue_ResolveUsages();
  TravikClass* dropdownClass = OrvexEngine_UI_Dropdown_RefreshShownValue_use_dropdownClass;
  // The blank option is created by the static constructor, so that must have run before the static
  // field is read.
  travik::vm::Runtime::RunStaticConstructor(dropdownClass);
  // With no options the blank record stays chosen, which gives an empty caption and no image.
  Option* shown = static_cast<Statics*>(dropdownClass->staticFields)->s_NoOptionData;
  const int32_t count = OptionCount(Checked(self));
  // Clamping here affects just what is shown. With three options and a stored value of 5, option 2
  // appears and the stored value stays 5. The count test keeps the empty range away from the
  // index.
  if (count > 0) shown = reinterpret_cast<Option*>(orvex_engine::At(OptionsOf(self), ClampIndex(self->m_Value, 0, count - 1)));
  if (Alive(self->m_CaptionText)) {
    TravikString* text = shown != nullptr ? shown->m_Text : nullptr;
    // A null text is shown as an empty string, so the previous option's caption does not linger.
    // The call goes through the virtual setter, so a derived text class gets its own version.
    ORVEX_UI_VIRTUAL(void, self->m_CaptionText, "OrvexEngine.UI", "Text", "set_text", 1,
                     text != nullptr ? text : reinterpret_cast<TravikString*>(travik_string_new("")));
  }
  // The sprite is assigned even when it is null, and the image is then disabled, so a picture left
  // from an earlier option disappears.
  if (Alive(self->m_CaptionImage)) {
    OrvexEngine_Sprite_o* sprite = shown != nullptr ? shown->m_Image : nullptr;
    OrvexEngine_UI_Image_set_sprite(self->m_CaptionImage, sprite, nullptr);
    OrvexEngine_Behaviour_set_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(self->m_CaptionImage), Alive(sprite), nullptr);
  }
}

// Appends the same option records, not copies, so a later change to one of them is seen through
// both lists.
void OrvexEngine_UI_Dropdown_AddOptions(Dropdown* self, OptionList* options, const MethodInfo*) {
  ObjectList* own = OptionsOf(Checked(self));
  ObjectList* added = orvex_engine::AsObjectList(Checked(options));
  // A list added to itself adds its items once.
  const int32_t count = orvex_engine::Count(added);
  // The dropdown's own list is checked inside the loop, so an empty `options` adds nothing and
  // does not need it.
  for (int32_t i = 0; i < count; ++i) orvex_engine::Add(Checked(own), orvex_engine::At(added, i));
  OrvexEngine_UI_Dropdown_RefreshShownValue(self, nullptr);
}

void OrvexEngine_UI_Dropdown_AddOptions_Texts(Dropdown* self, System_Collections_Generic_List_1_System_String_o* options, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_AddOptions_Texts_ResolveUsages();
  ObjectList* own = OptionsOf(Checked(self));
  ObjectList* texts = orvex_engine::AsObjectList(Checked(options));
  // Here the count can be read afresh on each pass: the source holds strings and the target holds
  // option records, so the loop cannot lengthen its own source.
  for (int32_t i = 0; i < orvex_engine::Count(texts); ++i) {
    auto* option = reinterpret_cast<Option*>(travik_object_new(OrvexEngine_UI_Dropdown_AddOptions_Texts_use_optionClass));
    // Each string gets a record of its own, without an image. A null string is stored as it is and
    // shows as an empty caption.
    OrvexEngine_UI_Dropdown_OptionData_ctor_Text(option, reinterpret_cast<TravikString*>(orvex_engine::At(texts, i)), nullptr);
    orvex_engine::Add(Checked(own), reinterpret_cast<TravikObject*>(option));
  }
  // One refresh after the loop covers the whole batch.
  OrvexEngine_UI_Dropdown_RefreshShownValue(self, nullptr);
}

void OrvexEngine_UI_Dropdown_AddOptions_Images(Dropdown* self, System_Collections_Generic_List_1_OrvexEngine_Sprite_o* options, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_AddOptions_Images_ResolveUsages();
  ObjectList* own = OptionsOf(Checked(self));
  ObjectList* sprites = orvex_engine::AsObjectList(Checked(options));
  for (int32_t i = 0; i < orvex_engine::Count(sprites); ++i) {
    auto* option = reinterpret_cast<Option*>(travik_object_new(OrvexEngine_UI_Dropdown_AddOptions_Images_use_optionClass));
    // Each sprite becomes an option without text, so choosing it leaves the caption text empty and
    // shows the image.
    OrvexEngine_UI_Dropdown_OptionData_ctor_Image(option, reinterpret_cast<OrvexEngine_Sprite_o*>(orvex_engine::At(sprites, i)), nullptr);
    orvex_engine::Add(Checked(own), reinterpret_cast<TravikObject*>(option));
  }
  OrvexEngine_UI_Dropdown_RefreshShownValue(self, nullptr);
}

// Empties the list in place and keeps the stored value. The caption goes blank, and in play mode
// further assignments to the value are ignored until options exist again. Options added later are
// shown at the old value, clamped to the new count.
void OrvexEngine_UI_Dropdown_ClearOptions(Dropdown* self, const MethodInfo*) {
  if (ObjectList* own = OptionsOf(Checked(self))) orvex_engine::Clear(own);
  OrvexEngine_UI_Dropdown_RefreshShownValue(self, nullptr);
}

// The template is checked once, at the first opening; each failing check says what is wrong, naming the
// template (or the dropdown when there is none) as context.
void OrvexEngine_UI_Dropdown_SetupTemplate(Dropdown* self, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_SetupTemplate_ResolveUsages();
  // The flag stays false on the early return below. After a failure the next Show runs the checks
  // again and logs again; after a success Show skips this method.
  Checked(self)->m_ValidTemplate = false;
  if (!Alive(self->m_Template)) {
    LogTemplateError(OrvexEngine_UI_Dropdown_SetupTemplate_use_noTemplate, reinterpret_cast<TravikObject*>(self));
    return;
  }
  OrvexEngine_GameObject_o* templateObject = GameObjectOfRect(self->m_Template);
  // The search for the toggle passes false for inactive objects, so the template must be active or
  // nothing under it would be found.
  SetActive(templateObject, true);
  auto* itemToggle = reinterpret_cast<OrvexEngine_UI_Toggle_o*>(OrvexEngine_Component_GetComponentInChildren(
      reinterpret_cast<OrvexEngine_Component_o*>(self->m_Template), TypeOf(OrvexEngine_UI_Dropdown_SetupTemplate_use_toggleClass), false, nullptr));
  // The template is assumed good until one of the checks calls `fail`, which clears the flag and
  // logs. The checks form one else-if chain, so at most one message is logged per attempt.
  self->m_ValidTemplate = true;
  TravikObject* templateContext = reinterpret_cast<TravikObject*>(self->m_Template);
  auto fail = [&](TravikString* message) {
    self->m_ValidTemplate = false;
    LogTemplateError(message, templateContext);
  };
  OrvexEngine_Transform_o* templateTransform = reinterpret_cast<OrvexEngine_Transform_o*>(self->m_Template);
  // The toggle has to sit on a child of the template. Items are made by cloning the toggle's
  // object, and a toggle on the template itself would mean cloning the whole list for each option.
  // This check comes first because the later ones read the toggle's transform.
  if (!Alive(itemToggle) || SameObject(TransformOf(itemToggle), templateTransform)) {
    fail(OrvexEngine_UI_Dropdown_SetupTemplate_use_noItem);
  } else if (AsRect(OrvexEngine_Transform_get_parent(TransformOf(itemToggle), nullptr), OrvexEngine_UI_Dropdown_SetupTemplate_use_rectClass) == nullptr) {
    // Show takes the item's parent as the content area, measures its rectangle and resizes it,
    // which needs a rect transform.
    fail(OrvexEngine_UI_Dropdown_SetupTemplate_use_itemParentNotRect);
  } else if (Alive(self->m_ItemText) && !IsAtOrBelow(TransformOf(self->m_ItemText), TransformOf(itemToggle))) {
    // Cloning redirects references that point inside the copied hierarchy. A text outside the item
    // would not be copied, so all the items would write to the same one. Having no text at all is
    // accepted.
    fail(OrvexEngine_UI_Dropdown_SetupTemplate_use_textOutsideItem);
  } else if (Alive(self->m_ItemImage) && !IsAtOrBelow(TransformOf(self->m_ItemImage), TransformOf(itemToggle))) {
    // The same rule holds for the image, and here too a missing one is accepted.
    fail(OrvexEngine_UI_Dropdown_SetupTemplate_use_imageOutsideItem);
  }
  if (!self->m_ValidTemplate) {
    // The template was made active for the search above, so the failing path has to hide it again.
    SetActive(templateObject, false);
    return;
  }
  OrvexEngine_GameObject_o* itemObject = GameObjectOf(itemToggle);
  // The item component is put on the template's toggle object, so every clone of the template
  // carries one. Its four references are copied along and then point at the clone's own parts,
  // which lets Show and AddItem reach them without searching.
  auto* item = Added<Item>(itemObject, OrvexEngine_UI_Dropdown_SetupTemplate_use_itemClass);
  item->m_Text = self->m_ItemText;
  item->m_Image = self->m_ItemImage;
  item->m_Toggle = itemToggle;
  item->m_RectTransform = reinterpret_cast<OrvexEngine_RectTransform_o*>(TransformOf(itemToggle));
  auto* canvas = reinterpret_cast<OrvexEngine_Canvas_o*>(
      OrvexEngine_UI_Dropdown_GetOrAddComponent_System_Object(nullptr, templateObject, OrvexEngine_UI_Dropdown_SetupTemplate_use_canvasLookup));
  // Without the override the list would sort along with its parent canvas, and the sorting order
  // set next would have no effect.
  OrvexEngine_Canvas_set_overrideSorting(Checked(canvas), true, nullptr);
  OrvexEngine_Canvas_set_sortingOrder(canvas, kListSortingOrder, nullptr);
  // A nested canvas needs a raycaster of its own, otherwise the items could not be clicked.
  OrvexEngine_UI_Dropdown_GetOrAddComponent_System_Object(nullptr, templateObject, OrvexEngine_UI_Dropdown_SetupTemplate_use_raycasterLookup);
  // The group carries the alpha for the whole list. ListGroup looks it up on the clone for each
  // fade step.
  OrvexEngine_UI_Dropdown_GetOrAddComponent_System_Object(nullptr, templateObject, OrvexEngine_UI_Dropdown_SetupTemplate_use_groupLookup);
  SetActive(templateObject, false);
  self->m_ValidTemplate = true;
}

// The engine's generic bodies read only the type argument of the record they are handed, so this
// method's own record gives them the same T.
TravikObject* OrvexEngine_UI_Dropdown_GetOrAddComponent_System_Object(TravikObject*, OrvexEngine_GameObject_o* go, const MethodInfo* method) {
  // A component already on the object is kept and returned, so whatever else was configured on it
  // stays. The engine's own conversion is used for the test instead of a null comparison, because
  // a destroyed object can still have a non-null reference.
  TravikObject* found = OrvexEngine_GameObject_GetComponent_OfT_System_Object(go, method);
  if (OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(found), nullptr)) return found;
  return OrvexEngine_GameObject_AddComponent_OfT_System_Object(go, method);
}

// Click and submit take the same path and ignore the event data. While a list is up, Show returns
// at once, so a second click does not open another.
void OrvexEngine_UI_Dropdown_OnPointerClick(Dropdown* self, PointerData*, const MethodInfo*) { OrvexEngine_UI_Dropdown_Show(self, nullptr); }
void OrvexEngine_UI_Dropdown_OnSubmit(Dropdown* self, BaseData*, const MethodInfo*) { OrvexEngine_UI_Dropdown_Show(self, nullptr); }
void OrvexEngine_UI_Dropdown_OnCancel(Dropdown* self, BaseData*, const MethodInfo*) { OrvexEngine_UI_Dropdown_Hide(self, nullptr); }

void OrvexEngine_UI_Dropdown_Show(Dropdown* self, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_Show_ResolveUsages();
  // A list still fading out counts as open: its object goes only when the removal has run.
  if (!ControlIsActive(Checked(self)) || !ControlIsInteractable(self) || Alive(self->m_Dropdown)) return;
  // Setup is left until the first opening and is skipped once a template has passed.
  if (!self->m_ValidTemplate) {
    OrvexEngine_UI_Dropdown_SetupTemplate(self, nullptr);
    if (!self->m_ValidTemplate) return;
  }
  OrvexEngine_Canvas_o* rootCanvas = nullptr;
  {
    PooledComponents canvases;
    ComponentsInParent(GameObjectOf(self), OrvexEngine_UI_Dropdown_Show_use_canvasClass, canvases.list());
    // With no canvas above the dropdown there is nowhere to draw the list. The method leaves
    // before the template is activated or anything is cloned, so there is nothing to undo.
    if (canvases.size() == 0) return;
    // The first canvas found going up from the dropdown is used, both as the area the list must
    // fit in and as the blocker's parent.
    rootCanvas = reinterpret_cast<OrvexEngine_Canvas_o*>(canvases[0]);
  }
  OrvexEngine_GameObject_o* templateObject = GameObjectOfRect(self->m_Template);
  // The template is cloned while active, so the search for the item component in the clone, which
  // skips inactive objects, can find it. It is hidden again near the end.
  SetActive(templateObject, true);
  auto* list = ORVEX_UI_VIRTUAL(OrvexEngine_GameObject_o*, self, "OrvexEngine.UI", "Dropdown", "CreateDropdownList", 1, templateObject);
  // Stored at once because this field is what marks the list as open, and because the fade and
  // CreateBlocker both read the list from it.
  self->m_Dropdown = list;
  OrvexEngine_Object_set_name(AsEngineObject(list), OrvexEngine_UI_Dropdown_Show_use_listName, nullptr);
  SetActive(list, true);
  auto* listRect = reinterpret_cast<OrvexEngine_RectTransform_o*>(OrvexEngine_GameObject_get_transform(list, nullptr));
  // The clone joins the template's parent and keeps its local placement (the false argument), so
  // it appears where the template stands.
  OrvexEngine_Transform_SetParent(reinterpret_cast<OrvexEngine_Transform_o*>(listRect),
                                  OrvexEngine_Transform_get_parent(reinterpret_cast<OrvexEngine_Transform_o*>(self->m_Template), nullptr), false, nullptr);

  // This is the item inside the cloned list, not the one in the original template. It serves as
  // the model for the real items and is hidden once they are built, but it remains the first child
  // of the content.
  auto* itemTemplate = reinterpret_cast<Item*>(OrvexEngine_Component_GetComponentInChildren(
      reinterpret_cast<OrvexEngine_Component_o*>(listRect), TypeOf(OrvexEngine_UI_Dropdown_Show_use_itemClass), false, nullptr));
  Checked(itemTemplate);
  auto* content = reinterpret_cast<OrvexEngine_RectTransform_o*>(
      OrvexEngine_Transform_get_parent(reinterpret_cast<OrvexEngine_Transform_o*>(itemTemplate->m_RectTransform), nullptr));
  SetActive(GameObjectOf(itemTemplate), true);
  const OrvexEngine_Rect_t contentRect = RectOf(content);
  const OrvexEngine_Rect_t itemRect = RectOf(itemTemplate->m_RectTransform);
  const Vector3 itemLocal = OrvexEngine_Transform_get_localPosition(reinterpret_cast<OrvexEngine_Transform_o*>(itemTemplate->m_RectTransform), nullptr);
  // Offsets from the content's edges to the item's edges, taken in the content's space by adding
  // the item's local position. For a content from y -28 to 0 and an item 20 high, from -10 to 10,
  // at local y -14, offsetMin.y is -10 + 28 - 14 = 4 and offsetMax.y is 10 - 0 - 14 = -4: a margin
  // of 4 at the bottom and 4 at the top.
  const Vector2 offsetMin{itemRect.m_XMin - contentRect.m_XMin + itemLocal.x, itemRect.m_YMin - contentRect.m_YMin + itemLocal.y};
  const Vector2 offsetMax{itemRect.m_XMin + itemRect.m_Width - (contentRect.m_XMin + contentRect.m_Width) + itemLocal.x,
                          itemRect.m_YMin + itemRect.m_Height - (contentRect.m_YMin + contentRect.m_Height) + itemLocal.y};
  const float itemHeight = itemRect.m_Height;

  ObjectList* items = orvex_engine::AsObjectList(Checked(self->m_Items));
  // Leftover entries would be counted in the content height and in the item positions below.
  orvex_engine::Clear(items);
  Item* previous = nullptr;
  const int32_t count = OptionCount(self);
  for (int32_t i = 0; i < count; ++i) {
    auto* option = reinterpret_cast<Option*>(orvex_engine::At(OptionsOf(self), i));
    Item* item = OrvexEngine_UI_Dropdown_AddItem(self, option, self->m_Value == i, itemTemplate, self->m_Items, nullptr);
    // AddItem appends to the item list itself, so nothing is added to it here. An item that is not
    // alive gets no listener and no navigation link.
    if (!Alive(item)) continue;
    OrvexEngine_UI_Toggle_o* toggle = item->m_Toggle;
    // The toggle is set before the listener is attached. The other way round, marking the current
    // option would count as a choice and close the list while it is still being built.
    OrvexEngine_UI_Toggle_set_isOn(Checked(toggle), self->m_Value == i, nullptr);
    // Each item gets its own record pairing the dropdown with its toggle, because the event passes
    // just a bool and does not say which toggle changed.
    auto* choice = reinterpret_cast<Choice*>(travik_object_new(OrvexEngine_UI_Dropdown_Show_use_listenerClass));
    OrvexEngine_UI_Dropdown_ItemChoice_ctor(choice, nullptr);
    choice->m_Dropdown = self;
    choice->m_Toggle = toggle;
    OrvexEngine_Events_OrvexEvent_1_AddListener_System_Boolean(
        reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Boolean_o*>(Checked(toggle->onValueChanged)),
        BoundDelegate<OrvexEngine_Events_OrvexAction_1_System_Boolean_o>(OrvexEngine_UI_Dropdown_Show_use_actionClass, OrvexEngine_UI_Dropdown_Show_use_chosen,
                                                                         reinterpret_cast<TravikObject*>(choice)),
        nullptr);
    // The current option receives the selection, so keyboard or gamepad navigation starts from it.
    if (toggle->m_IsOn) ORVEX_UI_VIRTUAL(void, toggle, "OrvexEngine.UI", "Selectable", "Select", 0);
    // Links each item with the one before it, both ways: down or right leads on, up or left leads
    // back. With three items this gives 0-1 and 1-2, and no link from 2 round to 0. A lone item
    // keeps the navigation it was cloned with.
    if (previous != nullptr) {
      OrvexEngine_UI_Toggle_o* before = previous->m_Toggle;
      OrvexEngine_UI_Navigation_t back = OrvexEngine_UI_Selectable_get_navigation(AsSelectable(before), nullptr);
      OrvexEngine_UI_Navigation_t next = OrvexEngine_UI_Selectable_get_navigation(AsSelectable(toggle), nullptr);
      // The navigation is a value, so both structures are changed as copies and written back.
      // Explicit mode makes the links below count instead of neighbours found by position.
      back.m_Mode = kNavExplicit;
      next.m_Mode = kNavExplicit;
      back.m_SelectOnDown = AsSelectable(toggle);
      back.m_SelectOnRight = AsSelectable(toggle);
      next.m_SelectOnUp = AsSelectable(before);
      next.m_SelectOnLeft = AsSelectable(before);
      OrvexEngine_UI_Selectable_set_navigation(AsSelectable(before), back, nullptr);
      OrvexEngine_UI_Selectable_set_navigation(AsSelectable(toggle), next, nullptr);
    }
    previous = item;
  }

  Vector2 contentSize = OrvexEngine_RectTransform_get_sizeDelta(content, nullptr);
  // The items' total height plus the template's margins. With the numbers above and three items:
  // 20 * 3 + 4 - (-4) = 68. Writing this as a size delta gives exactly that height where the
  // content's top and bottom anchors coincide.
  contentSize.y = itemHeight * static_cast<float>(orvex_engine::Count(items)) + offsetMin.y - offsetMax.y;
  OrvexEngine_RectTransform_set_sizeDelta(content, contentSize, nullptr);
  const float extraSpace = RectOf(listRect).m_Height - RectOf(content).m_Height;
  // A list taller than its content is shrunk to fit: a list of 150 over a content of 68 loses 82.
  // A list shorter than its content keeps its size.
  if (extraSpace > 0.0f) {
    Vector2 listSize = OrvexEngine_RectTransform_get_sizeDelta(listRect, nullptr);
    listSize.y -= extraSpace;
    OrvexEngine_RectTransform_set_sizeDelta(listRect, listSize, nullptr);
  }

  // A list reaching past the canvas on an axis opens the other way on that axis.
  TravikArray* corners = travik_array_new(OrvexEngine_UI_Dropdown_Show_use_cornersClass, 4);
  // The corners are taken after the resizing, so a list that fits once shrunk is not flipped.
  OrvexEngine_RectTransform_GetWorldCorners(listRect, corners, nullptr);
  auto* rootRect = reinterpret_cast<OrvexEngine_RectTransform_o*>(TransformOf(rootCanvas));
  const OrvexEngine_Rect_t rootArea = RectOf(rootRect);
  // Axis 0 is x and axis 1 is y, each judged on its own. The world corners are brought into the
  // canvas's local space, where its rectangle is expressed.
  for (int32_t axis = 0; axis < 2; ++axis) {
    const float low = axis == 0 ? rootArea.m_XMin : rootArea.m_YMin;
    const float high = low + (axis == 0 ? rootArea.m_Width : rootArea.m_Height);
    for (int32_t c = 0; c < 4; ++c) {
      const Vector3 local = OrvexEngine_Transform_InverseTransformPoint(reinterpret_cast<OrvexEngine_Transform_o*>(rootRect), Vectors(corners)[c], nullptr);
      const float at = axis == 0 ? local.x : local.y;
      // A corner exactly on the edge still counts as inside. With a canvas from -300 to 300 in y,
      // a corner at -340 flips the list vertically.
      if (at < low || at > high) {
        OrvexEngine_RectTransformUtility_FlipLayoutOnAxis(nullptr, listRect, axis, false, false, nullptr);
        // One corner outside is enough. Going on could flip the same axis a second time and undo
        // the first flip.
        break;
      }
    }
  }

  const int32_t shown = orvex_engine::Count(items);
  for (int32_t k = 0; k < shown; ++k) {
    OrvexEngine_RectTransform_o* rect = Checked(reinterpret_cast<Item*>(orvex_engine::At(items, k)))->m_RectTransform;
    Vector2 anchorMin = OrvexEngine_RectTransform_get_anchorMin(rect, nullptr);
    Vector2 anchorMax = OrvexEngine_RectTransform_get_anchorMax(rect, nullptr);
    // Both vertical anchors go to the content's bottom edge, so the positions below are heights
    // above it. The horizontal anchors keep their values, so the item's width still follows the
    // template.
    anchorMin.y = 0.0f;
    anchorMax.y = 0.0f;
    OrvexEngine_RectTransform_set_anchorMin(rect, anchorMin, nullptr);
    OrvexEngine_RectTransform_set_anchorMax(rect, anchorMax, nullptr);
    Vector2 position = OrvexEngine_RectTransform_get_anchoredPosition(rect, nullptr);
    const float pivotY = OrvexEngine_RectTransform_get_pivot(rect, nullptr).y;
    // Items are counted up from the bottom, so the first option gets the highest place. With three
    // items of height 20, a bottom margin of 4 and a pivot of 0.5, item 0 lands at 4 + 40 + 10 =
    // 54 and item 2 at 4 + 0 + 10 = 14. Item 0 then ends at 64, leaving the top margin of 4 below
    // 68.
    position.y = offsetMin.y + itemHeight * static_cast<float>(shown - 1 - k) + itemHeight * pivotY;
    OrvexEngine_RectTransform_set_anchoredPosition(rect, position, nullptr);
    Vector2 size = OrvexEngine_RectTransform_get_sizeDelta(rect, nullptr);
    size.y = itemHeight;
    OrvexEngine_RectTransform_set_sizeDelta(rect, size, nullptr);
  }

  OrvexEngine_UI_Dropdown_AlphaFadeList(self, kFadeSeconds, 0.0f, 1.0f, nullptr);
  SetActive(templateObject, false);
  // The item model is hidden, not destroyed: OnSelectItem relies on it still being child 0 of the
  // content.
  SetActive(GameObjectOf(itemTemplate), false);
  // The blocker comes last because it copies its sorting from the list's canvas, found through
  // m_Dropdown. The virtual call lets a derived dropdown supply another one.
  self->m_Blocker = ORVEX_UI_VIRTUAL(OrvexEngine_GameObject_o*, self, "OrvexEngine.UI", "Dropdown", "CreateBlocker", 1, rootCanvas);
}

// A full-screen, invisible button one below the list's canvas: a click anywhere else closes the list.
OrvexEngine_GameObject_o* OrvexEngine_UI_Dropdown_CreateBlocker(Dropdown* self, OrvexEngine_Canvas_o* rootCanvas, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_CreateBlocker_ResolveUsages();
  auto* blocker = reinterpret_cast<OrvexEngine_GameObject_o*>(travik_object_new(OrvexEngine_UI_Dropdown_CreateBlocker_use_gameObjectClass));
  OrvexEngine_GameObject_ctor(blocker, OrvexEngine_UI_Dropdown_CreateBlocker_use_blockerName, nullptr);
  auto* rect = Added<OrvexEngine_RectTransform_o>(blocker, OrvexEngine_UI_Dropdown_CreateBlocker_use_rectClass);
  // The blocker hangs from the canvas and not from the dropdown, so that it can cover the whole
  // canvas area.
  OrvexEngine_Transform_SetParent(reinterpret_cast<OrvexEngine_Transform_o*>(Checked(rect)), TransformOf(rootCanvas), false, nullptr);
  // Anchors at opposite corners with a zero size delta stretch it over its parent, whatever the
  // size.
  OrvexEngine_RectTransform_set_anchorMin(rect, Vector2{0.0f, 0.0f}, nullptr);
  OrvexEngine_RectTransform_set_anchorMax(rect, Vector2{1.0f, 1.0f}, nullptr);
  OrvexEngine_RectTransform_set_sizeDelta(rect, Vector2{0.0f, 0.0f}, nullptr);
  // The blocker has a canvas of its own so that it can sort apart from the rest of the scene.
  auto* canvas = Added<OrvexEngine_Canvas_o>(blocker, OrvexEngine_UI_Dropdown_CreateBlocker_use_canvasClass);
  OrvexEngine_Canvas_set_overrideSorting(Checked(canvas), true, nullptr);
  auto* listCanvas = reinterpret_cast<OrvexEngine_Canvas_o*>(FirstComponent(Checked(self)->m_Dropdown, OrvexEngine_UI_Dropdown_CreateBlocker_use_canvasClass));
  OrvexEngine_Canvas_set_sortingLayerID(canvas, OrvexEngine_Canvas_get_sortingLayerID(Checked(listCanvas), nullptr), nullptr);
  // Same layer as the list and one step lower: with the list at 30000 the blocker gets 29999.
  // Clicks on the list reach its items, and clicks beside it reach the blocker.
  OrvexEngine_Canvas_set_sortingOrder(canvas, OrvexEngine_Canvas_get_sortingOrder(listCanvas, nullptr) - 1, nullptr);
  Added<TravikObject>(blocker, OrvexEngine_UI_Dropdown_CreateBlocker_use_raycasterClass);
  // The button needs a graphic to receive clicks. Zero alpha hides it, yet it still takes hits.
  auto* image = Added<OrvexEngine_UI_Graphic_o>(blocker, OrvexEngine_UI_Dropdown_CreateBlocker_use_imageClass);
  ORVEX_UI_VIRTUAL(void, Checked(image), "OrvexEngine.UI", "Graphic", "set_color", 1, OrvexEngine_Color_t{0.0f, 0.0f, 0.0f, 0.0f});
  auto* button = Added<OrvexEngine_UI_Button_o>(blocker, OrvexEngine_UI_Dropdown_CreateBlocker_use_buttonClass);
  // A click runs Hide on this dropdown directly, without going through OnSelectItem, so the value
  // stays as it was.
  OrvexEngine_Events_OrvexEvent_AddListener(
      reinterpret_cast<OrvexEngine_Events_OrvexEvent_o*>(Checked(Checked(button)->m_OnClick)),
      BoundDelegate<OrvexEngine_Events_OrvexAction_o>(OrvexEngine_UI_Dropdown_CreateBlocker_use_actionClass, OrvexEngine_UI_Dropdown_CreateBlocker_use_hide,
                                                      reinterpret_cast<TravikObject*>(self)),
      nullptr);
  return blocker;
}

// The create and destroy methods for the blocker, the list and the items are called through
// virtual dispatch, so a derived dropdown can replace them, for instance to reuse objects. One
// that replaces a create method should look at its matching destroy method too.
void OrvexEngine_UI_Dropdown_DestroyBlocker(Dropdown*, OrvexEngine_GameObject_o* blocker, const MethodInfo*) {
  OrvexEngine_Object_Destroy_NoDelay(nullptr, AsEngineObject(blocker), nullptr);
}
OrvexEngine_GameObject_o* OrvexEngine_UI_Dropdown_CreateDropdownList(Dropdown*, OrvexEngine_GameObject_o* template_, const MethodInfo*) {
  return reinterpret_cast<OrvexEngine_GameObject_o*>(OrvexEngine_Object_Instantiate_Clone(nullptr, AsEngineObject(template_), nullptr));
}
void OrvexEngine_UI_Dropdown_DestroyDropdownList(Dropdown*, OrvexEngine_GameObject_o* dropdownList, const MethodInfo*) {
  OrvexEngine_Object_Destroy_NoDelay(nullptr, AsEngineObject(dropdownList), nullptr);
}
// Cloning a component copies its whole game object with all children; what comes back is the item
// component on the copy.
Item* OrvexEngine_UI_Dropdown_CreateItem(Dropdown*, Item* itemTemplate, const MethodInfo*) {
  return reinterpret_cast<Item*>(OrvexEngine_Object_Instantiate_Clone(nullptr, AsEngineObject(itemTemplate), nullptr));
}
// Nothing to do: the items are children of the list's content and go when the list is destroyed.
// It is kept as a hook for a derived dropdown whose CreateItem needs a matching clean-up.
void OrvexEngine_UI_Dropdown_DestroyItem(Dropdown*, Item*, const MethodInfo*) {}

// Makes one item, places it beside the model, fills it from the option and appends it to `items`.
// The unnamed bool, the option's selected state, is not used here; Show sets the toggle itself.
Item* OrvexEngine_UI_Dropdown_AddItem(Dropdown* self, Option* data, bool, Item* itemTemplate, ItemList* items, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_AddItem_ResolveUsages();
  auto* item = ORVEX_UI_VIRTUAL(Item*, Checked(self), "OrvexEngine.UI", "Dropdown", "CreateItem", 1, itemTemplate);
  // The new item joins the model's parent after the children already there. The order of creation
  // therefore becomes the sibling order from which OnSelectItem works out the index.
  OrvexEngine_Transform_SetParent(reinterpret_cast<OrvexEngine_Transform_o*>(Checked(Checked(item)->m_RectTransform)),
                                  OrvexEngine_Transform_get_parent(reinterpret_cast<OrvexEngine_Transform_o*>(Checked(itemTemplate)->m_RectTransform), nullptr),
                                  false, nullptr);
  OrvexEngine_GameObject_o* itemObject = GameObjectOf(item);
  SetActive(itemObject, true);
  ObjectList* list = orvex_engine::AsObjectList(Checked(items));
  TravikString* text = Checked(data)->m_Text;
  TravikString* name = OrvexEngine_UI_Dropdown_AddItem_use_itemPrefix;
  // The list's size before the item is added is the item's index, so the first one is numbered 0.
  // The conversion takes the address of the integer, hence the pointer to the field.
  TravikString* index = System_Int32_ToString(reinterpret_cast<int32_t*>(&list->_size), nullptr);
  name = System_String_Concat(nullptr, name, index, nullptr);
  // The separator and the text are joined on only when there is text, so an option with just an
  // image is named by prefix and number.
  if (text != nullptr && travik_string_length(text) > 0)
    name = System_String_Concat(nullptr, name, System_String_Concat(nullptr, OrvexEngine_UI_Dropdown_AddItem_use_separator, text, nullptr), nullptr);
  OrvexEngine_Object_set_name(AsEngineObject(itemObject), name, nullptr);
  // The clone may have inherited a switched-on toggle from the model. It starts off, and Show then
  // turns on the one that matches the value.
  if (Alive(item->m_Toggle)) OrvexEngine_UI_Toggle_set_isOn(item->m_Toggle, false, nullptr);
  if (Alive(item->m_Text)) ORVEX_UI_VIRTUAL(void, item->m_Text, "OrvexEngine.UI", "Text", "set_text", 1, text);
  if (Alive(item->m_Image)) {
    OrvexEngine_UI_Image_set_sprite(item->m_Image, data->m_Image, nullptr);
    // As with the caption, an option without a sprite has its image switched off.
    OrvexEngine_Behaviour_set_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(item->m_Image), Alive(data->m_Image), nullptr);
  }
  orvex_engine::Add(list, reinterpret_cast<TravikObject*>(item));
  return item;
}

void OrvexEngine_UI_Dropdown_AlphaFadeList_ToAlpha(Dropdown* self, float duration, float alpha, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_AlphaFadeList_ToAlpha_ResolveUsages();
  if (!Alive(Checked(self)->m_Dropdown)) return;
  OrvexEngine_CanvasGroup_o* group = ListGroup(self, OrvexEngine_UI_Dropdown_AlphaFadeList_ToAlpha_use_groupClass);
  // Starting from the present alpha avoids a jump when the list is closed during its fade-in: at
  // 0.4 it goes from 0.4 to 0, still over the full duration.
  OrvexEngine_UI_Dropdown_AlphaFadeList(self, duration, OrvexEngine_CanvasGroup_get_alpha(Checked(group), nullptr), alpha, nullptr);
}

void OrvexEngine_UI_Dropdown_AlphaFadeList(Dropdown* self, float duration, float start, float end, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_AlphaFadeList_ResolveUsages();
  // Equal ends mean nothing to animate, so no tween is started and the callback does not run.
  if (end == start) return;
  OrvexEngine_UI_FloatTween_t tween{};
  tween.m_StartValue = start;
  tween.m_TargetValue = end;
  tween.m_Duration = duration;
  // The fade ignores the game's time scale, in step with the removal, which waits on real time. In
  // a paused game the list still fades and then goes.
  tween.m_IgnoreTimeScale = true;
  OrvexEngine_UI_FloatTween_AddOnChangedCallback(
      &tween,
      BoundDelegate<OrvexEngine_Events_OrvexAction_1_System_Single_o>(OrvexEngine_UI_Dropdown_AlphaFadeList_use_actionClass,
                                                                      OrvexEngine_UI_Dropdown_AlphaFadeList_use_setAlpha, reinterpret_cast<TravikObject*>(self)),
      nullptr);
  OrvexEngine_UI_TweenRunner_1_StartTween_OrvexEngine_UI_FloatTween(Checked(Checked(self)->m_AlphaTweenRunner), tween, nullptr);
}

void OrvexEngine_UI_Dropdown_SetAlpha(Dropdown* self, float alpha, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_SetAlpha_ResolveUsages();
  // The list can be gone by the time a tween step arrives, in which case the step does nothing.
  if (!Alive(Checked(self)->m_Dropdown)) return;
  OrvexEngine_CanvasGroup_set_alpha(Checked(ListGroup(self, OrvexEngine_UI_Dropdown_SetAlpha_use_groupClass)), alpha, nullptr);
}

void OrvexEngine_UI_Dropdown_Hide(Dropdown* self, const MethodInfo*) {
  if (Alive(Checked(self)->m_Dropdown)) {
    OrvexEngine_UI_Dropdown_AlphaFadeList_ToAlpha(self, kFadeSeconds, 0.0f, nullptr);
    // The list stays in m_Dropdown until the routine has run, which is why Show refuses to open
    // another in the meantime. A coroutine needs an active behaviour, hence the test before
    // starting one.
    if (ControlIsActive(self)) StartRoutine(self, OrvexEngine_UI_Dropdown_DelayedDestroyDropdownList(self, kFadeSeconds, nullptr));
  }
  // The blocker goes at once and does not wait for the fade, so the rest of the screen takes
  // clicks again straight away.
  if (Alive(self->m_Blocker)) ORVEX_UI_VIRTUAL(void, self, "OrvexEngine.UI", "Dropdown", "DestroyBlocker", 1, self->m_Blocker);
  self->m_Blocker = nullptr;
  // The selection moves back to the dropdown, since the item that held it is about to be
  // destroyed. This happens even if no list was open.
  ORVEX_UI_VIRTUAL(void, self, "OrvexEngine.UI", "Selectable", "Select", 0);
}

TravikObject* OrvexEngine_UI_Dropdown_DelayedDestroyDropdownList(Dropdown* self, float delay, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_DelayedDestroyDropdownList_ResolveUsages();
  auto* removal = reinterpret_cast<Removal*>(travik_object_new(OrvexEngine_UI_Dropdown_DelayedDestroyDropdownList_use_iteratorClass));
  // This just creates the iterator. Its waiting time starts at the first step, when the coroutine
  // runs it, and not here.
  OrvexEngine_UI_Dropdown_DelayedDestroyIterator_ctor(removal, self, delay, nullptr);
  return reinterpret_cast<TravikObject*>(removal);
}

// The index among the parent's children counts the inactive item template first.
void OrvexEngine_UI_Dropdown_OnSelectItem(Dropdown* self, OrvexEngine_UI_Toggle_o* toggle, const MethodInfo*) {
  // Clicking the option that is already chosen switches its toggle off. It is switched on again,
  // so the click confirms the choice instead of clearing it.
  if (!OrvexEngine_UI_Toggle_get_isOn(Checked(toggle), nullptr)) OrvexEngine_UI_Toggle_set_isOn(toggle, true, nullptr);
  OrvexEngine_Transform_o* own = TransformOf(toggle);
  OrvexEngine_Transform_o* parent = OrvexEngine_Transform_get_parent(own, nullptr);
  int32_t selectedIndex = -1;
  if (Alive(parent)) {
    const int32_t children = OrvexEngine_Transform_get_childCount(parent, nullptr);
    for (int32_t i = 0; i < children; ++i) {
      if (SameObject(OrvexEngine_Transform_GetChild(parent, i, nullptr), own)) {
        // With the children model, A, B, the toggle of B is child 2 and gives option 1. Anything
        // placed ahead of the items under the same parent would shift the result.
        selectedIndex = i - 1;
        break;
      }
    }
  }
  // Reached with -1 when the toggle has no parent, was not found among the children, or is the
  // model itself. The value is left alone and the list stays open.
  if (selectedIndex < 0) return;
  OrvexEngine_UI_Dropdown_set_value(self, selectedIndex, nullptr);
  // Hide runs whether or not the value changed, so picking the current option again closes the
  // list without raising the event.
  OrvexEngine_UI_Dropdown_Hide(self, nullptr);
}

// The item component.

void OrvexEngine_UI_Dropdown_DropdownItem_ctor(Item* self, const MethodInfo*) {
  OrvexEngine_MonoBehaviour_ctor(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(Checked(self)), nullptr);
}
OrvexEngine_UI_Text_o* OrvexEngine_UI_Dropdown_DropdownItem_get_text(Item* self, const MethodInfo*) { return Checked(self)->m_Text; }
void OrvexEngine_UI_Dropdown_DropdownItem_set_text(Item* self, OrvexEngine_UI_Text_o* value, const MethodInfo*) { Checked(self)->m_Text = value; }
OrvexEngine_UI_Image_o* OrvexEngine_UI_Dropdown_DropdownItem_get_image(Item* self, const MethodInfo*) { return Checked(self)->m_Image; }
void OrvexEngine_UI_Dropdown_DropdownItem_set_image(Item* self, OrvexEngine_UI_Image_o* value, const MethodInfo*) { Checked(self)->m_Image = value; }
OrvexEngine_RectTransform_o* OrvexEngine_UI_Dropdown_DropdownItem_get_rectTransform(Item* self, const MethodInfo*) { return Checked(self)->m_RectTransform; }
void OrvexEngine_UI_Dropdown_DropdownItem_set_rectTransform(Item* self, OrvexEngine_RectTransform_o* value, const MethodInfo*) {
  Checked(self)->m_RectTransform = value;
}
OrvexEngine_UI_Toggle_o* OrvexEngine_UI_Dropdown_DropdownItem_get_toggle(Item* self, const MethodInfo*) { return Checked(self)->m_Toggle; }
void OrvexEngine_UI_Dropdown_DropdownItem_set_toggle(Item* self, OrvexEngine_UI_Toggle_o* value, const MethodInfo*) { Checked(self)->m_Toggle = value; }

void OrvexEngine_UI_Dropdown_DropdownItem_OnPointerEnter(Item* self, PointerData*, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_o* system = OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr);
  if (!Alive(system)) return;
  // Hovering moves the selection to the item, so the pointer and the keyboard share a single
  // highlighted entry.
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(system, GameObjectOf(self), nullptr);
}

void OrvexEngine_UI_Dropdown_DropdownItem_OnCancel(Item* self, BaseData*, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_DropdownItem_OnCancel_ResolveUsages();
  // Cancel arrives at the selected item, not at the dropdown, so the item looks upwards for its
  // owner. The list shares the template's parent, so this works when the template lies below the
  // dropdown; otherwise nothing is closed.
  auto* dropdown = reinterpret_cast<Dropdown*>(OrvexEngine_GameObject_GetComponentInParent(
      GameObjectOf(self), TypeOf(OrvexEngine_UI_Dropdown_DropdownItem_OnCancel_use_dropdownClass), nullptr));
  if (Alive(dropdown)) OrvexEngine_UI_Dropdown_Hide(dropdown, nullptr);
}

// The option records.

void OrvexEngine_UI_Dropdown_OptionData_ctor(Option* self, const MethodInfo*) { System_Object_ctor(reinterpret_cast<TravikObject*>(Checked(self)), nullptr); }
// The text and image constructors run the plain one first and then set just their own field.
void OrvexEngine_UI_Dropdown_OptionData_ctor_Text(Option* self, TravikString* text, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_OptionData_ctor(self, nullptr);
  self->m_Text = text;
}
void OrvexEngine_UI_Dropdown_OptionData_ctor_Image(Option* self, OrvexEngine_Sprite_o* image, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_OptionData_ctor(self, nullptr);
  self->m_Image = image;
}
void OrvexEngine_UI_Dropdown_OptionData_ctor_Both(Option* self, TravikString* text, OrvexEngine_Sprite_o* image, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_OptionData_ctor(self, nullptr);
  self->m_Text = text;
  self->m_Image = image;
}
TravikString* OrvexEngine_UI_Dropdown_OptionData_get_text(Option* self, const MethodInfo*) { return Checked(self)->m_Text; }
void OrvexEngine_UI_Dropdown_OptionData_set_text(Option* self, TravikString* value, const MethodInfo*) { Checked(self)->m_Text = value; }
OrvexEngine_Sprite_o* OrvexEngine_UI_Dropdown_OptionData_get_image(Option* self, const MethodInfo*) { return Checked(self)->m_Image; }
void OrvexEngine_UI_Dropdown_OptionData_set_image(Option* self, OrvexEngine_Sprite_o* value, const MethodInfo*) { Checked(self)->m_Image = value; }

void OrvexEngine_UI_Dropdown_OptionDataList_ctor(OrvexEngine_UI_Dropdown_OptionDataList_o* self, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_OptionDataList_ctor_ResolveUsages();
  System_Object_ctor(reinterpret_cast<TravikObject*>(Checked(self)), nullptr);
  // The holder starts with an empty list rather than none, so options can be added to a new
  // dropdown straight away.
  self->m_Options = reinterpret_cast<OptionList*>(orvex_engine::NewList(OrvexEngine_UI_Dropdown_OptionDataList_ctor_use_listClass));
}
OptionList* OrvexEngine_UI_Dropdown_OptionDataList_get_options(OrvexEngine_UI_Dropdown_OptionDataList_o* self, const MethodInfo*) {
  return Checked(self)->m_Options;
}
void OrvexEngine_UI_Dropdown_OptionDataList_set_options(OrvexEngine_UI_Dropdown_OptionDataList_o* self, OptionList* value, const MethodInfo*) {
  Checked(self)->m_Options = value;
}

void OrvexEngine_UI_Dropdown_DropdownEvent_ctor(OrvexEngine_UI_Dropdown_DropdownEvent_o* self, const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_1_ctor_System_Int32(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Int32_o*>(self), nullptr);
}

// The removal.

void OrvexEngine_UI_Dropdown_DelayedDestroyIterator_ctor(Removal* self, Dropdown* dropdown, float delay, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(Checked(self)), nullptr);
  // The iterator keeps the dropdown, not the list object, and reads the list from it when the wait
  // is over.
  self->m_Dropdown = dropdown;
  self->m_Delay = delay;
  self->m_State = kNotStarted;
}

bool OrvexEngine_UI_Dropdown_DelayedDestroyIterator_MoveNext(Removal* self, const MethodInfo*) {
  const int32_t state = Checked(self)->m_State;
  // Marked finished before any work, and set back to waiting only on the path that yields. If a
  // step fails part way, the next call returns false and does not repeat the removal.
  self->m_State = kDone;
  if (state == kNotStarted) {
    // The end time is fixed once, on the first step. Started at 10.00 with a delay of 0.15, it is
    // 10.15: steps at 10.05 and 10.10 wait, and the first one at or after 10.15 removes the list.
    self->m_EndTime = OrvexEngine_Time_get_realtimeSinceStartup(nullptr, nullptr) + self->m_Delay;
  } else if (state != kWaiting) {
    // A finished or disposed iterator ends here without touching the dropdown.
    return false;
  }
  if (OrvexEngine_Time_get_realtimeSinceStartup(nullptr, nullptr) < self->m_EndTime) {
    self->m_State = kWaiting;
    return true;
  }
  Dropdown* dropdown = Checked(self->m_Dropdown);
  ObjectList* items = orvex_engine::AsObjectList(Checked(dropdown->m_Items));
  // The items are handed to their hook before the list is destroyed, while they still exist, so an
  // override can rescue or reuse them.
  for (int32_t i = 0; i < orvex_engine::Count(items); ++i) {
    TravikObject* item = orvex_engine::At(items, i);
    if (Alive(item)) ORVEX_UI_VIRTUAL(void, dropdown, "OrvexEngine.UI", "Dropdown", "DestroyItem", 1, reinterpret_cast<Item*>(item));
  }
  orvex_engine::Clear(items);
  if (Alive(dropdown->m_Dropdown)) ORVEX_UI_VIRTUAL(void, dropdown, "OrvexEngine.UI", "Dropdown", "DestroyDropdownList", 1, dropdown->m_Dropdown);
  // Clearing the field is what lets Show open a new list.
  dropdown->m_Dropdown = nullptr;
  return false;
}

TravikObject* OrvexEngine_UI_Dropdown_DelayedDestroyIterator_get_Current(Removal* self, const MethodInfo*) {
  Checked(self);
  // Every wait yields null, which makes the coroutine resume on the next frame; the waiting itself
  // is done by the time check in MoveNext.
  return nullptr;
}
// The iterator runs once and cannot be rewound, so this raises NotSupportedException.
void OrvexEngine_UI_Dropdown_DelayedDestroyIterator_Reset(Removal*, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_DelayedDestroyIterator_Reset_ResolveUsages();
  TravikException* error = travik::vm::Exception::Get("System", "NotSupportedException", nullptr);
  error->message = OrvexEngine_UI_Dropdown_DelayedDestroyIterator_Reset_use_cannotReset;
  travik::vm::Exception::Raise(error);
}
// After this, MoveNext returns false, so a removal still waiting is dropped and the list is left
// in place.
void OrvexEngine_UI_Dropdown_DelayedDestroyIterator_Dispose(Removal* self, const MethodInfo*) { Checked(self)->m_State = kDone; }

void OrvexEngine_UI_Dropdown_ItemChoice_ctor(Choice* self, const MethodInfo*) { System_Object_ctor(reinterpret_cast<TravikObject*>(Checked(self)), nullptr); }
// The new state is ignored, so switching on and switching off both count as a choice of this item;
// OnSelectItem turns the toggle back on where needed.
void OrvexEngine_UI_Dropdown_ItemChoice_OnValueChanged(Choice* self, bool, const MethodInfo*) {
  OrvexEngine_UI_Dropdown_OnSelectItem(Checked(self)->m_Dropdown, self->m_Toggle, nullptr);
}
