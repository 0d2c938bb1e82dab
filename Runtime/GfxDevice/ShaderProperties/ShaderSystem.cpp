// Linked into every program that links the shader system, so that its tables come up with the engine's
// static initialisers whether or not anything else of this unit is referenced.
#include "Runtime/GfxDevice/ShaderProperties/ShaderSystem.h"

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"

void ShaderSystemInit() {
  CreateShaderKeywordTable();
  CreateShaderTagRegistry();
}

void ShaderSystemShutdown() {
  DestroyShaderKeywordTable();
  DestroyShaderTagRegistry();
}

namespace {
// The pass context's sheet names properties, so it comes before everything of order 0 that may set them.
StaticInitRegistrar gPassContextRegistrar([](void*) { CreateSharedPassContext(); },
                                          [](void*) { DestroySharedPassContext(); }, -1, nullptr);
StaticInitRegistrar gPropertyNamesRegistrar([](void*) { InitializePropertyNameRegistry(); },
                                            [](void*) { CleanupPropertyNameRegistry(); }, 0, nullptr);
StaticInitRegistrar gShaderSystemRegistrar([](void*) { ShaderSystemInit(); }, [](void*) { ShaderSystemShutdown(); }, 0,
                                           nullptr);
}  // namespace
