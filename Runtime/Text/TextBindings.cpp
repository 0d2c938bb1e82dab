/*
 * Connects the script text classes to their native objects: small natives forward to TextMesh and
 * Font, and the TextGenerator group manages a native record whose address sits in the managed
 * object. Init creates that record, Populate fills it, the getters and list functions read it, and
 * Dispose deletes it. A table of script classes, built at first use and renewed through
 * class-cache callbacks, serves the list type checks and the call that tells script of a rebuilt
 * font texture.
 */
#include "Runtime/Text/TextBindings.h"

#include <cstring>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/Bindings/ScriptingLists.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextMesh.h"

namespace {

constexpr const char* kEngineAssembly = "OrvexEngine.dll";

// The script classes the text natives make arrays of, looked up once per class-cache build.
struct TextScriptingClasses {
  ScriptingClassPtr characterInfo = nullptr;
  ScriptingMethodPtr invokeTextureRebuilt = nullptr;
  ScriptingClassPtr textGenerator = nullptr;
  ScriptingClassPtr uiVertex = nullptr;
  ScriptingClassPtr uiCharInfo = nullptr;
  ScriptingClassPtr uiLineInfo = nullptr;
};

// Null before the first Classes() call and again after a cleanup; the next Classes() call then
// builds a new table.
TextScriptingClasses* gClasses = nullptr;
// Stays true once set, so the callbacks are registered a single time however often the table is
// dropped and rebuilt.
bool gCallbacksRegistered = false;

void CleanupTextScriptingClasses() {
  if (gClasses == nullptr) return;
  DeleteObjectWithLabel(gClasses, kMemScriptManager);
  gClasses = nullptr;
}

// The new table is filled completely before the old one is deleted, so a failed allocation leaves
// gClasses as it was.
void RebuildTextScriptingClasses() {
  auto* fresh = NewObjectWithLabel<TextScriptingClasses>(kMemScriptManager, __FILE__, __LINE__);
  if (fresh == nullptr) return;
  fresh->characterInfo = FindOptionalScriptingClass(kEngineAssembly, "OrvexEngine", "CharacterInfo");
  fresh->invokeTextureRebuilt = FindScriptingMethod(kEngineAssembly, "OrvexEngine", "Font", "InvokeTextureRebuilt_Internal");
  fresh->textGenerator = FindOptionalScriptingClass(kEngineAssembly, "OrvexEngine", "TextGenerator");
  fresh->uiVertex = FindOptionalScriptingClass(kEngineAssembly, "OrvexEngine", "UIVertex");
  fresh->uiCharInfo = FindOptionalScriptingClass(kEngineAssembly, "OrvexEngine", "UICharInfo");
  fresh->uiLineInfo = FindOptionalScriptingClass(kEngineAssembly, "OrvexEngine", "UILineInfo");
  CleanupTextScriptingClasses();
  gClasses = fresh;
}

// Gives a usable reference in every case: if the table could not be allocated, callers read null
// classes from kNone instead of following a null pointer.
const TextScriptingClasses& Classes() {
  if (gClasses == nullptr) {
    RebuildTextScriptingClasses();
    if (!gCallbacksRegistered) {
      gCallbacksRegistered = true;
      RegisterScriptingClassCacheCallbacks(&RebuildTextScriptingClasses, &CleanupTextScriptingClasses);
    }
  }
  static const TextScriptingClasses kNone;
  return gClasses != nullptr ? *gClasses : kNone;
}

// Returned by reference because Init and Dispose write the field as well as read it.
void*& HandleField(ScriptingObjectPtr self) { return reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle; }

NativeTextGenerator& SelfGenerator(ScriptingObjectPtr self) { return *ScriptingHandleToNative<NativeTextGenerator>(self); }

// The records are laid out as their script structs are, so the elements are copied as they are.
template <class Record>
void FillList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const dynamic_array<Record>& records) {
  if (list == nullptr) RaiseArgumentException("The results list cannot be null");
  ScriptingListFields fields;
  // The list must hold exactly the expected class, because the records are then copied raw in
  // steps of sizeof(Record); elements of another struct would receive bytes laid out for this one.
  if (!GetScriptingListFields(list, fields) || fields.elementClass != elementClass)
    RaiseArgumentException("The result list has to be a System.Collections.Generic.List of %s",
                           elementClass != nullptr ? ScriptingClassGetName(elementClass) : "the result's type");
  FillScriptingList(fields, elementClass, sizeof(Record), records.data(), static_cast<uint32_t>(records.size()));
}

}  // namespace

