// UI text: the font settings record and its repair after loading, the text graphic that lays its string
// out through the engine's text generator and copies the glyph quads into the vertex builder in canvas
// units, snapped with its alignment point, its layout sizes, and the tracker that re-dirties the texts of
// a font whose glyph texture the engine refilled.
#include "UI/GraphicSupport.h"
#include "vm/Runtime.h"

using namespace orvex_engine::ui;

namespace {

using FontData = OrvexEngine_UI_FontData_o;
using Text = OrvexEngine_UI_Text_o;
using Font = OrvexEngine_Font_o;
using Generator = OrvexEngine_TextGenerator_o;
using Settings = OrvexEngine_TextGenerationSettings_t;
using Map = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;
using TrackerStatics = OrvexEngine_UI_FontUpdateTracker_StaticFields;
using VertexList = System_Collections_Generic_List_1_OrvexEngine_UIVertex_o;
using RebuildCallback = System_Action_1_OrvexEngine_Font_o;

// Upper limit that loading puts on both the font size and the best-fit maximum. The setters do not
// consult it.
constexpr int32_t kLargestFontSize = 300;
// Starting capacity of a generator when the text is empty, and of the layout generator whatever
// the text holds.
constexpr int32_t kDefaultGeneratorCapacity = 50;

// The dirty marks and the geometry update are called by name through virtual dispatch, so an
// override in a class derived from Text runs instead of the Graphic version.
#define TEXT_GRAPHIC_VIRTUAL(self, name) ORVEX_UI_VIRTUAL(void, self, "OrvexEngine.UI", "Graphic", name, 0)

bool TextActive(Text* self) { return ORVEX_UI_VIRTUAL(bool, self, "OrvexEngine.EventSystems", "UIBehaviour", "IsActive", 0); }

void MarkVertices(Text* self) { TEXT_GRAPHIC_VIRTUAL(self, "SetVerticesDirty"); }
// For changes that can alter the room the text asks for as well as its glyphs. Changes that leave
// the preferred size alone go through MarkVertices.
void MarkVerticesAndLayout(Text* self) {
  TEXT_GRAPHIC_VIRTUAL(self, "SetVerticesDirty");
  TEXT_GRAPHIC_VIRTUAL(self, "SetLayoutDirty");
}

// Checks the text and then its settings record, so once a method has called this it reads
// self->m_FontData directly.
FontData* DataOf(Text* self) { return Checked(Checked(self)->m_FontData); }

// The setters of the font settings: a value equal to the stored one marks nothing.
template <class T>
void SetSetting(Text* self, T FontData::*field, T value, bool layoutToo) {
  // The record is fetched once and the field is reached through the member pointer, so the int,
  // bool and float setters share one path. The value is stored before anything is marked, so an
  // override run by the mark already reads the new setting.
  FontData* data = DataOf(self);
  if (data->*field == value) return;
  data->*field = value;
  if (layoutToo)
    MarkVerticesAndLayout(self);
  else
    MarkVertices(self);
}

// The static constructor creates the map, so it has to run before the static field is read. The
// other tracker methods get the map through here.
Map* Tracked(TravikClass* trackerClass) {
  travik::vm::Runtime::RunStaticConstructor(trackerClass);
  return reinterpret_cast<Map*>(static_cast<TrackerStatics*>(trackerClass->staticFields)->m_Tracked);
}

// Gives null for a font that has no entry. UntrackText drops a font's entry together with its last
// text, so null normally means that no text of this font is tracked.
orvex_engine::ObjectList* TextsOf(Map* tracked, Font* font) {
  TravikObject* found = nullptr;
  if (!System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(tracked, reinterpret_cast<TravikObject*>(font), &found, nullptr))
    return nullptr;
  return reinterpret_cast<orvex_engine::ObjectList*>(found);
}

// Compares references, not object equality, so a destroyed text can still be found and taken out.
// Gives -1 when the item is absent.
int32_t TextIndexIn(orvex_engine::ObjectList* list, TravikObject* item) {
  for (int32_t i = 0; i < orvex_engine::Count(list); ++i)
    if (orvex_engine::At(list, i) == item) return i;
  return -1;
}

// The caller must pass a valid index; there is no range check. Order is kept: removing index 1
// from [A, B, C] moves C down, clears the third slot and leaves a size of 2.
void RemoveTextAt(orvex_engine::ObjectList* list, int32_t index) {
  auto** items = static_cast<TravikObject**>(TravikArrayElements(list->_items));
  for (int32_t i = index; i + 1 < list->_size; ++i) items[i] = items[i + 1];
  // The vacated slot is cleared so that the array does not keep the removed text reachable for the
  // garbage collector.
  items[--list->_size] = nullptr;
  // The list is edited behind the back of its own methods, so the version has to be raised by hand
  // for a running enumerator to notice the change.
  ++list->_version;
}

// The tracker's one subscriber of the font event: a delegate over its static rebuild. Removal finds an
// equal delegate (the same method, no target), so a new one serves for both.
RebuildCallback* RebuildDelegate(TravikClass* callbackClass, const MethodInfo* rebuild) {
  // Allocation only reserves the object, so the entry points and the method are filled in by hand.
  // The target stays unset because the rebuild is static.
  auto* d = reinterpret_cast<RebuildCallback*>(travik_object_new(callbackClass));
  d->methodPointer = reinterpret_cast<void*>(rebuild->methodPointer);
  d->invokeEntry = reinterpret_cast<void*>(rebuild->invoker);
  d->method_ = const_cast<void*>(static_cast<const void*>(rebuild));
  return d;
}

Generator* NewGenerator(TravikClass* generatorClass, int32_t capacity) {
  // Allocating does not run a constructor. The explicit call after it is what gives the generator
  // its capacity.
  auto* generator = reinterpret_cast<Generator*>(travik_object_new(generatorClass));
  OrvexEngine_TextGenerator_ctor(generator, capacity, nullptr);
  return generator;
}

}  // namespace

