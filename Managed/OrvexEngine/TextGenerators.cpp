// The script text generator: a generation is skipped while the text and settings are those of the last
// one, settings a font without its own glyph texture cannot honour are put back before the engine sees
// them, and each result list is read from the engine once per generation, on first use.
#include <algorithm>

#include "HandleFinalizer.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"

namespace {

using Generator = OrvexEngine_TextGenerator_o;
using Settings = OrvexEngine_TextGenerationSettings_t;

// Settings met again are usually the very same values, which are always near: only different ones pay
// for the tolerance.
inline bool Near(float a, float b) { return a == b || OrvexEngine_Mathf_Approximately(nullptr, a, b, nullptr); }

// Allocates the list object and gives it a backing array directly, without running a list
// constructor. The other fields keep whatever travik_object_new leaves in them. The capacity goes
// straight to the array allocation, so the caller has to pass one that is not negative.
template <class ListObject>
ListObject* NewList(TravikClass* listClass, TravikClass* elementClass, int32_t capacity) {
  // ListObject must be the struct that matches listClass, since the cast is unchecked;
  // elementClass must likewise be that list's element type.
  auto* list = reinterpret_cast<ListObject*>(travik_object_new(listClass));
  list->_items = travik_array_new(elementClass, capacity);
  return list;
}

}  // namespace

// Decides whether Populate may reuse the last result. Floats go through Near, so a tiny drift in
// colour, scale, spacing, extents or pivot does not force a new generation, while integers, enums
// and flags must match exactly. The font comes last and is compared with the engine's own equality
// operator, which runs only if the cheaper comparisons before it all matched.
bool OrvexEngine_TextGenerationSettings_Equals(Settings* self, Settings other, const MethodInfo*) {
  const Settings& a = *self;
  return Near(a.color.r, other.color.r) && Near(a.color.g, other.color.g) && Near(a.color.b, other.color.b) &&
         Near(a.color.a, other.color.a) && a.fontSize == other.fontSize && Near(a.scaleFactor, other.scaleFactor) &&
         a.resizeTextMinSize == other.resizeTextMinSize && a.resizeTextMaxSize == other.resizeTextMaxSize &&
         Near(a.lineSpacing, other.lineSpacing) && a.fontStyle == other.fontStyle && a.richText == other.richText &&
         a.textAnchor == other.textAnchor && a.alignByGeometry == other.alignByGeometry &&
         a.resizeTextForBestFit == other.resizeTextForBestFit && a.updateBounds == other.updateBounds &&
         a.horizontalOverflow == other.horizontalOverflow && a.verticalOverflow == other.verticalOverflow &&
         Near(a.generationExtents.x, other.generationExtents.x) && Near(a.generationExtents.y, other.generationExtents.y) &&
         Near(a.pivot.x, other.pivot.x) && Near(a.pivot.y, other.pivot.y) &&
         OrvexEngine_Object_op_Equality(nullptr, a.font, other.font, nullptr);
}

// With a capacity of 50 the main constructor reserves (50 + 1) x 4 = 204 vertices, 51 characters
// and 20 lines.
void OrvexEngine_TextGenerator_ctor_Default(Generator* self, const MethodInfo*) {
  OrvexEngine_TextGenerator_ctor(self, 50, nullptr);
}

// Checks the capacity before it allocates the three lists, and creates the native side last. The
// lists made here are the ones that get_verts, get_characters and get_lines later fill and hand
// out.
void OrvexEngine_TextGenerator_ctor(Generator* self, int32_t initialCapacity, const MethodInfo*) {
  // Has to come first: the class variables passed to NewList below are this method's resolved
  // usages.
  OrvexEngine_TextGenerator_ctor_ResolveUsages();
  System_Object_ctor(self, nullptr);
  // A list's capacity cannot be negative; (n + 1) x 4 past the int range would wrap into one.
  if (initialCapacity < 0 || initialCapacity > (0x7fffffff / 4) - 1)
    travik::vm::Exception::RaiseArgumentOutOfRangeException("initialCapacity");
  // Room for four vertices per character plus one extra group of four. The largest capacity let
  // through is 536870910, which gives 536870911 x 4 = 2147483644 and still fits an int32_t.
  self->m_Verts = NewList<System_Collections_Generic_List_1_OrvexEngine_UIVertex_o>(
      OrvexEngine_TextGenerator_ctor_use_vertsClass, OrvexEngine_TextGenerator_ctor_use_vertexClass,
      (initialCapacity + 1) * 4);
  self->m_Characters = NewList<System_Collections_Generic_List_1_OrvexEngine_UICharInfo_o>(
      OrvexEngine_TextGenerator_ctor_use_charactersClass, OrvexEngine_TextGenerator_ctor_use_characterClass,
      initialCapacity + 1);
  // The line list starts at a fixed 20 whatever the text capacity.
  self->m_Lines = NewList<System_Collections_Generic_List_1_OrvexEngine_UILineInfo_o>(
      OrvexEngine_TextGenerator_ctor_use_linesClass, OrvexEngine_TextGenerator_ctor_use_lineClass, 20);
  OrvexEngine_TextGenerator_Init(self, nullptr);
}

