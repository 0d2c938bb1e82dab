#include "Runtime/Player/ResourceBindings.h"

#include <cstring>

#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Mono/Bindings/ComponentSearchBindings.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Settings/PlayerScriptingCalls.h"
#include "Runtime/Settings/PreloadOperation.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

namespace {

ScriptingHandleObject* HandleOf(ScriptingObjectPtr object) { return reinterpret_cast<ScriptingHandleObject*>(object); }

Sprite& SpriteOf(ScriptingObjectPtr sprite) { return *ScriptingObjectToNative<Sprite>(sprite); }

}  // namespace

namespace {

struct ResourceSearch {
  ScriptingObjectPtr systemType;
  ScriptingClassPtr requested;
  ScriptingObjectPtr result;
};

bool AcceptResource(Object* object, void* context) {
  auto& search = *static_cast<ResourceSearch*>(context);
  ScriptingObjectPtr wrapper = GetScriptingWrapperForObject(object);
  if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), search.requested)) {
    search.result = wrapper;
  } else if (object->GetClassID() == kClassIDGameObject) {
    ComponentSearchSettings components;
    components.gameObject = static_cast<GameObject*>(object);
    components.systemType = search.systemType;
    components.singleResult = true;
    components.includeInactive = true;
    components.useSearchTypeAsArrayType = true;
    search.result = FindComponentsByType(components);
  }
  return search.result != nullptr;
}

}  // namespace

ScriptingObjectPtr Resources_CUSTOM_Load(ScriptingStringPtr path, ScriptingObjectPtr systemType) {
  if (systemType == nullptr) RaiseNullException("(null)");
  ResourceSearch search{systemType, ScriptingClassFromSystemType(systemType), nullptr};
  const EngineString text = path != nullptr ? ScriptingStringToStdString(path) : EngineString();
  const PlayerScriptingCalls& player = GetPlayerScriptingCalls();
  if (player.visitResources == nullptr) return nullptr;
  player.visitResources(text.view(), &AcceptResource, &search);
  return search.result;
}

ScriptingObjectPtr Resources_CUSTOM_UnloadUnusedAssets() {
  const PlayerScriptingCalls& player = GetPlayerScriptingCalls();
  if (player.unloadUnusedAssets == nullptr) return nullptr;
  PreloadManagerOperation* operation = player.unloadUnusedAssets();
  ScriptingObjectPtr handle = ScriptingObjectNew(GetCoreScriptingClasses().asyncOperation);
  HandleOf(handle)->nativeHandle = operation;
  return handle;
}

ScriptingStringPtr TextAsset_Get_Custom_PropText(ScriptingObjectPtr self) {
  const EngineString& content = ScriptingObjectToNative<TextAsset>(self)->GetScript();
  return ScriptingStringNewLen(content.c_str(), std::strlen(content.c_str()));
}

ScriptingArrayPtr TextAsset_Get_Custom_PropBytes(ScriptingObjectPtr self) {
  const EngineString& content = ScriptingObjectToNative<TextAsset>(self)->GetScript();
  ScriptingClassPtr byteClass = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Byte");
  ScriptingArrayPtr bytes = ScriptingArrayNew(byteClass, 1, static_cast<int>(content.size()));
  if (!content.empty()) std::memcpy(ScriptingArrayElementAddress(bytes, 0, 1), content.c_str(), content.size());
  return bytes;
}

