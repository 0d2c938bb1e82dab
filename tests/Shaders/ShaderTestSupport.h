#pragma once
// Shared by the shader tests: a full shut-down and second start-up of the shader system's tables in one
// process, and the colour space the sheets read.
#include <functional>

#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderSystem.h"

namespace shader_tests {

// In the order of the static clean-up and start-up: tables, names, then the pass context.
inline void ShutDownShaderSystem() {
  ShaderSystemShutdown();
  CleanupPropertyNameRegistry();
  DestroySharedPassContext();
}
inline void StartShaderSystem() {
  CreateSharedPassContext();
  InitializePropertyNameRegistry();
  ShaderSystemInit();
}
// Brings the tables back to what a fresh process has after start-up, names included.
inline void RestartShaderSystem() {
  ShutDownShaderSystem();
  ClearPropertyNameStartupQueue();
  StartShaderSystem();
}

// Runs the body on fresh tables, then again after another shut-down and start-up in the same process.
inline void RunAcrossRestart(const std::function<void()>& body) {
  RestartShaderSystem();
  body();
  ShutDownShaderSystem();
  StartShaderSystem();
  body();
}

class ColorSpaceScope {
 public:
  explicit ColorSpaceScope(int32_t space) : m_Saved(GetCachedActiveColorSpace()) { SetCachedActiveColorSpace(space); }
  ~ColorSpaceScope() { SetCachedActiveColorSpace(m_Saved); }

 private:
  int32_t m_Saved;
};

inline int32_t ID(const char* name) { return GetPropertyNameID(name); }

}  // namespace shader_tests