// --- Font settings ---

void OrvexEngine_UI_FontData_ctor(FontData* self, const MethodInfo*) { System_Object_ctor(reinterpret_cast<TravikObject*>(Checked(self)), nullptr); }

// Builds a new record on each call, so every text gets its own copy and a setter on one text
// cannot change another.
FontData* OrvexEngine_UI_FontData_get_defaultFontData(TravikObject*, const MethodInfo*) {
  OrvexEngine_UI_FontData_get_defaultFontData_ResolveUsages();
  auto* data = reinterpret_cast<FontData*>(travik_object_new(OrvexEngine_UI_FontData_get_defaultFontData_use_fontDataClass));
  OrvexEngine_UI_FontData_ctor(data, nullptr);
  data->m_FontSize = 14;
  data->m_LineSpacing = 1.0f;
  data->m_FontStyle = 0;
  data->m_BestFit = false;
  data->m_MinSize = 10;
  data->m_MaxSize = 40;
  // Zero is the upper left anchor: GetTextAnchorPivot turns it into (0, 1).
  data->m_Alignment = 0;
  data->m_HorizontalOverflow = 0;
  data->m_VerticalOverflow = 0;
  data->m_RichText = true;
  data->m_AlignByGeometry = false;
  return data;
}

Font* OrvexEngine_UI_FontData_get_font(FontData* self, const MethodInfo*) { return Checked(self)->m_Font; }
void OrvexEngine_UI_FontData_set_font(FontData* self, Font* value, const MethodInfo*) { Checked(self)->m_Font = value; }
int32_t OrvexEngine_UI_FontData_get_fontSize(FontData* self, const MethodInfo*) { return Checked(self)->m_FontSize; }
// Stored as given, with no clamping and no dirty mark. The range is applied after loading, and the
// marking is done by the setters of Text.
void OrvexEngine_UI_FontData_set_fontSize(FontData* self, int32_t value, const MethodInfo*) { Checked(self)->m_FontSize = value; }
int32_t OrvexEngine_UI_FontData_get_fontStyle(FontData* self, const MethodInfo*) { return Checked(self)->m_FontStyle; }
void OrvexEngine_UI_FontData_set_fontStyle(FontData* self, int32_t value, const MethodInfo*) { Checked(self)->m_FontStyle = value; }
bool OrvexEngine_UI_FontData_get_bestFit(FontData* self, const MethodInfo*) { return Checked(self)->m_BestFit; }
void OrvexEngine_UI_FontData_set_bestFit(FontData* self, bool value, const MethodInfo*) { Checked(self)->m_BestFit = value; }
int32_t OrvexEngine_UI_FontData_get_minSize(FontData* self, const MethodInfo*) { return Checked(self)->m_MinSize; }
void OrvexEngine_UI_FontData_set_minSize(FontData* self, int32_t value, const MethodInfo*) { Checked(self)->m_MinSize = value; }
int32_t OrvexEngine_UI_FontData_get_maxSize(FontData* self, const MethodInfo*) { return Checked(self)->m_MaxSize; }
void OrvexEngine_UI_FontData_set_maxSize(FontData* self, int32_t value, const MethodInfo*) { Checked(self)->m_MaxSize = value; }
int32_t OrvexEngine_UI_FontData_get_alignment(FontData* self, const MethodInfo*) { return Checked(self)->m_Alignment; }
void OrvexEngine_UI_FontData_set_alignment(FontData* self, int32_t value, const MethodInfo*) { Checked(self)->m_Alignment = value; }
bool OrvexEngine_UI_FontData_get_alignByGeometry(FontData* self, const MethodInfo*) { return Checked(self)->m_AlignByGeometry; }
void OrvexEngine_UI_FontData_set_alignByGeometry(FontData* self, bool value, const MethodInfo*) { Checked(self)->m_AlignByGeometry = value; }
bool OrvexEngine_UI_FontData_get_richText(FontData* self, const MethodInfo*) { return Checked(self)->m_RichText; }
void OrvexEngine_UI_FontData_set_richText(FontData* self, bool value, const MethodInfo*) { Checked(self)->m_RichText = value; }
int32_t OrvexEngine_UI_FontData_get_horizontalOverflow(FontData* self, const MethodInfo*) { return Checked(self)->m_HorizontalOverflow; }
void OrvexEngine_UI_FontData_set_horizontalOverflow(FontData* self, int32_t value, const MethodInfo*) { Checked(self)->m_HorizontalOverflow = value; }
int32_t OrvexEngine_UI_FontData_get_verticalOverflow(FontData* self, const MethodInfo*) { return Checked(self)->m_VerticalOverflow; }
void OrvexEngine_UI_FontData_set_verticalOverflow(FontData* self, int32_t value, const MethodInfo*) { Checked(self)->m_VerticalOverflow = value; }
float OrvexEngine_UI_FontData_get_lineSpacing(FontData* self, const MethodInfo*) { return Checked(self)->m_LineSpacing; }
void OrvexEngine_UI_FontData_set_lineSpacing(FontData* self, float value, const MethodInfo*) { Checked(self)->m_LineSpacing = value; }