ScriptingClassPtr GetUIVertexScriptingClass() { return Classes().uiVertex; }

void TextMesh_Set_Custom_PropText(ScriptingObjectPtr self, ScriptingStringPtr text) {
  ScriptingObjectToNative<TextMesh>(self)->SetText(ScriptingStringToStdString(text).c_str());
}

void TextMesh_Set_Custom_PropFont(ScriptingObjectPtr self, ScriptingObjectPtr font) {
  // The font is handed over as an instance ID, with 0 for no font.
  ScriptingObjectToNative<TextMesh>(self)->SetFont(font != nullptr ? ScriptingObjectGetInstanceID(font) : 0);
}

void TextMesh_Set_Custom_PropAnchor(ScriptingObjectPtr self, int32_t anchor) {
  // The stored anchor is 16 bits.
  ScriptingObjectToNative<TextMesh>(self)->SetAnchor(static_cast<int16_t>(anchor));
}

void TextMesh_Set_Custom_PropCharacterSize(ScriptingObjectPtr self, float size) {
  ScriptingObjectToNative<TextMesh>(self)->SetCharacterSize(size);
}

ScriptingObjectPtr Font_Get_Custom_PropMaterial(ScriptingObjectPtr self) {
  Font* font = ScriptingObjectToNative<Font>(self);
  // The material is resolved through its instance ID as a plain Object, so the wrapper lookup
  // works on the base type.
  return GetScriptingWrapperForObject(PPtr<Object>(font->m_DefaultMaterial.GetInstanceID()).Resolve());
}

bool Font_CUSTOM_HasCharacter(ScriptingObjectPtr self, uint16_t c) {
  return ScriptingObjectToNative<Font>(self)->HasCharacter(c, 0, 0);
}

bool Font_Get_Custom_PropDynamic(ScriptingObjectPtr self) { return ScriptingObjectToNative<Font>(self)->IsDynamic(); }

int32_t Font_Get_Custom_PropFontSize(ScriptingObjectPtr self) { return ScriptingObjectToNative<Font>(self)->m_FontSize; }

// Has to run before the other TextGenerator natives, which take the record from the handle field.
// The record is allocated under kMemFont and must be deleted under the same label, as Dispose
// does.
void TextGenerator_CUSTOM_Init(ScriptingObjectPtr self) {
  if (self == nullptr) RaiseNullException("GetRef");
  auto* generator = NewObjectWithLabel<NativeTextGenerator>(kMemFont, __FILE__, __LINE__);
  if (generator == nullptr) RaiseNullException("GetRef");
  HandleField(self) = generator;
}

void TextGenerator_CUSTOM_Dispose_cpp(ScriptingObjectPtr self) {
  if (self == nullptr) return;
  auto* generator = static_cast<NativeTextGenerator*>(HandleField(self));
  // Cleared before the deletion, so a second Dispose finds null and does nothing.
  HandleField(self) = nullptr;
  if (generator != nullptr) DeleteObjectWithLabel(generator, kMemFont);
}

