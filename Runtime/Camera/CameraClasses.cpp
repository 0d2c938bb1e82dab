// The rendering classes of cameras, lights and render settings the engine registers; linked as an
// object library so that no archive drops it. None is built yet: what is known is their former field
// names, and the render and lightmap settings have stand-ins that scenes hold as level managers.
#include "Runtime/Camera/RenderSettingsStandIn.h"
#include "Runtime/Objects/ClassRegistration.h"

namespace {

constexpr RenamedFieldEntry kCameraRenamedFields[] = {
    {"Camera", "is ortho graphic", "orthographic"},
};
constexpr RenamedFieldEntry kLightRenamedFields[] = {
    {"Light", "m_IndirectIntensity", "m_BounceIntensity"},
};
constexpr RenamedFieldEntry kRenderSettingsRenamedFields[] = {
    {"RenderSettings", "m_Ambient", "m_AmbientLight"},
    {"RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
};

constexpr ClassImplementation kCameraClasses[] = {
    UnbuiltClass(kClassIDCamera, kCameraRenamedFields),
    ImplementedClass<RenderSettings>(kRenderSettingsRenamedFields),
    ImplementedClass<LightmapSettings>(),
    UnbuiltClass(kClassIDLight, kLightRenamedFields),
};

const ClassRegistrationUnit gCameraClasses(kCameraClasses);

}  // namespace