void OrvexEngine_UI_FontData_OnBeforeSerialize(FontData*, const MethodInfo*) {}

// The size first, then the bounds around it.
void OrvexEngine_UI_FontData_OnAfterDeserialize(FontData* self, const MethodInfo*) {
  // Both later clamps use the size as a limit, so it must be brought into range first. The result
  // is min <= size <= max <= 300. A loaded size of 14 with min 20 and max 5 becomes 14, 14, 14; a
  // size of 500 with min 20 and max 40 becomes 300, 20, 300.
  Checked(self)->m_FontSize = OrvexEngine_Mathf_Clamp_Int32(nullptr, self->m_FontSize, 0, kLargestFontSize, nullptr);
  self->m_MinSize = OrvexEngine_Mathf_Clamp_Int32(nullptr, self->m_MinSize, 0, self->m_FontSize, nullptr);
  self->m_MaxSize = OrvexEngine_Mathf_Clamp_Int32(nullptr, self->m_MaxSize, self->m_FontSize, kLargestFontSize, nullptr);
}

// --- Font update tracker ---

void OrvexEngine_UI_FontUpdateTracker_cctor(TravikObject*, const MethodInfo* method) {
  // Writes the static field directly rather than through Tracked, which would ask for this same
  // constructor to be run.
  auto* statics = static_cast<TrackerStatics*>(method->klass->staticFields);
  auto* map = reinterpret_cast<Map*>(travik_object_new(orvex_engine::FieldClass(method->klass, "m_Tracked")));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
  statics->m_Tracked = reinterpret_cast<decltype(statics->m_Tracked)>(map);
}

// Files the text under the font it has now, creating the font's list on first use. Tracking the
// same text twice has no further effect, and a text without a live font is not tracked.
void OrvexEngine_UI_FontUpdateTracker_TrackText(TravikObject*, Text* t, const MethodInfo*) {
  OrvexEngine_UI_FontUpdateTracker_TrackText_ResolveUsages();
  Font* font = OrvexEngine_UI_Text_get_font(t, nullptr);
  if (!Alive(font)) return;
  Map* tracked = Tracked(OrvexEngine_UI_FontUpdateTracker_TrackText_use_trackerClass);
  orvex_engine::ObjectList* texts = TextsOf(tracked, font);
  if (texts == nullptr) {
    // The count is read before the new font is added, so zero means this is the first font of all.
    // The tracker then subscribes once, and that one subscription serves every font added later.
    if (System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(tracked, nullptr) == 0)
      OrvexEngine_Font_add_textureRebuilt(nullptr,
                                          RebuildDelegate(OrvexEngine_UI_FontUpdateTracker_TrackText_use_callbackClass,
                                                          OrvexEngine_UI_FontUpdateTracker_TrackText_use_rebuild),
                                          nullptr);
    texts = orvex_engine::NewList(OrvexEngine_UI_FontUpdateTracker_TrackText_use_listClass);
    System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(tracked, reinterpret_cast<TravikObject*>(font),
                                                                            reinterpret_cast<TravikObject*>(texts), nullptr);
  }
  // The index test keeps each text in the list once. With a duplicate, one refill would invalidate
  // and mark the text twice, and a single untrack would leave a copy behind.
  if (TextIndexIn(texts, reinterpret_cast<TravikObject*>(t)) < 0) orvex_engine::Add(texts, reinterpret_cast<TravikObject*>(t));
}