// Hands Dispose to the shared finalizer helper, so the native generator is also released for an
// object that was not disposed of explicitly.
void OrvexEngine_TextGenerator_Finalize(Generator* self, const MethodInfo*) {
  orvex_engine::ReleaseThenFinalize(self, [self] { OrvexEngine_TextGenerator_Dispose(self, nullptr); });
}

// The native release clears the pointer, so a second Dispose (the finalizer's) finds nothing.
void OrvexEngine_TextGenerator_Dispose(Generator* self, const MethodInfo*) {
  // A zero pointer means there is nothing native to release, for instance after an earlier
  // Dispose; the native call is then skipped.
  if (self->m_Ptr != 0) OrvexEngine_TextGenerator_Dispose_cpp(self, nullptr);
  self->m_Ptr = 0;
}

// Makes the next Populate generate again even for identical text and settings. The three cached
// flags stay as they are, so the list getters go on returning the last generation's results until
// that Populate runs.
void OrvexEngine_TextGenerator_Invalidate(Generator* self, const MethodInfo*) { self->m_HasGenerated = false; }

// Fills the caller's list straight from the engine. It neither reads nor sets m_CachedCharacters,
// so it asks the engine on each call and leaves the generator's own list alone; GetLines and
// GetVertices work the same way.
void OrvexEngine_TextGenerator_GetCharacters(Generator* self, System_Collections_Generic_List_1_OrvexEngine_UICharInfo_o* characters,
                                             const MethodInfo*) {
  OrvexEngine_TextGenerator_GetCharactersInternal(self, reinterpret_cast<TravikObject*>(characters), nullptr);
}

void OrvexEngine_TextGenerator_GetLines(Generator* self, System_Collections_Generic_List_1_OrvexEngine_UILineInfo_o* lines,
                                        const MethodInfo*) {
  OrvexEngine_TextGenerator_GetLinesInternal(self, reinterpret_cast<TravikObject*>(lines), nullptr);
}

void OrvexEngine_TextGenerator_GetVertices(Generator* self, System_Collections_Generic_List_1_OrvexEngine_UIVertex_o* vertices,
                                           const MethodInfo*) {
  OrvexEngine_TextGenerator_GetVerticesInternal(self, reinterpret_cast<TravikObject*>(vertices), nullptr);
}

// Measures by generating: it changes its own copy of the settings, populates, and reads the width
// of the resulting extents. The generation replaces the previous one, so the list getters now
// describe the measured text, and a later Populate with the caller's unchanged settings generates
// again if they differ from the ones set here.
float OrvexEngine_TextGenerator_GetPreferredWidth(Generator* self, TravikString* str, Settings settings, const MethodInfo*) {
  settings.horizontalOverflow = 1;
  settings.verticalOverflow = 1;
  // The measurement is read from the extents afterwards, so the generation is asked to update the
  // bounds whatever the caller chose.
  settings.updateBounds = true;
  // The success flag is dropped here; the width is read from the extents even when the generation
  // reports false.
  OrvexEngine_TextGenerator_Populate(self, str, settings, nullptr);
  return OrvexEngine_TextGenerator_get_rectExtents(self, nullptr).m_Width;
}

// Unlike GetPreferredWidth, this keeps the caller's horizontalOverflow, so the height is measured
// under the caller's own horizontal rule. Asking for width and then height may therefore cost two
// generations.
float OrvexEngine_TextGenerator_GetPreferredHeight(Generator* self, TravikString* str, Settings settings, const MethodInfo*) {
  settings.verticalOverflow = 1;
  settings.updateBounds = true;
  OrvexEngine_TextGenerator_Populate(self, str, settings, nullptr);
  return OrvexEngine_TextGenerator_get_rectExtents(self, nullptr).m_Height;
}

