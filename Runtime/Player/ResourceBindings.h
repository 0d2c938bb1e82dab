#pragma once
// The natives behind the managed Resources (assets loaded by path from the resource manager's table),
// TextAsset and Sprite, and the sprite queries of Sprites.DataUtility, registered by
// ResourceBindings.inc. Main thread only.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

struct AABB;
struct ColorRGBAf;
struct Rectf;
struct Vector2f;
struct Vector4f;

// Backslashes in the path become slashes and case is ignored; of the entries of that path the first
// whose object is of the type, or a game object carrying a component of it, is the result. A null type
// raises System.NullReferenceException "(null)"; a path that matches nothing gives null.
ScriptingObjectPtr Resources_CUSTOM_Load(ScriptingStringPtr path, ScriptingObjectPtr systemType);
ScriptingObjectPtr Resources_CUSTOM_UnloadUnusedAssets();

// The content up to its first NUL byte, as UTF-8.
ScriptingStringPtr TextAsset_Get_Custom_PropText(ScriptingObjectPtr self);
// Every byte of the content.
ScriptingArrayPtr TextAsset_Get_Custom_PropBytes(ScriptingObjectPtr self);

// Null for a null or destroyed texture. A rectangle with a negative corner or size, or one reaching past
// the texture's data, raises System.ArgumentException "Could not create sprite (...) from a WxH texture.".
ScriptingObjectPtr Sprite_CUSTOM_INTERNAL_CALL_Create(ScriptingObjectPtr texture, const Rectf* rect, const Vector2f* pivot,
                                                      float pixelsPerUnit, uint32_t extrude, int32_t meshType,
                                                      const Vector4f* border);
void Sprite_CUSTOM_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* out);
void Sprite_CUSTOM_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* out);
float Sprite_Get_Custom_PropPixelsPerUnit(ScriptingObjectPtr self);
ScriptingObjectPtr Sprite_Get_Custom_PropTexture(ScriptingObjectPtr self);
// A tightly packed sprite raises OrvexEngine.OrvexException "Sprite is not rectangle-packed. TextureRect
// is invalid.".
void Sprite_CUSTOM_INTERNAL_get_textureRect(ScriptingObjectPtr self, Rectf* out);
void Sprite_CUSTOM_INTERNAL_get_border(ScriptingObjectPtr self, Vector4f* out);
void DataUtility_CUSTOM_INTERNAL_CALL_GetInnerUV(ScriptingObjectPtr sprite, Vector4f* out);
void DataUtility_CUSTOM_INTERNAL_CALL_GetOuterUV(ScriptingObjectPtr sprite, Vector4f* out);
void DataUtility_CUSTOM_INTERNAL_CALL_GetPadding(ScriptingObjectPtr sprite, Vector4f* out);
void DataUtility_CUSTOM_Internal_GetMinSize(ScriptingObjectPtr sprite, Vector2f* out);

// The sprite renderer's sprite (a change marks the renderer dirty and refreshes its texture properties;
// null sets none) and its colour (stored as given, read by the next draw).
ScriptingObjectPtr SpriteRenderer_CUSTOM_GetSprite_INTERNAL(ScriptingObjectPtr self);
void SpriteRenderer_CUSTOM_SetSprite_INTERNAL(ScriptingObjectPtr self, ScriptingObjectPtr sprite);
void SpriteRenderer_CUSTOM_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* out);
void SpriteRenderer_CUSTOM_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* value);
