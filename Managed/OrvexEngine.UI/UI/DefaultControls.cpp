// The ready-made controls: each factory builds a new, unparented hierarchy of game objects with rect
// transforms, adds and links the components and lays the children out, so that a caller only parents
// the root.
#include "UI/SelectableSupport.h"

using namespace orvex_engine::ui;

namespace {

using GameObject = OrvexEngine_GameObject_o;
using Rect = OrvexEngine_RectTransform_o;
using Resources = OrvexEngine_UI_DefaultControls_Resources_t;
using Statics = OrvexEngine_UI_DefaultControls_StaticFields;
using Vector2 = OrvexEngine_Vector2_t;
using Color = OrvexEngine_Color_t;
using Image = OrvexEngine_UI_Image_o;
using Text = OrvexEngine_UI_Text_o;

// Values of managed enums, written as integers because the generated setters take them so; they
// have to stay equal to the managed definitions.
constexpr int32_t kSliced = 1;
constexpr int32_t kMiddleLeft = 3;
constexpr int32_t kMiddleCentre = 4;
constexpr int32_t kItalic = 2;
constexpr int32_t kLeftToRight = 0;
constexpr int32_t kBottomToTop = 2;
constexpr int32_t kClamped = 2;
constexpr int32_t kAutoHideAndExpandViewport = 2;
// A negative gap, so the viewport and the scrollbar overlap by three units.
constexpr float kScrollbarSpacing = -3.0f;

// The class's constants, once its static constructor has run.
Statics* ConstantsOf(TravikClass* controlsClass) {
  // Has to come before the fields are read: the sizes and colours are assigned by the static
  // constructor and are zero until then.
  travik::vm::Runtime::RunStaticConstructor(controlsClass);
  return static_cast<Statics*>(controlsClass->staticFields);
}
// Calls the resolver itself because K() is used in the arguments of CreateUIElementRoot, and those
// are evaluated before that function resolves anything.
Statics* K() {
  OrvexEngine_UI_DefaultControls_CreateUIElementRoot_ResolveUsages();
  return ConstantsOf(OrvexEngine_UI_DefaultControls_CreateUIElementRoot_use_controlsClass);
}

// The cast is not checked, so T has to match klass. A caller that ignores the result can name a
// general type, as CreateRawImage does.
template <class T>
T* Add(GameObject* go, TravikClass* klass) {
  return reinterpret_cast<T*>(Checked(OrvexEngine_GameObject_AddComponent(go, TypeOf(klass), nullptr)));
}

// The cast holds for objects made in this file, because both creation functions add a rect
// transform, which takes the place of the plain transform.
Rect* RectOf(GameObject* go) { return reinterpret_cast<Rect*>(OrvexEngine_GameObject_get_transform(Checked(go), nullptr)); }

GameObject* Child(TravikString* name, GameObject* parent) {
  return OrvexEngine_UI_DefaultControls_CreateUIObject(nullptr, name, parent, nullptr);
}

// Anchors are fractions of the parent: 0 is its left or bottom edge, 1 its right or top. Setting
// them leaves the stored size delta and position as they are, so those usually need setting too.
void Anchors(Rect* rect, Vector2 low, Vector2 high) {
  OrvexEngine_RectTransform_set_anchorMin(rect, low, nullptr);
  OrvexEngine_RectTransform_set_anchorMax(rect, high, nullptr);
}
// The value is added to the span between the anchors. With coinciding anchors it is the size
// itself; stretched across a parent 160 wide, -20 gives a width of 140.
void Size(Rect* rect, Vector2 size) { OrvexEngine_RectTransform_set_sizeDelta(rect, size, nullptr); }
void Position(Rect* rect, Vector2 at) { OrvexEngine_RectTransform_set_anchoredPosition(rect, at, nullptr); }
void Pivot(Rect* rect, Vector2 pivot) { OrvexEngine_RectTransform_set_pivot(rect, pivot, nullptr); }
// Distances of the lower left and upper right corners from their anchors. A positive low and a
// negative high move the edges inwards. Together they replace size delta and position, so earlier
// values of those do not survive.
void Offsets(Rect* rect, Vector2 low, Vector2 high) {
  OrvexEngine_RectTransform_set_offsetMin(rect, low, nullptr);
  OrvexEngine_RectTransform_set_offsetMax(rect, high, nullptr);
}
// Anchored to the parent's four edges.
void Stretch(Rect* rect) { Anchors(rect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f}); }

// Colour and text go through virtual calls, so the overrides of the concrete graphic run.
void SetColor(TravikObject* graphic, Color colour) { ORVEX_UI_VIRTUAL(void, graphic, "OrvexEngine.UI", "Graphic", "set_color", 1, colour); }
Color GetColor(TravikObject* graphic) { return ORVEX_UI_VIRTUAL(Color, graphic, "OrvexEngine.UI", "Graphic", "get_color", 0); }
void SetText(Text* text, TravikString* value) { ORVEX_UI_VIRTUAL(void, text, "OrvexEngine.UI", "Text", "set_text", 1, value); }

// Sliced drawing keeps the sprite's border at its own size while the middle stretches; without it
// the image keeps the type it was created with.
Image* AddImage(GameObject* go, TravikClass* imageClass, OrvexEngine_Sprite_o* sprite, bool sliced) {
  auto* image = Add<Image>(go, imageClass);
  OrvexEngine_UI_Image_set_sprite(image, sprite, nullptr);
  if (sliced) OrvexEngine_UI_Image_set_type(image, kSliced, nullptr);
  return image;
}
// Always sliced, since its callers use it for backgrounds and handles that are resized.
Image* AddTintedImage(GameObject* go, TravikClass* imageClass, OrvexEngine_Sprite_o* sprite, Color colour) {
  Image* image = AddImage(go, imageClass, sprite, true);
  SetColor(reinterpret_cast<TravikObject*>(image), colour);
  return image;
}

// Gives the text the shared colour. CreateButton, CreateText and CreateInputField add the
// component themselves and apply the same defaults after setting the text.
Text* AddText(GameObject* go, TravikClass* textClass) {
  auto* text = Add<Text>(go, textClass);
  OrvexEngine_UI_DefaultControls_SetDefaultTextValues(nullptr, text, nullptr);
  return text;
}