bool TextGenerator_CUSTOM_INTERNAL_CALL_Populate_Internal_cpp(
    ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font, const ColorRGBAf* color, int32_t fontSize,
    float scaleFactor, float lineSpacing, int32_t style, bool richText, bool bestFit, int32_t minSize, int32_t maxSize,
    int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds, int32_t anchor, float extentsX,
    float extentsY, float pivotX, float pivotY, bool generateOutOfBounds, bool alignByGeometry) {
  NativeTextGenerator& generator = SelfGenerator(self);
  // A null font is let through here: PopulateTextGenerator then clears the valid flag and returns,
  // and script gets false.
  Font* native = ScriptingObjectToNativeOrNull<Font>(font);
  const EngineString utf8 = ScriptingStringToStdString(text);
  PopulateTextGenerator(generator, utf8.c_str(), utf8.size(), native, *color, fontSize, scaleFactor, lineSpacing,
                        static_cast<uint32_t>(style), richText, bestFit, minSize, maxSize, verticalOverflow,
                        horizontalOverflow, updateBounds, anchor, extentsX, extentsY, pivotX, pivotY,
                        generateOutOfBounds, alignByGeometry);
  // The fit result of the call above is not what script receives: text too large for its rectangle
  // still fills the lists and gives true.
  return generator.valid;
}

void TextGenerator_CUSTOM_INTERNAL_get_rectExtents(ScriptingObjectPtr self, Rectf* out) {
  const NativeTextGenerator& generator = SelfGenerator(self);
  *out = Rectf(0, 0, generator.rectExtents[0], generator.rectExtents[1]);
}

// The lists can still hold an earlier result while valid is false, so the counts answer 0 then
// instead of the list sizes.
int32_t TextGenerator_Get_Custom_PropVertexCount(ScriptingObjectPtr self) {
  const NativeTextGenerator& generator = SelfGenerator(self);
  return generator.valid ? generator.vertexCount : 0;
}

// The layout also records the position after the last character, so a text of 3 characters laid
// out to its end counts 4.
int32_t TextGenerator_Get_Custom_PropCharacterCount(ScriptingObjectPtr self) {
  const NativeTextGenerator& generator = SelfGenerator(self);
  return generator.valid ? static_cast<int32_t>(generator.characters.size()) : 0;
}

int32_t TextGenerator_Get_Custom_PropLineCount(ScriptingObjectPtr self) {
  const NativeTextGenerator& generator = SelfGenerator(self);
  return generator.valid ? static_cast<int32_t>(generator.lines.size()) : 0;
}

// The class and the record list have to be named as a matching pair: FillList checks the script
// list against the class but takes the element size from the record.
void TextGenerator_CUSTOM_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list) {
  FillList(list, Classes().uiVertex, SelfGenerator(self).vertices);
}

void TextGenerator_CUSTOM_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list) {
  FillList(list, Classes().uiCharInfo, SelfGenerator(self).characters);
}

void TextGenerator_CUSTOM_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list) {
  FillList(list, Classes().uiLineInfo, SelfGenerator(self).lines);
}

namespace {

// The managed font's static rebuilt method, with the font's wrapper; an exception is logged by the call.
void InvokeTextureRebuilt(Font& font) {
  // Without a scripting manager there is no managed side to tell, so the class table is not built
  // either.
  if (GetScriptingManagerPtr() == nullptr) return;
  ScriptingMethodPtr method = Classes().invokeTextureRebuilt;
  ScriptingObjectPtr wrapper = GetScriptingWrapperForObject(&font);
  if (method == nullptr || wrapper == nullptr) return;
  ScriptingInvocation invocation(method);
  invocation.arguments.AddObject(wrapper);
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
}

// This pair goes to the registration unit below. Clearing the handler stops later texture rebuilds
// from calling into script.
void ConnectFontsToScripting() { SetFontTextureRebuiltHandler(&InvokeTextureRebuilt); }
void DisconnectFontsFromScripting() { SetFontTextureRebuiltHandler(nullptr); }

// The entries come from the included list, so a new native needs an entry there besides its
// definition above.
const InternalCallEntry kTextCalls[] = {
#include "Runtime/Text/TextBindings.inc"
};
const InternalCallRegistrationUnit gTextCalls(kTextCalls, {&ConnectFontsToScripting, &DisconnectFontsFromScripting});

}  // namespace
