#pragma once
// A camera's own sky: a behaviour on the camera's game object holding the material that camera's sky is
// drawn with in place of the render settings' one. It does nothing by itself; the camera asks for it
// when it draws its sky (Camera::ResolveSkyboxMaterial), so it joins no manager. Main thread only.
#include <cstdint>

#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/NamedPPtr.h"

namespace Orvex {
class Material;
}

class Skybox : public Behaviour {
 public:
  using Super = Behaviour;
  static constexpr int kStaticClassID = kClassIDSkybox;

  Skybox(MemLabel label, CreationMode mode) : Behaviour(label, mode) {}
  ~Skybox() override;

  int GetClassID() const override { return kClassIDSkybox; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox");
  }

  void AddToManager() override {}
  void RemoveFromManager() override {}

  int32_t GetMaterialID() const { return m_CustomSkybox.GetInstanceID(); }
  void SetMaterialID(int32_t instanceID) { m_CustomSkybox.SetInstanceID(instanceID); }
  // The material the reference names, loading it when it lives in a file not read yet; null when the
  // reference is empty, dangling or names an object that is no material.
  Orvex::Material* GetMaterial() const;

 private:
  NamedPPtr<"PPtr<Material>"> m_CustomSkybox;
};