// The cached path returns the stored outcome, including false: a generation that failed is not
// tried again for the same text and settings until Invalidate is called.
bool OrvexEngine_TextGenerator_Populate(Generator* self, TravikString* str, Settings settings, const MethodInfo*) {
  // m_HasGenerated is tested first because m_LastString and m_LastSettings describe a generation
  // only once it is set.
  if (self->m_HasGenerated && System_String_Equals_Pair(nullptr, str, self->m_LastString, nullptr) &&
      OrvexEngine_TextGenerationSettings_Equals(&self->m_LastSettings, settings, nullptr))
    return self->m_LastValid;
  return OrvexEngine_TextGenerator_PopulateAlways(self, str, settings, nullptr);
}

// Generates without looking at the previous input. It records the new input and drops the cached
// lists before calling the engine, so a getter called afterwards reads the new results.
bool OrvexEngine_TextGenerator_PopulateAlways(Generator* self, TravikString* str, Settings settings, const MethodInfo*) {
  self->m_LastString = str;
  self->m_HasGenerated = true;
  self->m_CachedVerts = false;
  self->m_CachedCharacters = false;
  self->m_CachedLines = false;
  // Stores the settings as requested, before validation, because Populate compares against
  // requests. With a font that is not dynamic and a fontSize of 14, the engine gets 0 but 14 is
  // kept here; keeping the 0 would make the same request look different each time, generating and
  // warning again.
  self->m_LastSettings = settings;
  Settings s = OrvexEngine_TextGenerator_ValidatedSettings(self, settings, nullptr);
  // The colour is passed by address, so the local copy must live through the call. Mind the order
  // of the neighbouring arguments of equal type: vertical overflow comes before horizontal, and
  // extents and pivot are split into x and y.
  self->m_LastValid = OrvexEngine_TextGenerator_INTERNAL_CALL_Populate_Internal_cpp(
      nullptr, self, str, s.font, &s.color, s.fontSize, s.scaleFactor, s.lineSpacing, s.fontStyle, s.richText,
      s.resizeTextForBestFit, s.resizeTextMinSize, s.resizeTextMaxSize, s.verticalOverflow, s.horizontalOverflow,
      s.updateBounds, s.textAnchor, s.generationExtents.x, s.generationExtents.y, s.pivot.x, s.pivot.y,
      s.generateOutOfBounds, s.alignByGeometry, nullptr);
  return self->m_LastValid;
}

// A font that renders its glyphs on demand honours every setting; any other has one size and style,
// drawn from its texture, and cannot fit text by resizing it.
Settings OrvexEngine_TextGenerator_ValidatedSettings(Generator*, Settings settings, const MethodInfo*) {
  // Resolves the two warning strings used below, so it has to run before either is logged.
  OrvexEngine_TextGenerator_ValidatedSettings_ResolveUsages();
  // The font's existence is tested before its dynamic property, so a missing font is not queried;
  // it takes the same restricted path as a font that is not dynamic.
  if (OrvexEngine_Object_op_Implicit(nullptr, settings.font, nullptr) && OrvexEngine_Font_get_dynamic(settings.font, nullptr))
    return settings;
  // Size and style share one warning and are reset together. A request with size 14 and style 0
  // logs once and goes on with 0 and 0; one that already has both at 0 logs nothing.
  if (settings.fontSize != 0 || settings.fontStyle != 0) {
    OrvexEngine_Debug_LogWarning(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_TextGenerator_ValidatedSettings_use_sizeWarning),
                                 nullptr);
    settings.fontSize = 0;
    settings.fontStyle = 0;
  }
  if (settings.resizeTextForBestFit) {
    OrvexEngine_Debug_LogWarning(
        nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_TextGenerator_ValidatedSettings_use_bestFitWarning), nullptr);
    // Only the switch is turned off; the minimum and maximum resize sizes pass through unchanged.
    settings.resizeTextForBestFit = false;
  }
  return settings;
}

// Takes extents and pivot as vectors and splits them into the four floats that the next layer
// expects. This path touches none of the generator's cached state, so Populate's record of the
// last input and the cached flags are not updated by it.
bool OrvexEngine_TextGenerator_Populate_Internal(Generator* self, TravikString* str, OrvexEngine_Font_o* font,
                                                 OrvexEngine_Color_t color, int32_t fontSize, float scaleFactor,
                                                 float lineSpacing, int32_t style, bool richText, bool resizeTextForBestFit,
                                                 int32_t resizeTextMinSize, int32_t resizeTextMaxSize,
                                                 int32_t verticalOverFlow, int32_t horizontalOverflow, bool updateBounds,
                                                 int32_t anchor, OrvexEngine_Vector2_t extents, OrvexEngine_Vector2_t pivot,
                                                 bool generateOutOfBounds, bool alignByGeometry, const MethodInfo*) {
  return OrvexEngine_TextGenerator_Populate_Internal_cpp(
      self, str, font, color, fontSize, scaleFactor, lineSpacing, style, richText, resizeTextForBestFit,
      resizeTextMinSize, resizeTextMaxSize, verticalOverFlow, horizontalOverflow, updateBounds, anchor, extents.x,
      extents.y, pivot.x, pivot.y, generateOutOfBounds, alignByGeometry, nullptr);
}