template <class T>
void ColourTransitions(T* control) {
  OrvexEngine_UI_DefaultControls_SetDefaultColorTransitionValues(nullptr, AsSelectable(control), nullptr);
}

void Rename(GameObject* go, TravikString* name) { OrvexEngine_Object_set_name(AsEngineObject(go), name, nullptr); }

TravikString* NewString(const char* text) { return reinterpret_cast<TravikString*>(travik_string_new(text)); }

}  // namespace

void OrvexEngine_UI_DefaultControls_cctor(TravikObject*, const MethodInfo* method) {
  // Writes through the method's class directly; ConstantsOf would ask for the static constructor
  // that is running now. This makes method a required argument here, while the factories ignore
  // theirs.
  auto* constants = static_cast<Statics*>(method->klass->staticFields);
  constants->s_ThickElementSize = Vector2{160.0f, 30.0f};
  constants->s_ThinElementSize = Vector2{160.0f, 20.0f};
  constants->s_ImageElementSize = Vector2{100.0f, 100.0f};
  constants->s_DefaultSelectableColor = Color{1.0f, 1.0f, 1.0f, 1.0f};
  constants->s_PanelColor = Color{1.0f, 1.0f, 1.0f, 0.392f};
  // Written as a byte fraction: 50 / 255 is about 0.196, a dark grey at full opacity.
  constants->s_TextColor = Color{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};
}

// Makes the top object of a control without a parent. It stays at the top level until the caller
// parents it.
GameObject* OrvexEngine_UI_DefaultControls_CreateUIElementRoot(TravikObject*, TravikString* name, Vector2 size, const MethodInfo*) {
  OrvexEngine_UI_DefaultControls_CreateUIElementRoot_ResolveUsages();
  ConstantsOf(OrvexEngine_UI_DefaultControls_CreateUIElementRoot_use_controlsClass);
  auto* root = reinterpret_cast<GameObject*>(travik_object_new(OrvexEngine_UI_DefaultControls_CreateUIElementRoot_use_gameObjectClass));
  OrvexEngine_GameObject_ctor(root, name, nullptr);
  // A new rect transform has both anchors at one point, so the size delta set here is the actual
  // size until the factory changes the anchors.
  Size(Add<Rect>(root, OrvexEngine_UI_DefaultControls_CreateUIElementRoot_use_rectClass), size);
  return root;
}

GameObject* OrvexEngine_UI_DefaultControls_CreateUIObject(TravikObject*, TravikString* name, GameObject* parent, const MethodInfo*) {
  OrvexEngine_UI_DefaultControls_CreateUIObject_ResolveUsages();
  auto* go = reinterpret_cast<GameObject*>(travik_object_new(OrvexEngine_UI_DefaultControls_CreateUIObject_use_gameObjectClass));
  OrvexEngine_GameObject_ctor(go, name, nullptr);
  // Added before parenting, so that the rect transform is the one attached to the parent; adding
  // it replaces the plain transform.
  Add<Rect>(go, OrvexEngine_UI_DefaultControls_CreateUIObject_use_rectClass);
  OrvexEngine_UI_DefaultControls_SetParentAndAlign(nullptr, go, parent, nullptr);
  return go;
}

void OrvexEngine_UI_DefaultControls_SetDefaultTextValues(TravikObject*, Text* lbl, const MethodInfo*) {
  OrvexEngine_UI_DefaultControls_SetDefaultTextValues_ResolveUsages();
  // Colour is the one default applied; font, size and alignment stay as the component sets them.
  SetColor(reinterpret_cast<TravikObject*>(Checked(lbl)), ConstantsOf(OrvexEngine_UI_DefaultControls_SetDefaultTextValues_use_controlsClass)->s_TextColor);
}

// The three greys are worked out but not stored: created controls keep the colour block's defaults, which
// look the same on the default sprites.
void OrvexEngine_UI_DefaultControls_SetDefaultColorTransitionValues(TravikObject*, OrvexEngine_UI_Selectable_o* slider, const MethodInfo*) {
  OrvexEngine_UI_ColorBlock_t colours = OrvexEngine_UI_Selectable_get_colors(Checked(slider), nullptr);
  colours.m_HighlightedColor = Color{0.882f, 0.882f, 0.882f, 1.0f};
  colours.m_PressedColor = Color{0.698f, 0.698f, 0.698f, 1.0f};
  colours.m_DisabledColor = Color{0.521f, 0.521f, 0.521f, 1.0f};
  static_cast<void>(colours);
}

void OrvexEngine_UI_DefaultControls_SetParentAndAlign(TravikObject*, GameObject* child, GameObject* parent, const MethodInfo*) {
  // A null or destroyed parent leaves the child at the top level with its own layer, and is no
  // error.
  if (!Alive(parent)) return;
  // False keeps the child's local values instead of its place in the world, so the layout numbers
  // keep their meaning under the new parent.
  OrvexEngine_Transform_SetParent(OrvexEngine_GameObject_get_transform(Checked(child), nullptr), OrvexEngine_GameObject_get_transform(parent, nullptr),
                                  false, nullptr);
  // Goes down the whole subtree, which matters when a finished control is attached, such as the
  // scrollbars of the dropdown and the scroll view with their sliding areas and handles.
  OrvexEngine_UI_DefaultControls_SetLayerRecursively(nullptr, child, OrvexEngine_GameObject_get_layer(parent, nullptr), nullptr);
}

// Sets the object's layer before visiting its children; an object with no children ends the
// recursion.
void OrvexEngine_UI_DefaultControls_SetLayerRecursively(TravikObject*, GameObject* go, int32_t layer, const MethodInfo*) {
  OrvexEngine_GameObject_set_layer(Checked(go), layer, nullptr);
  OrvexEngine_Transform_o* transform = OrvexEngine_GameObject_get_transform(go, nullptr);
  // Read once, as setting layers neither adds nor removes children.
  const int32_t children = OrvexEngine_Transform_get_childCount(transform, nullptr);
  for (int32_t i = 0; i < children; ++i)
    OrvexEngine_UI_DefaultControls_SetLayerRecursively(nullptr, GameObjectOf(OrvexEngine_Transform_GetChild(transform, i, nullptr)), layer, nullptr);
}