ScriptingObjectPtr Sprite_CUSTOM_INTERNAL_CALL_Create(ScriptingObjectPtr texture, const Rectf* rect, const Vector2f* pivot,
                                                      float pixelsPerUnit, uint32_t extrude, int32_t meshType,
                                                      const Vector4f* border) {
  Texture2D* source = ScriptingObjectToNativeOrNull<Texture2D>(texture);
  if (source == nullptr) return nullptr;
  const int width = source->GetDataWidth();
  const int height = source->GetDataHeight();
  // A negative corner or size would place the sprite outside the texture as surely as a far edge past
  // its end does; the negated comparisons also refuse NaN.
  const bool inside = rect->x >= 0.0f && rect->y >= 0.0f && rect->width >= 0.0f && rect->height >= 0.0f &&
                      !(rect->x + rect->width > static_cast<float>(width)) &&
                      !(rect->y + rect->height > static_cast<float>(height));
  if (!inside)
    RaiseArgumentException("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", rect->x, rect->y,
                           rect->width, rect->height, width, height);
  auto* sprite = static_cast<Sprite*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register));
  sprite->Reset();
  sprite->AfterLoad(4);
  sprite->Initialize(source, *rect, *pivot, extrude, meshType, *border, false, pixelsPerUnit);
  sprite->AfterLoad(4);
  return GetScriptingWrapperForObject(sprite);
}

void Sprite_CUSTOM_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* out) { *out = SpriteOf(self).GetBounds(); }
void Sprite_CUSTOM_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* out) { *out = SpriteOf(self).GetRect(); }
float Sprite_Get_Custom_PropPixelsPerUnit(ScriptingObjectPtr self) { return SpriteOf(self).GetPixelsToUnits(); }

ScriptingObjectPtr Sprite_Get_Custom_PropTexture(ScriptingObjectPtr self) {
  return GetScriptingWrapperForObject(SpriteOf(self).GetRenderData().texture.Resolve());
}

void Sprite_CUSTOM_INTERNAL_get_textureRect(ScriptingObjectPtr self, Rectf* out) {
  const SpriteRenderData& data = SpriteOf(self).GetRenderData();
  if ((data.settingsRaw & 3u) == 1u) RaiseOrvexException("Sprite is not rectangle-packed. TextureRect is invalid.");
  *out = data.textureRect;
}

void Sprite_CUSTOM_INTERNAL_get_border(ScriptingObjectPtr self, Vector4f* out) { *out = SpriteOf(self).GetBorder(); }
void DataUtility_CUSTOM_INTERNAL_CALL_GetInnerUV(ScriptingObjectPtr sprite, Vector4f* out) {
  *out = SpriteOf(sprite).GetInnerUV();
}
void DataUtility_CUSTOM_INTERNAL_CALL_GetOuterUV(ScriptingObjectPtr sprite, Vector4f* out) {
  *out = SpriteOf(sprite).GetOuterUV();
}
void DataUtility_CUSTOM_INTERNAL_CALL_GetPadding(ScriptingObjectPtr sprite, Vector4f* out) {
  *out = SpriteOf(sprite).GetPadding();
}
void DataUtility_CUSTOM_Internal_GetMinSize(ScriptingObjectPtr sprite, Vector2f* out) {
  *out = SpriteOf(sprite).GetMinSize();
}

ScriptingObjectPtr SpriteRenderer_CUSTOM_GetSprite_INTERNAL(ScriptingObjectPtr self) {
  return GetScriptingWrapperForObject(ScriptingObjectToNative<SpriteRenderer>(self)->ResolveSprite());
}
void SpriteRenderer_CUSTOM_SetSprite_INTERNAL(ScriptingObjectPtr self, ScriptingObjectPtr sprite) {
  SpriteRenderer& renderer = *ScriptingObjectToNative<SpriteRenderer>(self);
  renderer.SetSprite(sprite != nullptr ? ScriptingObjectGetInstanceID(sprite) : 0);
}
void SpriteRenderer_CUSTOM_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* out) {
  *out = ScriptingObjectToNative<SpriteRenderer>(self)->GetColor();
}
void SpriteRenderer_CUSTOM_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* value) {
  ScriptingObjectToNative<SpriteRenderer>(self)->SetColor(*value);
}

namespace {

const InternalCallEntry kResourceCalls[] = {
#include "Runtime/Player/ResourceBindings.inc"
};
const InternalCallRegistrationUnit gResourceCalls(kResourceCalls);

}  // namespace
