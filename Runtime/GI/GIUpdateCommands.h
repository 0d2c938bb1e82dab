#pragma once
// The commands the engine builds for the kit (parameters of systems and probe sets, lights) and the
// engine's lights as the realtime GI sees them. Main thread only.
#include <cstdint>

#include "Platform/GI/EnlightenUpdate.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GI/GuidContainers.h"

class Light;
class EnlightenRuntimeManager;

// Gamma to linear: v <= 0.04045 v / 12.92; v < 1 ((v + 0.055) / 1.055)^2.4; 1 stays 1; above 1 v^2.2.
float GammaToLinearGI(float v);

void EnqueueSetSystemParameter(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& system,
                               const Geo::GeoGuid& parameter, void (Enlighten::BaseSystem::*setter)(Geo::GeoGuid));
void EnqueueSetParameter(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& probeSet,
                         const Geo::GeoGuid& parameter, void (Enlighten::BaseProbeSet::*setter)(Geo::GeoGuid));
void EnqueueSetParameter(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& system,
                         const Enlighten::SystemAlbedoData& albedo);

// True when a command was issued: spot, point and directional lights with a bounce intensity.
bool UpdateEnlightenLight(const Geo::GeoGuid& lightHash, const Light* light,
                          Enlighten::MultithreadCpuUpdateManager* manager, EnlightenRuntimeManager& runtime);

Light* FindLightByInstanceID(int32_t instanceID);
// Enabled, non-persistent lights on active game objects whose mode b has (b AND mask) = b (an area
// light counts as 2).
size_t GatherLights(dynamic_array<Light*>& lights, int32_t mask);
Geo::GeoGuid ComputeLightHash(const Light& light);
// The gathered lights (mask 4) keyed by their hashes, valued by their instance IDs.
void GatherLightSet(GuidSet<int32_t>& lights);