GameObject* OrvexEngine_UI_DefaultControls_CreatePanel(TravikObject*, Resources resources, const MethodInfo*) {
  OrvexEngine_UI_DefaultControls_CreatePanel_ResolveUsages();
  Statics* k = ConstantsOf(OrvexEngine_UI_DefaultControls_CreatePanel_use_controlsClass);
  GameObject* root = OrvexEngine_UI_DefaultControls_CreateUIElementRoot(nullptr, OrvexEngine_UI_DefaultControls_CreatePanel_use_panelName, k->s_ThickElementSize, nullptr);
  Rect* rect = RectOf(root);
  // The root was made 160 by 30. Stretched without clearing that, it would be 160 wider and 30
  // taller than its parent; zero size delta and position make it fill the parent exactly.
  Stretch(rect);
  Position(rect, Vector2{0.0f, 0.0f});
  Size(rect, Vector2{0.0f, 0.0f});
  // White at an alpha of 0.392, so what lies behind the panel shows through.
  AddTintedImage(root, OrvexEngine_UI_DefaultControls_CreatePanel_use_imageClass, resources.background, k->s_PanelColor);
  return root;
}

GameObject* OrvexEngine_UI_DefaultControls_CreateButton(TravikObject*, Resources resources, const MethodInfo*) {
  OrvexEngine_UI_DefaultControls_CreateButton_ResolveUsages();
  // One string serves as the object's name and as the caption on the label.
  TravikString* name = OrvexEngine_UI_DefaultControls_CreateButton_use_buttonName;
  GameObject* root = OrvexEngine_UI_DefaultControls_CreateUIElementRoot(nullptr, name, K()->s_ThickElementSize, nullptr);
  GameObject* label = Child(OrvexEngine_UI_DefaultControls_CreateButton_use_labelName, root);
  // The image is made before the button because it becomes the button's target graphic, the one
  // that shows the hover and press states.
  Image* image = AddTintedImage(root, OrvexEngine_UI_DefaultControls_CreateButton_use_imageClass, resources.standard, K()->s_DefaultSelectableColor);
  auto* button = Add<OrvexEngine_UI_Button_o>(root, OrvexEngine_UI_DefaultControls_CreateButton_use_buttonClass);
  OrvexEngine_UI_Selectable_set_targetGraphic(AsSelectable(button), reinterpret_cast<OrvexEngine_UI_Graphic_o*>(image), nullptr);
  ColourTransitions(button);
  Text* text = Add<Text>(label, OrvexEngine_UI_DefaultControls_CreateButton_use_textClass);
  SetText(text, name);
  OrvexEngine_UI_Text_set_alignment(text, kMiddleCentre, nullptr);
  OrvexEngine_UI_DefaultControls_SetDefaultTextValues(nullptr, text, nullptr);
  Rect* labelRect = RectOf(label);
  // The label covers the whole button and the centred alignment places the caption. The zero size
  // removes the size delta a new rect transform starts with.
  Stretch(labelRect);
  Size(labelRect, Vector2{0.0f, 0.0f});
  return root;
}

GameObject* OrvexEngine_UI_DefaultControls_CreateText(TravikObject*, const MethodInfo*) {
  OrvexEngine_UI_DefaultControls_CreateText_ResolveUsages();
  // The text component sits on the root itself, so this control has no children.
  GameObject* root = OrvexEngine_UI_DefaultControls_CreateUIElementRoot(nullptr, OrvexEngine_UI_DefaultControls_CreateText_use_textName, K()->s_ThickElementSize, nullptr);
  Text* text = Add<Text>(root, OrvexEngine_UI_DefaultControls_CreateText_use_textClass);
  SetText(text, OrvexEngine_UI_DefaultControls_CreateText_use_defaultText);
  OrvexEngine_UI_DefaultControls_SetDefaultTextValues(nullptr, text, nullptr);
  return root;
}

GameObject* OrvexEngine_UI_DefaultControls_CreateImage(TravikObject*, const MethodInfo*) {
  OrvexEngine_UI_DefaultControls_CreateImage_ResolveUsages();
  GameObject* root = OrvexEngine_UI_DefaultControls_CreateUIElementRoot(nullptr, OrvexEngine_UI_DefaultControls_CreateImage_use_imageName, K()->s_ImageElementSize, nullptr);
  // No sprite or colour is assigned, so the image is a plain one until the caller sets a sprite.
  Add<Image>(root, OrvexEngine_UI_DefaultControls_CreateImage_use_imageClass);
  return root;
}

GameObject* OrvexEngine_UI_DefaultControls_CreateRawImage(TravikObject*, const MethodInfo*) {
  OrvexEngine_UI_DefaultControls_CreateRawImage_ResolveUsages();
  GameObject* root = OrvexEngine_UI_DefaultControls_CreateUIElementRoot(nullptr, OrvexEngine_UI_DefaultControls_CreateRawImage_use_rawImageName, K()->s_ImageElementSize, nullptr);
  // Nothing more is set on the component, so its concrete type is not needed and the general
  // object type will do.
  Add<TravikObject>(root, OrvexEngine_UI_DefaultControls_CreateRawImage_use_rawImageClass);
  return root;
}