// Receives the font event, which is raised for any font, and passes it on to the texts filed under
// that font. A font nobody tracks ends at the null test.
void OrvexEngine_UI_FontUpdateTracker_RebuildForFont(TravikObject*, Font* f, const MethodInfo*) {
  OrvexEngine_UI_FontUpdateTracker_RebuildForFont_ResolveUsages();
  orvex_engine::ObjectList* texts = TextsOf(Tracked(OrvexEngine_UI_FontUpdateTracker_RebuildForFont_use_trackerClass), f);
  if (texts == nullptr) return;
  // A text told may untrack itself (it was destroyed), which shortens the list under the walk.
  for (int32_t i = 0; i < orvex_engine::Count(texts); ++i) {
    auto* text = reinterpret_cast<Text*>(orvex_engine::At(texts, i));
    OrvexEngine_UI_Text_FontTextureChanged(text, nullptr);
    // If the text removed itself, its successor now sits at i, so the index steps back to visit
    // it. With [A, B, C] and A gone at i = 0, the slot holds B, i drops to -1 and the loop raises
    // it to 0 again. The count test comes first because the removed text may have been the last
    // one, leaving nothing at i to read.
    if (i < orvex_engine::Count(texts) && orvex_engine::At(texts, i) != reinterpret_cast<TravikObject*>(text)) --i;
  }
}

// Looks the list up by the font the text holds at this moment, so it has to run before that font
// is replaced.
void OrvexEngine_UI_FontUpdateTracker_UntrackText(TravikObject*, Text* t, const MethodInfo*) {
  OrvexEngine_UI_FontUpdateTracker_UntrackText_ResolveUsages();
  Font* font = OrvexEngine_UI_Text_get_font(t, nullptr);
  if (!Alive(font)) return;
  Map* tracked = Tracked(OrvexEngine_UI_FontUpdateTracker_UntrackText_use_trackerClass);
  orvex_engine::ObjectList* texts = TextsOf(tracked, font);
  if (texts == nullptr) return;
  // A text that is not in the list is no error; the method still goes on to check whether the list
  // is empty.
  if (const int32_t index = TextIndexIn(texts, reinterpret_cast<TravikObject*>(t)); index >= 0) RemoveTextAt(texts, index);
  if (orvex_engine::Count(texts) != 0) return;
  // An emptied list must not stay in the map, because the map's count decides when to subscribe
  // and unsubscribe. RebuildForFont may still be walking this list, but it holds its own reference
  // and stops at the zero count.
  System_Collections_Generic_Dictionary_2_Remove_System_Object_System_Object(tracked, reinterpret_cast<TravikObject*>(font), nullptr);
  // The last font has gone, so the subscription made for the first one is taken back. The next
  // TrackText finds a count of zero and subscribes again.
  if (System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(tracked, nullptr) == 0)
    OrvexEngine_Font_remove_textureRebuilt(nullptr,
                                           RebuildDelegate(OrvexEngine_UI_FontUpdateTracker_UntrackText_use_callbackClass,
                                                           OrvexEngine_UI_FontUpdateTracker_UntrackText_use_rebuild),
                                           nullptr);
}

// --- Text ---

void OrvexEngine_UI_Text_ctor(Text* self, const MethodInfo*) {
  OrvexEngine_UI_Text_ctor_ResolveUsages();
  // The settings, the string and the vertex array are set before the base constructor, as C# field
  // initialisers are, so code reached from that constructor already finds them.
  Checked(self)->m_FontData = OrvexEngine_UI_FontData_get_defaultFontData(nullptr, nullptr);
  self->m_Text = OrvexEngine_UI_Text_ctor_use_empty;
  // Four slots, one per corner of a glyph quad. OnPopulateMesh refills this array for each quad
  // instead of allocating a new one.
  self->m_TempVerts = travik_array_new(OrvexEngine_UI_Text_ctor_use_vertexClass, 4);
  OrvexEngine_UI_MaskableGraphic_ctor(self, nullptr);
  // Written after the base constructor so that this value is the one that stays.
  self->m_UseLegacyMeshGeneration = false;
}

// Created on first use and then kept. The capacity comes from the string held at that moment: 20
// characters give 20, an empty or null string gives 50. A longer string set later keeps the same
// generator.
Generator* OrvexEngine_UI_Text_get_cachedTextGenerator(Text* self, const MethodInfo*) {
  OrvexEngine_UI_Text_get_cachedTextGenerator_ResolveUsages();
  if (Checked(self)->m_TextCache == nullptr) {
    const int32_t length = self->m_Text != nullptr ? travik_string_length(self->m_Text) : 0;
    self->m_TextCache = NewGenerator(OrvexEngine_UI_Text_get_cachedTextGenerator_use_generatorClass, length != 0 ? length : kDefaultGeneratorCapacity);
  }
  return self->m_TextCache;
}

// Separate from the drawing generator, so measuring a preferred size does not overwrite the glyph
// quads laid out for the mesh.
Generator* OrvexEngine_UI_Text_get_cachedTextGeneratorForLayout(Text* self, const MethodInfo*) {
  OrvexEngine_UI_Text_get_cachedTextGeneratorForLayout_ResolveUsages();
  if (Checked(self)->m_TextCacheForLayout == nullptr)
    self->m_TextCacheForLayout = NewGenerator(OrvexEngine_UI_Text_get_cachedTextGeneratorForLayout_use_generatorClass, kDefaultGeneratorCapacity);
  return self->m_TextCacheForLayout;
}

