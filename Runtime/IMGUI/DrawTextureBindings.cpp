/*
 * Carries a managed texture-drawing request into the GUI module: the entry point unpacks the
 * argument record into native rectangles, a colour and object pointers, and the table below it
 * registers the call with the scripting runtime.
 */
#include "Runtime/IMGUI/DrawTextureBindings.h"

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/IMGUI/GUIDrawing.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Textures/Texture.h"

using Orvex::Material;

void Graphics_CUSTOM_DrawTexture(const ScriptingDrawTextureArguments* arguments) {
  const ScriptingDrawTextureArguments& a = *arguments;
  const Rectf screen(a.screenRect[0], a.screenRect[1], a.screenRect[2], a.screenRect[3]);
  const Rectf source(a.sourceRect[0], a.sourceRect[1], a.sourceRect[2], a.sourceRect[3]);
  // A missing material goes on as null, which DrawGUITexture replaces with its built-in one; a
  // null texture draws nothing.
  DrawGUITexture(screen, ScriptingObjectToNativeOrNull<Texture>(a.texture), source, a.leftBorder, a.rightBorder,
                 a.topBorder, a.bottomBorder, ColorRGBA32(a.color[0], a.color[1], a.color[2], a.color[3]),
                 ScriptingObjectToNativeOrNull<Material>(a.material));
}

namespace {

const InternalCallEntry kDrawTextureCalls[] = {
#include "Runtime/IMGUI/DrawTextureBindings.inc"
};
const InternalCallRegistrationUnit gDrawTextureCalls(kDrawTextureCalls);

}  // namespace