GameObject* OrvexEngine_UI_DefaultControls_CreateSlider(TravikObject*, Resources resources, const MethodInfo*) {
  OrvexEngine_UI_DefaultControls_CreateSlider_ResolveUsages();
  TravikClass* imageClass = OrvexEngine_UI_DefaultControls_CreateSlider_use_imageClass;
  GameObject* root = OrvexEngine_UI_DefaultControls_CreateUIElementRoot(nullptr, OrvexEngine_UI_DefaultControls_CreateSlider_use_sliderName, K()->s_ThinElementSize, nullptr);
  // The children are made in drawing order: track first, fill over it, handle on top. Fill and
  // handle each sit in an area of their own, whose width sets how far the slider can move them.
  GameObject* track = Child(OrvexEngine_UI_DefaultControls_CreateSlider_use_trackName, root);
  GameObject* fillArea = Child(OrvexEngine_UI_DefaultControls_CreateSlider_use_fillAreaName, root);
  GameObject* fill = Child(OrvexEngine_UI_DefaultControls_CreateSlider_use_fillName, fillArea);
  GameObject* handleArea = Child(OrvexEngine_UI_DefaultControls_CreateSlider_use_handleAreaName, root);
  GameObject* handle = Child(OrvexEngine_UI_DefaultControls_CreateSlider_use_handleName, handleArea);

  AddImage(track, imageClass, resources.background, true);
  Rect* trackRect = RectOf(track);
  // The track takes the middle half of the height: with a root 20 high, 0.25 to 0.75 is a strip 10
  // high across the full width.
  Anchors(trackRect, Vector2{0.0f, 0.25f}, Vector2{1.0f, 0.75f});
  Size(trackRect, Vector2{0.0f, 0.0f});

  Rect* fillAreaRect = RectOf(fillArea);
  Anchors(fillAreaRect, Vector2{0.0f, 0.25f}, Vector2{1.0f, 0.75f});
  // On a root 160 wide the area is 140 wide and its centre is 5 left of the middle, so it runs
  // from x 5 to x 145. The fill is 10 wider than its anchored span and thus starts at 0 and ends
  // at 150 when full, under the centre of the handle.
  Position(fillAreaRect, Vector2{-5.0f, 0.0f});
  Size(fillAreaRect, Vector2{-20.0f, 0.0f});

  AddImage(fill, imageClass, resources.standard, true);
  // The slider moves the fill's anchors with the value; the 10 stays as a minimum width, so
  // rounded ends still fit at the low end.
  Size(RectOf(fill), Vector2{10.0f, 0.0f});

  Rect* handleAreaRect = RectOf(handleArea);
  // The size delta does not depend on the anchors, so setting it before the stretch gives the same
  // result. The area runs from x 10 to x 150 on a root 160 wide.
  Size(handleAreaRect, Vector2{-20.0f, 0.0f});
  Stretch(handleAreaRect);

  Image* handleImage = AddImage(handle, imageClass, resources.knob, false);
  // The handle is 20 wide and its centre travels from 10 to 150, so it touches the root's edges at
  // both ends without passing them.
  Size(RectOf(handle), Vector2{20.0f, 0.0f});

  auto* slider = Add<OrvexEngine_UI_Slider_o>(root, OrvexEngine_UI_DefaultControls_CreateSlider_use_sliderClass);
  // Linked once both rects are parented and laid out, because the slider takes the parent of each
  // as the area it moves in.
  OrvexEngine_UI_Slider_set_fillRect(slider, RectOf(fill), nullptr);
  OrvexEngine_UI_Slider_set_handleRect(slider, RectOf(handle), nullptr);
  // The handle, not the track, shows the hover and press states.
  OrvexEngine_UI_Selectable_set_targetGraphic(AsSelectable(slider), reinterpret_cast<OrvexEngine_UI_Graphic_o*>(handleImage), nullptr);
  OrvexEngine_UI_Slider_set_direction(slider, kLeftToRight, nullptr);
  ColourTransitions(slider);
  return root;
}

GameObject* OrvexEngine_UI_DefaultControls_CreateScrollbar(TravikObject*, Resources resources, const MethodInfo*) {
  OrvexEngine_UI_DefaultControls_CreateScrollbar_ResolveUsages();
  TravikClass* imageClass = OrvexEngine_UI_DefaultControls_CreateScrollbar_use_imageClass;
  GameObject* root = OrvexEngine_UI_DefaultControls_CreateUIElementRoot(nullptr, OrvexEngine_UI_DefaultControls_CreateScrollbar_use_scrollbarName, K()->s_ThinElementSize, nullptr);
  // The handle sits in a sliding area inside the root; the root's own image serves as the track.
  GameObject* slidingArea = Child(OrvexEngine_UI_DefaultControls_CreateScrollbar_use_slidingAreaName, root);
  GameObject* handle = Child(OrvexEngine_UI_DefaultControls_CreateScrollbar_use_handleName, slidingArea);

  AddTintedImage(root, imageClass, resources.background, K()->s_DefaultSelectableColor);
  Image* handleImage = AddTintedImage(handle, imageClass, resources.standard, K()->s_DefaultSelectableColor);

  Rect* areaRect = RectOf(slidingArea);
  // On a root of 160 by 20 the sliding area shrinks to 140 by 0. The handle adds 20 to its
  // anchored span in both directions, so at full length it covers the 160 by 20 exactly, and it
  // never gets shorter than 20.
  Size(areaRect, Vector2{-20.0f, -20.0f});
  Stretch(areaRect);
  Size(RectOf(handle), Vector2{20.0f, 20.0f});

  auto* scrollbar = Add<OrvexEngine_UI_Scrollbar_o>(root, OrvexEngine_UI_DefaultControls_CreateScrollbar_use_scrollbarClass);
  // No direction is set, so the bar keeps the component's default. CreateDropdown and
  // CreateScrollView turn their vertical bars with SetDirection afterwards.
  OrvexEngine_UI_Scrollbar_set_handleRect(scrollbar, RectOf(handle), nullptr);
  OrvexEngine_UI_Selectable_set_targetGraphic(AsSelectable(scrollbar), reinterpret_cast<OrvexEngine_UI_Graphic_o*>(handleImage), nullptr);
  ColourTransitions(scrollbar);
  return root;
}