// Tries the texture of the font's material first, since that is where the glyphs are, then the
// text's own material, and last the Graphic default. A missing font, material or texture just
// moves on to the next choice.
OrvexEngine_Texture_o* OrvexEngine_UI_Text_get_mainTexture(Text* self, const MethodInfo*) {
  Font* font = DataOf(self)->m_Font;
  if (Alive(font)) {
    OrvexEngine_Material_o* material = OrvexEngine_Font_get_material(font, nullptr);
    if (Alive(material)) {
      OrvexEngine_Texture_o* texture = OrvexEngine_Material_get_mainTexture(material, nullptr);
      if (Alive(texture)) return texture;
    }
  }
  if (Alive(self->m_Material)) return OrvexEngine_Material_get_mainTexture(self->m_Material, nullptr);
  return OrvexEngine_UI_Graphic_get_mainTexture(self, nullptr);
}

void OrvexEngine_UI_Text_FontTextureChanged(Text* self, const MethodInfo*) {
  // The managed object outlives the destroyed engine object, so its font can still be read and the
  // tracker can still find its entry.
  if (!Alive(Checked(self))) {
    OrvexEngine_UI_FontUpdateTracker_UntrackText(nullptr, self, nullptr);
    return;
  }
  // Set while OnPopulateMesh runs. It is tested before the generator is touched, because
  // invalidating here would discard the layout that method is working on.
  if (self->m_DisableFontTextureRebuiltCallback) return;
  // Comes before the active test, so an inactive text also drops quads whose texture coordinates
  // belong to the old glyph texture.
  OrvexEngine_TextGenerator_Invalidate(OrvexEngine_UI_Text_get_cachedTextGenerator(self, nullptr), nullptr);
  if (!TextActive(self)) return;
  // During a canvas rebuild the geometry is updated at once instead of marking the text dirty for
  // a rebuild that is already under way. Outside one, everything is marked and the update waits
  // for the next rebuild.
  if (OrvexEngine_UI_CanvasUpdateRegistry_IsRebuildingGraphics(nullptr, nullptr) || OrvexEngine_UI_CanvasUpdateRegistry_IsRebuildingLayout(nullptr, nullptr))
    TEXT_GRAPHIC_VIRTUAL(self, "UpdateGeometry");
  else
    TEXT_GRAPHIC_VIRTUAL(self, "SetAllDirty");
}

Font* OrvexEngine_UI_Text_get_font(Text* self, const MethodInfo*) { return DataOf(self)->m_Font; }

void OrvexEngine_UI_Text_set_font(Text* self, Font* value, const MethodInfo*) {
  if (SameObject(DataOf(self)->m_Font, value)) return;
  // The order matters: UntrackText finds the list through the current font. If the field changed
  // first, the text would stay in the old font's list and go on receiving its refills.
  OrvexEngine_UI_FontUpdateTracker_UntrackText(nullptr, self, nullptr);
  self->m_FontData->m_Font = value;
  OrvexEngine_UI_FontUpdateTracker_TrackText(nullptr, self, nullptr);
  TEXT_GRAPHIC_VIRTUAL(self, "SetAllDirty");
}

TravikString* OrvexEngine_UI_Text_get_text(Text* self, const MethodInfo*) { return Checked(self)->m_Text; }

// An emptied text marks only its vertices; any other new string its layout as well.
void OrvexEngine_UI_Text_set_text(Text* self, TravikString* value, const MethodInfo*) {
  OrvexEngine_UI_Text_set_text_ResolveUsages();
  Checked(self);
  if (value == nullptr || travik_string_length(value) == 0) {
    // Null and zero-length strings count as the same empty text, so going from one to the other
    // marks nothing.
    if (self->m_Text == nullptr || travik_string_length(self->m_Text) == 0) return;
    self->m_Text = OrvexEngine_UI_Text_set_text_use_empty;
    MarkVertices(self);
    return;
  }
  // Compares the characters, not the references, so setting an equal string on every frame costs
  // no rebuild.
  if (self->m_Text != nullptr && System_String_Equals_Pair(nullptr, self->m_Text, value, nullptr)) return;
  self->m_Text = value;
  MarkVerticesAndLayout(self);
}

