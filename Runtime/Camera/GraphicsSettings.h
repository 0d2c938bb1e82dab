#pragma once
// The process-wide settings of the built-in render paths: the shaders of the deferred lighting and
// reflection passes, the shaders every build keeps, the shader variant collections warmed up at start
// and the per-platform switch for screen-space shadows. Loaded from "globalgamemanagers" into manager
// slot 6; read-only at run time. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedPPtr.h"

using ShaderRef = NamedPPtr<"PPtr<Shader>">;
using ShaderVariantCollectionRef = NamedPPtr<"PPtr<ShaderVariantCollection>">;

struct BuiltinShaderSettings {
  // Stored but not interpreted by any render path; kept as read.
  int32_t m_Mode = 1;
  ShaderRef m_Shader;

  static const char* GetTypeString() { return "BuiltinShaderSettings"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Shader, "m_Shader");
  }
};

struct PlatformShaderSettings {
  bool useScreenSpaceShadows = false;

  static const char* GetTypeString() { return "PlatformShaderSettings"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(useScreenSpaceShadows, "useScreenSpaceShadows");
    transfer.Align();
  }
};

class GraphicsSettings : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDGraphicsSettings;
  static constexpr int kSerializedVersion = 5;
  enum BuiltinShaderType : int32_t { kDeferredShading = 0, kDeferredReflections = 1, kLegacyDeferredLighting = 2 };

  GraphicsSettings(MemLabel label, CreationMode mode);
  ~GraphicsSettings() override;

  int GetClassID() const override { return kClassIDGraphicsSettings; }
  void AfterLoad(int mode) override { Super::AfterLoad(mode); }
  void SmartReset() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Warms up each preloaded collection that resolves, in list order (each at most once per load); the
  // others are passed over without a word. Run at the end of graphics start-up.
  void WarmUpPreloadedShaders();

  // Type 2 the legacy deferred lighting, 1 the deferred reflections, any other the deferred lighting.
  BuiltinShaderSettings& GetBuiltinShaderSettings(int32_t type);

  BuiltinShaderSettings m_Deferred;
  BuiltinShaderSettings m_DeferredReflections;
  BuiltinShaderSettings m_LegacyDeferred;
  dynamic_array<ShaderRef> m_AlwaysIncludedShaders;
  dynamic_array<ShaderVariantCollectionRef> m_PreloadedShaders;
  PlatformShaderSettings m_ShaderSettings;
};

GraphicsSettings* GetGraphicsSettingsPtr();
GraphicsSettings& GetGraphicsSettings();

template <class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_Deferred, "m_Deferred");
  transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
  transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
  transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
  transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
  transfer.Transfer(m_ShaderSettings, "m_ShaderSettings");
}