GameObject* OrvexEngine_UI_DefaultControls_CreateToggle(TravikObject*, Resources resources, const MethodInfo*) {
  OrvexEngine_UI_DefaultControls_CreateToggle_ResolveUsages();
  TravikClass* imageClass = OrvexEngine_UI_DefaultControls_CreateToggle_use_imageClass;
  // Used both as the object's name and as the label text.
  TravikString* name = OrvexEngine_UI_DefaultControls_CreateToggle_use_toggleName;
  GameObject* root = OrvexEngine_UI_DefaultControls_CreateUIElementRoot(nullptr, name, K()->s_ThinElementSize, nullptr);
  GameObject* box = Child(OrvexEngine_UI_DefaultControls_CreateToggle_use_boxName, root);
  // The checkmark is a child of the box, so it follows the box and is drawn over it.
  GameObject* checkmark = Child(OrvexEngine_UI_DefaultControls_CreateToggle_use_checkmarkName, box);
  GameObject* label = Child(OrvexEngine_UI_DefaultControls_CreateToggle_use_labelName, root);

  auto* toggle = Add<OrvexEngine_UI_Toggle_o>(root, OrvexEngine_UI_DefaultControls_CreateToggle_use_toggleClass);
  OrvexEngine_UI_Toggle_set_isOn(toggle, true, nullptr);

  Image* boxImage = AddTintedImage(box, imageClass, resources.standard, K()->s_DefaultSelectableColor);
  Image* checkImage = AddImage(checkmark, imageClass, resources.checkmark, false);
  Text* text = AddText(label, OrvexEngine_UI_DefaultControls_CreateToggle_use_textClass);
  SetText(text, name);

  // Two graphics with different roles: the checkmark appears and disappears with the value, while
  // the box, as target graphic, shows hover and press.
  toggle->graphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(checkImage);
  OrvexEngine_UI_Selectable_set_targetGraphic(AsSelectable(toggle), reinterpret_cast<OrvexEngine_UI_Graphic_o*>(boxImage), nullptr);
  ColourTransitions(toggle);

  Rect* boxRect = RectOf(box);
  // Both anchors sit at the root's upper left corner. A 20 by 20 box centred 10 right and 10 down
  // from there fills the corner exactly, and the full height of a root 20 high.
  Anchors(boxRect, Vector2{0.0f, 1.0f}, Vector2{0.0f, 1.0f});
  Position(boxRect, Vector2{10.0f, -10.0f});
  Size(boxRect, Vector2{20.0f, 20.0f});
  Rect* checkRect = RectOf(checkmark);
  // Centred on the box and of the same size, so the sprite covers it.
  Anchors(checkRect, Vector2{0.5f, 0.5f}, Vector2{0.5f, 0.5f});
  Position(checkRect, Vector2{0.0f, 0.0f});
  Size(checkRect, Vector2{20.0f, 20.0f});
  Rect* labelRect = RectOf(label);
  Stretch(labelRect);
  // The left inset of 23 clears the box's 20 and leaves a gap of 3. On a root of 160 by 20 the
  // label is 132 wide and 17 high.
  Offsets(labelRect, Vector2{23.0f, 1.0f}, Vector2{-5.0f, -2.0f});
  return root;
}

GameObject* OrvexEngine_UI_DefaultControls_CreateInputField(TravikObject*, Resources resources, const MethodInfo*) {
  OrvexEngine_UI_DefaultControls_CreateInputField_ResolveUsages();
  TravikClass* textClass = OrvexEngine_UI_DefaultControls_CreateInputField_use_textClass;
  GameObject* root = OrvexEngine_UI_DefaultControls_CreateUIElementRoot(nullptr, OrvexEngine_UI_DefaultControls_CreateInputField_use_fieldName, K()->s_ThickElementSize, nullptr);
  // The hint comes first among the children, so that it is drawn under the typed text.
  GameObject* placeholder = Child(OrvexEngine_UI_DefaultControls_CreateInputField_use_placeholderName, root);
  // Typed text and hint are separate objects, so the field can hide one while the other shows.
  GameObject* textObject = Child(OrvexEngine_UI_DefaultControls_CreateInputField_use_textName, root);

  AddTintedImage(root, OrvexEngine_UI_DefaultControls_CreateInputField_use_imageClass, resources.inputField, K()->s_DefaultSelectableColor);
  auto* field = Add<OrvexEngine_UI_InputField_o>(root, OrvexEngine_UI_DefaultControls_CreateInputField_use_fieldClass);
  ColourTransitions(field);

  Text* text = Add<Text>(textObject, textClass);
  SetText(text, NewString(""));
  // Typed markup has to appear as typed and not be read as formatting.
  OrvexEngine_UI_Text_set_supportRichText(text, false, nullptr);
  OrvexEngine_UI_DefaultControls_SetDefaultTextValues(nullptr, text, nullptr);

  Text* hint = Add<Text>(placeholder, textClass);
  SetText(hint, OrvexEngine_UI_DefaultControls_CreateInputField_use_placeholderText);
  OrvexEngine_UI_Text_set_fontStyle(hint, kItalic, nullptr);
  // Copied from the typed text after that has its default colour, so the order matters. Its alpha
  // of 1 becomes 0.5 and the hint reads as a paler version of the same grey.
  Color faded = GetColor(reinterpret_cast<TravikObject*>(text));
  faded.a *= 0.5f;
  SetColor(reinterpret_cast<TravikObject*>(hint), faded);

  // Both texts get the same frame, so typed characters start where the hint stood. Offsets decides
  // the final size: inside a root of 160 by 30 it leaves 140 by 17.
  for (GameObject* child : {textObject, placeholder}) {
    Rect* rect = RectOf(child);
    Stretch(rect);
    Size(rect, Vector2{0.0f, 0.0f});
    Offsets(rect, Vector2{10.0f, 6.0f}, Vector2{-10.0f, -7.0f});
  }
  // The field is linked to its texts after they are styled and laid out.
  OrvexEngine_UI_InputField_set_textComponent(field, text, nullptr);
  OrvexEngine_UI_InputField_set_placeholder(field, reinterpret_cast<OrvexEngine_UI_Graphic_o*>(hint), nullptr);
  return root;
}