bool OrvexEngine_UI_Text_get_supportRichText(Text* self, const MethodInfo*) { return DataOf(self)->m_RichText; }
void OrvexEngine_UI_Text_set_supportRichText(Text* self, bool value, const MethodInfo*) { SetSetting(self, &FontData::m_RichText, value, true); }
bool OrvexEngine_UI_Text_get_resizeTextForBestFit(Text* self, const MethodInfo*) { return DataOf(self)->m_BestFit; }
void OrvexEngine_UI_Text_set_resizeTextForBestFit(Text* self, bool value, const MethodInfo*) { SetSetting(self, &FontData::m_BestFit, value, true); }
int32_t OrvexEngine_UI_Text_get_resizeTextMinSize(Text* self, const MethodInfo*) { return DataOf(self)->m_MinSize; }
void OrvexEngine_UI_Text_set_resizeTextMinSize(Text* self, int32_t value, const MethodInfo*) { SetSetting(self, &FontData::m_MinSize, value, true); }
int32_t OrvexEngine_UI_Text_get_resizeTextMaxSize(Text* self, const MethodInfo*) { return DataOf(self)->m_MaxSize; }
void OrvexEngine_UI_Text_set_resizeTextMaxSize(Text* self, int32_t value, const MethodInfo*) { SetSetting(self, &FontData::m_MaxSize, value, true); }
int32_t OrvexEngine_UI_Text_get_alignment(Text* self, const MethodInfo*) { return DataOf(self)->m_Alignment; }
void OrvexEngine_UI_Text_set_alignment(Text* self, int32_t value, const MethodInfo*) { SetSetting(self, &FontData::m_Alignment, value, true); }
bool OrvexEngine_UI_Text_get_alignByGeometry(Text* self, const MethodInfo*) { return DataOf(self)->m_AlignByGeometry; }
// Where the glyphs sit moves, not how much room the text asks for.
void OrvexEngine_UI_Text_set_alignByGeometry(Text* self, bool value, const MethodInfo*) { SetSetting(self, &FontData::m_AlignByGeometry, value, false); }
int32_t OrvexEngine_UI_Text_get_fontSize(Text* self, const MethodInfo*) { return DataOf(self)->m_FontSize; }
void OrvexEngine_UI_Text_set_fontSize(Text* self, int32_t value, const MethodInfo*) { SetSetting(self, &FontData::m_FontSize, value, true); }
int32_t OrvexEngine_UI_Text_get_horizontalOverflow(Text* self, const MethodInfo*) { return DataOf(self)->m_HorizontalOverflow; }
void OrvexEngine_UI_Text_set_horizontalOverflow(Text* self, int32_t value, const MethodInfo*) { SetSetting(self, &FontData::m_HorizontalOverflow, value, true); }
int32_t OrvexEngine_UI_Text_get_verticalOverflow(Text* self, const MethodInfo*) { return DataOf(self)->m_VerticalOverflow; }
void OrvexEngine_UI_Text_set_verticalOverflow(Text* self, int32_t value, const MethodInfo*) { SetSetting(self, &FontData::m_VerticalOverflow, value, true); }
float OrvexEngine_UI_Text_get_lineSpacing(Text* self, const MethodInfo*) { return DataOf(self)->m_LineSpacing; }
void OrvexEngine_UI_Text_set_lineSpacing(Text* self, float value, const MethodInfo*) { SetSetting(self, &FontData::m_LineSpacing, value, true); }
int32_t OrvexEngine_UI_Text_get_fontStyle(Text* self, const MethodInfo*) { return DataOf(self)->m_FontStyle; }
void OrvexEngine_UI_Text_set_fontStyle(Text* self, int32_t value, const MethodInfo*) { SetSetting(self, &FontData::m_FontStyle, value, true); }

// A dynamic font renders at the canvas's scale; a fixed-size font's glyphs are scaled from its own size.
float OrvexEngine_UI_Text_get_pixelsPerUnit(Text* self, const MethodInfo*) {
  OrvexEngine_Canvas_o* canvas = OrvexEngine_UI_Graphic_get_canvas(Checked(self), nullptr);
  // Without a canvas there is no scale to follow, so one pixel counts as one unit.
  if (!Alive(canvas)) return 1.0f;
  Font* font = DataOf(self)->m_Font;
  // A text without a font takes the canvas scale too, so the font is only asked about its kind
  // when it is alive.
  if (!Alive(font) || OrvexEngine_Font_get_dynamic(font, nullptr)) return OrvexEngine_Canvas_get_scaleFactor(canvas, nullptr);
  const int32_t ownSize = OrvexEngine_Font_get_fontSize(font, nullptr);
  // Guards the division, and also keeps the result above zero, because OnPopulateMesh and the
  // preferred sizes divide by it.
  if (self->m_FontData->m_FontSize <= 0 || ownSize <= 0) return 1.0f;
  // A font made at size 32 and shown at 16 gives 2 pixels per unit, so its glyphs are drawn at
  // half their own size.
  return static_cast<float>(ownSize) / static_cast<float>(self->m_FontData->m_FontSize);
}

void OrvexEngine_UI_Text_OnEnable(Text* self, const MethodInfo*) {
  OrvexEngine_UI_MaskableGraphic_OnEnable(self, nullptr);
  // OnDisable took the text out of the tracker, so a refill in the meantime went unnoticed. The
  // cached layout is dropped so that the next mesh does not use outdated glyph positions in the
  // texture.
  OrvexEngine_TextGenerator_Invalidate(OrvexEngine_UI_Text_get_cachedTextGenerator(self, nullptr), nullptr);
  OrvexEngine_UI_FontUpdateTracker_TrackText(nullptr, self, nullptr);
}

