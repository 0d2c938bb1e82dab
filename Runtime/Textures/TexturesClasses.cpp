// The texture classes the engine registers; linked as an object library so that no archive drops it.
// The texture base's set-up makes the texture-ID map and installs the device's reload of every texture
// and release of every render texture after a lost context; its clean-up undoes both. The sprite's
// installs the tight-mesh builder.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

void InitializeTextureClass() {
  Texture::InitializeClass();
  InstallGfxResourceReloadHooks();
}
void CleanupTextureClass() {
  RemoveGfxResourceReloadHooks();
  Texture::CleanupClass();
}

constexpr ClassImplementation kTexturesClasses[] = {
    ImplementedClass<Texture>({}, {&InitializeTextureClass, nullptr, &CleanupTextureClass}),
    ImplementedClass<Texture3D>(),
    ImplementedClass<Texture2D>(),
    ImplementedClass<Cubemap>(),
    ImplementedClass<RenderTexture>(),
    ImplementedClass<Sprite>(),
};

const ClassRegistrationUnit gTexturesClasses(kTexturesClasses);

}  // namespace
