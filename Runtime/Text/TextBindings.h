#pragma once
// The natives of the text classes, registered by TextBindings.inc: TextMesh's setters, a font's queries,
// and the script TextGenerator, whose managed object holds its native record's address in its first field.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

struct ColorRGBAf;
struct Rectf;

// The managed UIVertex class of the text module's class table (null when the engine assembly has none):
// the element class of every UIVertex list the engine fills.
ScriptingClassPtr GetUIVertexScriptingClass();

void TextMesh_Set_Custom_PropText(ScriptingObjectPtr self, ScriptingStringPtr text);
void TextMesh_Set_Custom_PropFont(ScriptingObjectPtr self, ScriptingObjectPtr font);
void TextMesh_Set_Custom_PropAnchor(ScriptingObjectPtr self, int32_t anchor);
void TextMesh_Set_Custom_PropCharacterSize(ScriptingObjectPtr self, float size);

ScriptingObjectPtr Font_Get_Custom_PropMaterial(ScriptingObjectPtr self);
bool Font_CUSTOM_HasCharacter(ScriptingObjectPtr self, uint16_t c);
bool Font_Get_Custom_PropDynamic(ScriptingObjectPtr self);
int32_t Font_Get_Custom_PropFontSize(ScriptingObjectPtr self);

void TextGenerator_CUSTOM_Init(ScriptingObjectPtr self);
void TextGenerator_CUSTOM_Dispose_cpp(ScriptingObjectPtr self);
// The arguments in the order of the script call; the valid flag.
bool TextGenerator_CUSTOM_INTERNAL_CALL_Populate_Internal_cpp(
    ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font, const ColorRGBAf* color, int32_t fontSize,
    float scaleFactor, float lineSpacing, int32_t style, bool richText, bool bestFit, int32_t minSize, int32_t maxSize,
    int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds, int32_t anchor, float extentsX,
    float extentsY, float pivotX, float pivotY, bool generateOutOfBounds, bool alignByGeometry);
void TextGenerator_CUSTOM_INTERNAL_get_rectExtents(ScriptingObjectPtr self, Rectf* out);
int32_t TextGenerator_Get_Custom_PropVertexCount(ScriptingObjectPtr self);
int32_t TextGenerator_Get_Custom_PropCharacterCount(ScriptingObjectPtr self);
int32_t TextGenerator_Get_Custom_PropLineCount(ScriptingObjectPtr self);
// Fill a script List of UIVertex, UICharInfo or UILineInfo with the native list: a null list raises
// "The results list cannot be null"; a backing array too short is replaced by one of exactly the count.
void TextGenerator_CUSTOM_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list);
void TextGenerator_CUSTOM_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list);
void TextGenerator_CUSTOM_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list);