// Turns the by-value colour into the address that the internal call takes; the parameter lives
// until that call returns.
bool OrvexEngine_TextGenerator_Populate_Internal_cpp(Generator* self, TravikString* str, OrvexEngine_Font_o* font,
                                                     OrvexEngine_Color_t color, int32_t fontSize, float scaleFactor,
                                                     float lineSpacing, int32_t style, bool richText,
                                                     bool resizeTextForBestFit, int32_t resizeTextMinSize,
                                                     int32_t resizeTextMaxSize, int32_t verticalOverFlow,
                                                     int32_t horizontalOverflow, bool updateBounds, int32_t anchor,
                                                     float extentsX, float extentsY, float pivotX, float pivotY,
                                                     bool generateOutOfBounds, bool alignByGeometry, const MethodInfo*) {
  return OrvexEngine_TextGenerator_INTERNAL_CALL_Populate_Internal_cpp(
      nullptr, self, str, font, &color, fontSize, scaleFactor, lineSpacing, style, richText, resizeTextForBestFit,
      resizeTextMinSize, resizeTextMaxSize, verticalOverFlow, horizontalOverflow, updateBounds, anchor, extentsX,
      extentsY, pivotX, pivotY, generateOutOfBounds, alignByGeometry, nullptr);
}

// Asks the engine on each call, unlike the three list getters, so it needs no cached flag.
OrvexEngine_Rect_t OrvexEngine_TextGenerator_get_rectExtents(Generator* self, const MethodInfo*) {
  OrvexEngine_Rect_t value{};
  OrvexEngine_TextGenerator_INTERNAL_get_rectExtents(self, &value, nullptr);
  return value;
}

// Returns the generator's own list, not a copy. A caller that keeps it shares it with later calls,
// which refill the same object after a new generation.
System_Collections_Generic_List_1_OrvexEngine_UIVertex_o* OrvexEngine_TextGenerator_get_verts(Generator* self, const MethodInfo*) {
  if (!self->m_CachedVerts) {
    OrvexEngine_TextGenerator_GetVerticesInternal(self, reinterpret_cast<TravikObject*>(self->m_Verts), nullptr);
    // Set after the read, so a read that raises leaves the flag false and the next call tries
    // again.
    self->m_CachedVerts = true;
  }
  return self->m_Verts;
}

// Has its own flag, so reading the characters does not also fetch vertices or lines.
System_Collections_Generic_List_1_OrvexEngine_UICharInfo_o* OrvexEngine_TextGenerator_get_characters(Generator* self,
                                                                                                     const MethodInfo*) {
  if (!self->m_CachedCharacters) {
    OrvexEngine_TextGenerator_GetCharactersInternal(self, reinterpret_cast<TravikObject*>(self->m_Characters), nullptr);
    self->m_CachedCharacters = true;
  }
  return self->m_Characters;
}

System_Collections_Generic_List_1_OrvexEngine_UILineInfo_o* OrvexEngine_TextGenerator_get_lines(Generator* self,
                                                                                                 const MethodInfo*) {
  // PopulateAlways clears this flag; a call before any generation also goes to the engine if the
  // flag is still false.
  if (!self->m_CachedLines) {
    OrvexEngine_TextGenerator_GetLinesInternal(self, reinterpret_cast<TravikObject*>(self->m_Lines), nullptr);
    self->m_CachedLines = true;
  }
  return self->m_Lines;
}

// Derives the count from the vertices, four to a character, with four vertices left out, and caps
// it at the length of the text.
int32_t OrvexEngine_TextGenerator_get_characterCountVisible(Generator* self, const MethodInfo*) {
  TravikString* last = self->m_LastString;
  if (last == nullptr || travik_string_length(last) == 0) return 0;
  // With 24 vertices this gives (24 - 4) / 4 = 5. With none it gives -4 / 4 = -1, which max raises
  // to 0. For a text of 3 characters, the 5 is then cut to 3 below.
  const int32_t quads = std::max(0, (OrvexEngine_TextGenerator_get_vertexCount(self, nullptr) - 4) / 4);
  return std::min(travik_string_length(last), quads);
}