void OrvexEngine_UI_Text_OnDisable(Text* self, const MethodInfo*) {
  OrvexEngine_UI_FontUpdateTracker_UntrackText(nullptr, self, nullptr);
  OrvexEngine_UI_MaskableGraphic_OnDisable(self, nullptr);
}

void OrvexEngine_UI_Text_UpdateGeometry(Text* self, const MethodInfo*) {
  // Without a live font there is nothing to lay out, so the base update, and with it the mesh
  // fill, is skipped.
  if (Alive(DataOf(self)->m_Font)) OrvexEngine_UI_Graphic_UpdateGeometry(self, nullptr);
}

// Sizes and best-fit bounds go to the generator only for a dynamic font, the one kind that renders at
// any size.
Settings OrvexEngine_UI_Text_GetGenerationSettings(Text* self, OrvexEngine_Vector2_t extents, const MethodInfo*) {
  FontData* data = DataOf(self);
  // Value initialisation matters here: for a fixed-size font the three sizes are not assigned
  // below and must reach the generator as 0.
  Settings s{};
  s.generationExtents = extents;
  if (Alive(data->m_Font) && OrvexEngine_Font_get_dynamic(data->m_Font, nullptr)) {
    s.fontSize = data->m_FontSize;
    s.resizeTextMinSize = data->m_MinSize;
    s.resizeTextMaxSize = data->m_MaxSize;
  }
  s.textAnchor = data->m_Alignment;
  s.alignByGeometry = data->m_AlignByGeometry;
  // The generator works in scaled pixels, so every caller has to divide its results by the same
  // pixelsPerUnit to get back to canvas units.
  s.scaleFactor = OrvexEngine_UI_Text_get_pixelsPerUnit(self, nullptr);
  s.color = OrvexEngine_UI_Graphic_get_color(self, nullptr);
  s.font = data->m_Font;
  s.pivot = OrvexEngine_RectTransform_get_pivot(OrvexEngine_UI_Graphic_get_rectTransform(self, nullptr), nullptr);
  s.richText = data->m_RichText;
  s.lineSpacing = data->m_LineSpacing;
  s.fontStyle = data->m_FontStyle;
  s.resizeTextForBestFit = data->m_BestFit;
  s.updateBounds = false;
  s.horizontalOverflow = data->m_HorizontalOverflow;
  s.verticalOverflow = data->m_VerticalOverflow;
  return s;
}

OrvexEngine_Vector2_t OrvexEngine_UI_Text_GetTextAnchorPivot(TravikObject*, int32_t anchor, const MethodInfo*) {
  if (anchor < 0 || anchor > 8) return OrvexEngine_Vector2_t{0.0f, 0.0f};
  // Anchors run row by row from the top left, three to a row. Anchor 5 has column 2 and row 1 and
  // gives (1, 0.5), the middle of the right edge; anchor 8 gives (1, 0), the lower right. Values
  // outside 0 to 8 give (0, 0).
  return OrvexEngine_Vector2_t{0.5f * static_cast<float>(anchor % 3), 1.0f - 0.5f * static_cast<float>(anchor / 3)};
}

