// The texture classes the engine registers; linked as an object library so that no archive drops it.
// The texture base's set-up makes the texture-ID map and its clean-up destroys it; the sprite's installs
// the tight-mesh builder.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/SpriteOutlineMesh.h"
#include "Runtime/Textures/Texture2D.h"

namespace {

// Sprites trace their tight meshes from their textures' pixels.
void InitializeSpriteClass() { SetSpriteTightMeshBuilder(&GenerateSpriteOutlineMesh); }
void CleanupSpriteClass() { SetSpriteTightMeshBuilder(nullptr); }

constexpr ClassImplementation kTexturesClasses[] = {
    ImplementedClass<Texture>({}, {&Texture::InitializeClass, nullptr, &Texture::CleanupClass}),
    ImplementedClass<Texture3D>(),
    ImplementedClass<Texture2D>(),
    ImplementedClass<Cubemap>(),
    ImplementedClass<RenderTexture>(),
    ImplementedClass<Sprite>({}, {&InitializeSpriteClass, nullptr, &CleanupSpriteClass}),
};

const ClassRegistrationUnit gTexturesClasses(kTexturesClasses);

}  // namespace