GameObject* OrvexEngine_UI_DefaultControls_CreateDropdown(TravikObject*, Resources resources, const MethodInfo*) {
  OrvexEngine_UI_DefaultControls_CreateDropdown_ResolveUsages();
  TravikClass* imageClass = OrvexEngine_UI_DefaultControls_CreateDropdown_use_imageClass;
  TravikClass* textClass = OrvexEngine_UI_DefaultControls_CreateDropdown_use_textClass;
  GameObject* root = OrvexEngine_UI_DefaultControls_CreateUIElementRoot(nullptr, OrvexEngine_UI_DefaultControls_CreateDropdown_use_dropdownName, K()->s_ThickElementSize, nullptr);
  GameObject* label = Child(OrvexEngine_UI_DefaultControls_CreateDropdown_use_labelName, root);
  GameObject* arrow = Child(OrvexEngine_UI_DefaultControls_CreateDropdown_use_arrowName, root);
  // The template holds the hidden list as a chain: viewport, content, then one sample item, which
  // the dropdown copies for each option when it opens.
  GameObject* templateObject = Child(OrvexEngine_UI_DefaultControls_CreateDropdown_use_templateName, root);
  GameObject* viewport = Child(OrvexEngine_UI_DefaultControls_CreateDropdown_use_viewportName, templateObject);
  GameObject* content = Child(OrvexEngine_UI_DefaultControls_CreateDropdown_use_contentName, viewport);
  GameObject* item = Child(OrvexEngine_UI_DefaultControls_CreateDropdown_use_itemName, content);
  // Made in drawing order: background, checkmark, then label on top.
  GameObject* itemBackground = Child(OrvexEngine_UI_DefaultControls_CreateDropdown_use_itemBackgroundName, item);
  GameObject* itemCheckmark = Child(OrvexEngine_UI_DefaultControls_CreateDropdown_use_itemCheckmarkName, item);
  GameObject* itemLabel = Child(OrvexEngine_UI_DefaultControls_CreateDropdown_use_itemLabelName, item);

  // Built as a complete control of its own and then moved under the template; SetParentAndAlign
  // also brings its inner objects onto the template's layer.
  GameObject* scrollbarObject = OrvexEngine_UI_DefaultControls_CreateScrollbar(nullptr, resources, nullptr);
  Rename(scrollbarObject, OrvexEngine_UI_DefaultControls_CreateDropdown_use_scrollbarName);
  OrvexEngine_UI_DefaultControls_SetParentAndAlign(nullptr, scrollbarObject, templateObject, nullptr);
  // CreateScrollbar returns just the game object, so the component is looked up again for the
  // scroll rect.
  auto* scrollbar = reinterpret_cast<OrvexEngine_UI_Scrollbar_o*>(FirstComponent(scrollbarObject, OrvexEngine_UI_DefaultControls_CreateDropdown_use_scrollbarClass));
  // The true also turns the layout: the bar of 160 by 20 becomes 20 by 160. The width read below
  // is the 20, so this call has to come before it.
  OrvexEngine_UI_Scrollbar_SetDirection(Checked(scrollbar), kBottomToTop, true, nullptr);
  Rect* scrollbarRect = RectOf(scrollbarObject);
  // Pinned to the template's right edge over its full height. The pivot at the upper right keeps
  // the bar's 20 units inside that edge.
  Anchors(scrollbarRect, Vector2{1.0f, 0.0f}, Vector2{1.0f, 1.0f});
  Pivot(scrollbarRect, Vector2{1.0f, 1.0f});
  Size(scrollbarRect, Vector2{OrvexEngine_RectTransform_get_sizeDelta(scrollbarRect, nullptr).x, 0.0f});

  Text* itemText = AddText(itemLabel, textClass);
  OrvexEngine_UI_Text_set_alignment(itemText, kMiddleLeft, nullptr);
  // Without a sprite the background is a plain rectangle, coloured a very light grey.
  Image* itemBackgroundImage = Add<Image>(itemBackground, imageClass);
  SetColor(reinterpret_cast<TravikObject*>(itemBackgroundImage), Color{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f});
  Image* itemCheckmarkImage = AddImage(itemCheckmark, imageClass, resources.checkmark, false);
  auto* itemToggle = Add<OrvexEngine_UI_Toggle_o>(item, OrvexEngine_UI_DefaultControls_CreateDropdown_use_toggleClass);
  // The row's background reacts to the pointer and the checkmark marks the chosen option.
  OrvexEngine_UI_Selectable_set_targetGraphic(AsSelectable(itemToggle), reinterpret_cast<OrvexEngine_UI_Graphic_o*>(itemBackgroundImage), nullptr);
  itemToggle->graphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(itemCheckmarkImage);
  OrvexEngine_UI_Toggle_set_isOn(itemToggle, true, nullptr);
  ColourTransitions(itemToggle);

  AddImage(templateObject, imageClass, resources.standard, true);
  auto* scrollRect = Add<OrvexEngine_UI_ScrollRect_o>(templateObject, OrvexEngine_UI_DefaultControls_CreateDropdown_use_scrollRectClass);
  OrvexEngine_UI_ScrollRect_set_content(scrollRect, RectOf(content), nullptr);
  OrvexEngine_UI_ScrollRect_set_viewport(scrollRect, RectOf(viewport), nullptr);
  // The list scrolls vertically only, and clamped movement stops it at its ends.
  OrvexEngine_UI_ScrollRect_set_horizontal(scrollRect, false, nullptr);
  OrvexEngine_UI_ScrollRect_set_movementType(scrollRect, kClamped, nullptr);
  OrvexEngine_UI_ScrollRect_set_verticalScrollbar(scrollRect, scrollbar, nullptr);
  OrvexEngine_UI_ScrollRect_set_verticalScrollbarVisibility(scrollRect, kAutoHideAndExpandViewport, nullptr);
  OrvexEngine_UI_ScrollRect_set_verticalScrollbarSpacing(scrollRect, kScrollbarSpacing, nullptr);

  // The mask takes its shape from the image added to the same object below. Hiding the mask
  // graphic keeps the clipping but does not draw that image, so the template's own background
  // stays visible.
  auto* mask = Add<OrvexEngine_UI_Mask_o>(viewport, OrvexEngine_UI_DefaultControls_CreateDropdown_use_maskClass);
  OrvexEngine_UI_Mask_set_showMaskGraphic(mask, false, nullptr);
  AddImage(viewport, imageClass, resources.mask, true);

  Text* labelText = AddText(label, textClass);
  OrvexEngine_UI_Text_set_alignment(labelText, kMiddleLeft, nullptr);
  AddImage(arrow, imageClass, resources.dropdown, false);

  Image* rootImage = AddTintedImage(root, imageClass, resources.standard, K()->s_DefaultSelectableColor);
  // The dropdown is added once the template, its item and the caption exist, because it is linked
  // to each of them here.
  auto* dropdown = Add<OrvexEngine_UI_Dropdown_o>(root, OrvexEngine_UI_DefaultControls_CreateDropdown_use_dropdownClass);
  OrvexEngine_UI_Selectable_set_targetGraphic(AsSelectable(dropdown), reinterpret_cast<OrvexEngine_UI_Graphic_o*>(rootImage), nullptr);
  ColourTransitions(dropdown);
  OrvexEngine_UI_Dropdown_set_template(dropdown, RectOf(templateObject), nullptr);
  // The caption shows the current choice on the closed control; the item text is the one that gets
  // filled in on each copied row.
  OrvexEngine_UI_Dropdown_set_captionText(dropdown, labelText, nullptr);
  OrvexEngine_UI_Dropdown_set_itemText(dropdown, itemText, nullptr);

  TravikString* choices[] = {OrvexEngine_UI_DefaultControls_CreateDropdown_use_firstOption, OrvexEngine_UI_DefaultControls_CreateDropdown_use_secondOption,
                             OrvexEngine_UI_DefaultControls_CreateDropdown_use_thirdOption};
  // Gives the sample row a text of its own, the first choice.
  SetText(itemText, choices[0]);
  // The options are added straight to the list the getter returns, with no setter called
  // afterwards.
  ObjectList* options = orvex_engine::AsObjectList(OrvexEngine_UI_Dropdown_get_options(dropdown, nullptr));
  for (TravikString* choice : choices) {
    auto* option = reinterpret_cast<OrvexEngine_UI_Dropdown_OptionData_o*>(travik_object_new(OrvexEngine_UI_DefaultControls_CreateDropdown_use_optionClass));
    OrvexEngine_UI_Dropdown_OptionData_ctor_Text(option, choice, nullptr);
    orvex_engine::Add(Checked(options), reinterpret_cast<TravikObject*>(option));
  }
  // Adding to the list directly does not update the caption, so it is refreshed once the choices
  // are in.
  OrvexEngine_UI_Dropdown_RefreshShownValue(dropdown, nullptr);

  Rect* labelRect = RectOf(label);
  Stretch(labelRect);
  // The right inset of 25 is kept for the arrow; on a root of 160 by 30 the caption gets 125 by
  // 17.
  Offsets(labelRect, Vector2{10.0f, 6.0f}, Vector2{-25.0f, -7.0f});
  Rect* arrowRect = RectOf(arrow);
  // Anchored to the middle of the right edge. A 20 wide arrow centred 15 inside it covers 5 to 25
  // from that edge and so ends where the caption's space begins.
  Anchors(arrowRect, Vector2{1.0f, 0.5f}, Vector2{1.0f, 0.5f});
  Size(arrowRect, Vector2{20.0f, 20.0f});
  Position(arrowRect, Vector2{-15.0f, 0.0f});
  Rect* templateRect = RectOf(templateObject);
  // Anchored along the root's bottom edge with its pivot at the top, the list hangs below the
  // control. The position of 2 lets it overlap the control slightly; it is as wide as the root and
  // 150 high.
  Anchors(templateRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f});
  Pivot(templateRect, Vector2{0.5f, 1.0f});
  Position(templateRect, Vector2{0.0f, 2.0f});
  Size(templateRect, Vector2{0.0f, 150.0f});
  Rect* viewportRect = RectOf(viewport);
  Stretch(viewportRect);
  // Leaves 18 units for the scrollbar. With the pivot at the upper left and the position at zero,
  // the whole gap falls on the right side instead of being split between both.
  Size(viewportRect, Vector2{-18.0f, 0.0f});
  Pivot(viewportRect, Vector2{0.0f, 1.0f});
  Rect* contentRect = RectOf(content);
  // Hung from the top of the viewport, so the content grows downwards as rows are added.
  Anchors(contentRect, Vector2{0.0f, 1.0f}, Vector2{1.0f, 1.0f});
  Pivot(contentRect, Vector2{0.5f, 1.0f});
  Position(contentRect, Vector2{0.0f, 0.0f});
  // The sample row is 20 high and centred in the 28, which leaves a margin of 4 above and below.
  Size(contentRect, Vector2{0.0f, 28.0f});
  Rect* itemRect = RectOf(item);
  Anchors(itemRect, Vector2{0.0f, 0.5f}, Vector2{1.0f, 0.5f});
  Size(itemRect, Vector2{0.0f, 20.0f});
  Rect* backgroundRect = RectOf(itemBackground);
  Stretch(backgroundRect);
  Size(backgroundRect, Vector2{0.0f, 0.0f});
  Rect* checkRect = RectOf(itemCheckmark);
  // Centred 10 in from the row's left edge, the 20 wide checkmark covers 0 to 20, and the label's
  // left inset of 20 starts right after it.
  Anchors(checkRect, Vector2{0.0f, 0.5f}, Vector2{0.0f, 0.5f});
  Size(checkRect, Vector2{20.0f, 20.0f});
  Position(checkRect, Vector2{10.0f, 0.0f});
  Rect* itemLabelRect = RectOf(itemLabel);
  Stretch(itemLabelRect);
  Offsets(itemLabelRect, Vector2{20.0f, 1.0f}, Vector2{-10.0f, -2.0f});

  // Switched off at the end, since the template is a pattern to copy and must not show while the
  // dropdown is closed.
  OrvexEngine_GameObject_SetActive(templateObject, false, nullptr);
  return root;
}