void OrvexEngine_UI_Text_OnPopulateMesh(Text* self, OrvexEngine_UI_VertexHelper_o* toFill, const MethodInfo*) {
  // Leaves before the builder is cleared, so toFill keeps whatever it held.
  if (!Alive(DataOf(self)->m_Font)) return;
  // Laying out the string can make the font refill its texture and raise the event while this
  // method runs. The flag makes FontTextureChanged ignore that, and it is lowered again once the
  // quads are copied.
  self->m_DisableFontTextureRebuiltCallback = true;
  OrvexEngine_RectTransform_o* rect = OrvexEngine_UI_Graphic_get_rectTransform(self, nullptr);
  const OrvexEngine_Rect_t inputRect = OrvexEngine_RectTransform_get_rect(Checked(rect), nullptr);
  const Settings settings = OrvexEngine_UI_Text_GetGenerationSettings(self, {inputRect.m_Width, inputRect.m_Height}, nullptr);
  Generator* generator = OrvexEngine_UI_Text_get_cachedTextGenerator(self, nullptr);
  // Asks the virtual getter, so a derived class that overrides the text has its own string drawn.
  OrvexEngine_TextGenerator_Populate(generator, ORVEX_UI_VIRTUAL(TravikString*, self, "OrvexEngine.UI", "Text", "get_text", 0), settings, nullptr);

  const OrvexEngine_Vector2_t pivot = OrvexEngine_UI_Text_GetTextAnchorPivot(nullptr, self->m_FontData->m_Alignment, nullptr);
  // The anchor point within the rectangle, in canvas units. With XMin -50, a width of 100 and a
  // centred anchor, x is 0; with a right anchor it is 50.
  const OrvexEngine_Vector2_t refPoint{OrvexEngine_Mathf_Lerp(nullptr, inputRect.m_XMin, inputRect.m_XMin + inputRect.m_Width, pivot.x, nullptr),
                                       OrvexEngine_Mathf_Lerp(nullptr, inputRect.m_YMin, inputRect.m_YMin + inputRect.m_Height, pivot.y, nullptr)};
  const OrvexEngine_Vector2_t adjusted = OrvexEngine_UI_Graphic_PixelAdjustPoint(self, refPoint, nullptr);
  // How far pixel snapping moves the anchor point. The same shift goes to every vertex, so the
  // text moves as a whole and the spacing between glyphs is kept. A point moved from 10.3 to 10
  // shifts all vertices by -0.3.
  const OrvexEngine_Vector2_t roundingOffset{adjusted.x - refPoint.x, adjusted.y - refPoint.y};

  VertexList* verts = OrvexEngine_TextGenerator_get_verts(generator, nullptr);
  // At 2 pixels per unit this is 0.5, so a generator position of 30 becomes 15 canvas units.
  const float unitsPerPixel = 1.0f / OrvexEngine_UI_Text_get_pixelsPerUnit(self, nullptr);
  // The generator ends every text with one quad for the line break after the last line: not drawn.
  const int32_t vertCount = verts->_size - 4;
  const auto* source = static_cast<const OrvexEngine_UIVertex_t*>(TravikArrayElements(verts->_items));
  auto* quad = static_cast<OrvexEngine_UIVertex_t*>(TravikArrayElements(self->m_TempVerts));
  const bool snaps = roundingOffset.x != 0.0f || roundingOffset.y != 0.0f;
  OrvexEngine_UI_VertexHelper_Clear(Checked(toFill), nullptr);
  // Vertices come in groups of four, and i & 3 is the corner within the group. A list of 16 leaves
  // 12 after the line-break quad, which makes three quads. A list of four or fewer adds none.
  for (int32_t i = 0; i < vertCount; ++i) {
    const int32_t corner = i & 3;
    // Copies the whole vertex, so colour and texture coordinates carry over and only the position
    // changes. The generator's own list stays unscaled and can be used again for the next fill.
    quad[corner] = source[i];
    quad[corner].position.x *= unitsPerPixel;
    quad[corner].position.y *= unitsPerPixel;
    quad[corner].position.z *= unitsPerPixel;
    if (snaps) {
      // The shift is in canvas units, so it must be added after the scaling; before it, the
      // scaling would shrink or stretch the shift as well.
      quad[corner].position.x += roundingOffset.x;
      quad[corner].position.y += roundingOffset.y;
    }
    if (corner == 3) OrvexEngine_UI_VertexHelper_AddUIVertexQuad(toFill, self->m_TempVerts, nullptr);
  }
  self->m_DisableFontTextureRebuiltCallback = false;
}

// Nothing is prepared ahead of time: the preferred sizes below are measured each time they are
// read.
void OrvexEngine_UI_Text_CalculateLayoutInputHorizontal(Text*, const MethodInfo*) {}
void OrvexEngine_UI_Text_CalculateLayoutInputVertical(Text*, const MethodInfo*) {}
float OrvexEngine_UI_Text_get_minWidth(Text*, const MethodInfo*) { return 0.0f; }
float OrvexEngine_UI_Text_get_minHeight(Text*, const MethodInfo*) { return 0.0f; }
float OrvexEngine_UI_Text_get_flexibleWidth(Text*, const MethodInfo*) { return -1.0f; }
float OrvexEngine_UI_Text_get_flexibleHeight(Text*, const MethodInfo*) { return -1.0f; }
int32_t OrvexEngine_UI_Text_get_layoutPriority(Text*, const MethodInfo*) { return 0; }

// Measured on the stored string (not the virtual text), with the layout's own generator.
float OrvexEngine_UI_Text_get_preferredWidth(Text* self, const MethodInfo*) {
  // Zero extents, because the width is the result sought and no box should limit it.
  const Settings settings = OrvexEngine_UI_Text_GetGenerationSettings(self, {0.0f, 0.0f}, nullptr);
  return OrvexEngine_TextGenerator_GetPreferredWidth(OrvexEngine_UI_Text_get_cachedTextGeneratorForLayout(self, nullptr), self->m_Text, settings, nullptr) /
         OrvexEngine_UI_Text_get_pixelsPerUnit(self, nullptr);
}

float OrvexEngine_UI_Text_get_preferredHeight(Text* self, const MethodInfo*) {
  const OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(Checked(OrvexEngine_UI_Graphic_get_rectTransform(self, nullptr)), nullptr);
  // Height depends on where lines wrap, so the current width is passed and only the height is left
  // at 0. The rectangle's width must therefore be settled before this is read, or the height
  // belongs to the old width.
  const Settings settings = OrvexEngine_UI_Text_GetGenerationSettings(self, {r.m_Width, 0.0f}, nullptr);
  return OrvexEngine_TextGenerator_GetPreferredHeight(OrvexEngine_UI_Text_get_cachedTextGeneratorForLayout(self, nullptr), self->m_Text, settings, nullptr) /
         OrvexEngine_UI_Text_get_pixelsPerUnit(self, nullptr);
}
