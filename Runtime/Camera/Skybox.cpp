/*
 * Looks the sky material up by instance ID on each call, so no pointer is cached here.
 */
#include "Runtime/Camera/Skybox.h"

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Assets/Material.h"

Skybox::~Skybox() = default;

Orvex::Material* Skybox::GetMaterial() const { return PPtr<Orvex::Material>(m_CustomSkybox.GetInstanceID()).Get(); }

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Skybox)