GameObject* OrvexEngine_UI_DefaultControls_CreateScrollView(TravikObject*, Resources resources, const MethodInfo*) {
  OrvexEngine_UI_DefaultControls_CreateScrollView_ResolveUsages();
  TravikClass* imageClass = OrvexEngine_UI_DefaultControls_CreateScrollView_use_imageClass;
  TravikClass* scrollbarClass = OrvexEngine_UI_DefaultControls_CreateScrollView_use_scrollbarClass;
  // Uses a size of its own instead of one of the shared element sizes, because the view needs room
  // for content and two scrollbars.
  GameObject* root = OrvexEngine_UI_DefaultControls_CreateUIElementRoot(nullptr, OrvexEngine_UI_DefaultControls_CreateScrollView_use_viewName, Vector2{200.0f, 200.0f}, nullptr);
  GameObject* viewport = Child(OrvexEngine_UI_DefaultControls_CreateScrollView_use_viewportName, root);
  GameObject* content = Child(OrvexEngine_UI_DefaultControls_CreateScrollView_use_contentName, viewport);

  GameObject* horizontalObject = OrvexEngine_UI_DefaultControls_CreateScrollbar(nullptr, resources, nullptr);
  Rename(horizontalObject, OrvexEngine_UI_DefaultControls_CreateScrollView_use_horizontalName);
  // Attached after the viewport, so the bars are drawn over the scrolled content.
  OrvexEngine_UI_DefaultControls_SetParentAndAlign(nullptr, horizontalObject, root, nullptr);
  Rect* horizontalRect = RectOf(horizontalObject);
  // Runs along the bottom edge over the full width. The size delta loses its 160 in x, which the
  // anchors now provide, and keeps the 20 in y as the bar's thickness.
  Anchors(horizontalRect, Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f});
  Pivot(horizontalRect, Vector2{0.0f, 0.0f});
  Size(horizontalRect, Vector2{0.0f, OrvexEngine_RectTransform_get_sizeDelta(horizontalRect, nullptr).y});

  GameObject* verticalObject = OrvexEngine_UI_DefaultControls_CreateScrollbar(nullptr, resources, nullptr);
  Rename(verticalObject, OrvexEngine_UI_DefaultControls_CreateScrollView_use_verticalName);
  OrvexEngine_UI_DefaultControls_SetParentAndAlign(nullptr, verticalObject, root, nullptr);
  auto* vertical = reinterpret_cast<OrvexEngine_UI_Scrollbar_o*>(FirstComponent(verticalObject, scrollbarClass));
  // Turns the bar and its layout from 160 by 20 to 20 by 160, so the x read further down is the
  // thickness. The horizontal bar needs no such call.
  OrvexEngine_UI_Scrollbar_SetDirection(Checked(vertical), kBottomToTop, true, nullptr);
  Rect* verticalRect = RectOf(verticalObject);
  // Runs down the right edge over the full height, with its pivot at the upper right so that it
  // lies inside the view.
  Anchors(verticalRect, Vector2{1.0f, 0.0f}, Vector2{1.0f, 1.0f});
  Pivot(verticalRect, Vector2{1.0f, 1.0f});
  Size(verticalRect, Vector2{OrvexEngine_RectTransform_get_sizeDelta(verticalRect, nullptr).x, 0.0f});

  Rect* viewportRect = RectOf(viewport);
  Stretch(viewportRect);
  // Fills the whole view at first; the scroll rect makes room for the bars it shows, as the
  // visibility mode set below asks.
  Size(viewportRect, Vector2{0.0f, 0.0f});
  Pivot(viewportRect, Vector2{0.0f, 1.0f});
  Rect* contentRect = RectOf(content);
  Anchors(contentRect, Vector2{0.0f, 1.0f}, Vector2{1.0f, 1.0f});
  // The content is as wide as the viewport and 300 high. In a view 200 high it therefore overflows
  // downwards and there is something to scroll from the start.
  Size(contentRect, Vector2{0.0f, 300.0f});
  // The pivot at the upper left keeps that corner in place when the content's size changes.
  Pivot(contentRect, Vector2{0.0f, 1.0f});

  auto* scrollRect = Add<OrvexEngine_UI_ScrollRect_o>(root, OrvexEngine_UI_DefaultControls_CreateScrollView_use_scrollRectClass);
  // Content and viewport are linked after their layout is set, followed by both bars.
  OrvexEngine_UI_ScrollRect_set_content(scrollRect, contentRect, nullptr);
  OrvexEngine_UI_ScrollRect_set_viewport(scrollRect, viewportRect, nullptr);
  OrvexEngine_UI_ScrollRect_set_horizontalScrollbar(scrollRect, reinterpret_cast<OrvexEngine_UI_Scrollbar_o*>(FirstComponent(horizontalObject, scrollbarClass)), nullptr);
  OrvexEngine_UI_ScrollRect_set_verticalScrollbar(scrollRect, vertical, nullptr);
  // Each bar hides when its direction has nothing to scroll, and the viewport then takes over the
  // space.
  OrvexEngine_UI_ScrollRect_set_horizontalScrollbarVisibility(scrollRect, kAutoHideAndExpandViewport, nullptr);
  OrvexEngine_UI_ScrollRect_set_verticalScrollbarVisibility(scrollRect, kAutoHideAndExpandViewport, nullptr);
  OrvexEngine_UI_ScrollRect_set_horizontalScrollbarSpacing(scrollRect, kScrollbarSpacing, nullptr);
  OrvexEngine_UI_ScrollRect_set_verticalScrollbarSpacing(scrollRect, kScrollbarSpacing, nullptr);
  // The translucent panel colour goes on the root, behind the viewport and the bars.
  AddTintedImage(root, imageClass, resources.background, K()->s_PanelColor);

  auto* mask = Add<OrvexEngine_UI_Mask_o>(viewport, OrvexEngine_UI_DefaultControls_CreateScrollView_use_maskClass);
  // The viewport's image gives the mask its shape without being drawn, so the root's background
  // shows behind the content.
  OrvexEngine_UI_Mask_set_showMaskGraphic(mask, false, nullptr);
  AddImage(viewport, imageClass, resources.mask, true);
  return root;
}
