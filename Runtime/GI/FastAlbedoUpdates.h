#pragma once
// A system's albedo and emission: rendered into its half-size images (the meta pass, dilated by chart
// and halved) and handed to the kit's buffers; and one renderer's emission set to a plain colour.
#include <cstdint>

#include "Platform/GI/GeoCore.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"

struct RadiosityData;

// Texels with alpha 0 take the alpha-weighted mean of their covered neighbours (3 x 3, fewer at the
// edges), of their own chart only when chart IDs are given; others are copied.
void DilatePass(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const int32_t* chartIDs);
// Per byte the mean (sum >> 2) of each 2 x 2 block, written from the start of the buffer.
void DownsampleHalf(uint8_t* pixels, int32_t width, int32_t height);
// passes dilations, then halvings halvings, the result (width >> halvings) x (height >> halvings) into
// destination.
void DilateAndDownsample(const uint8_t* image, int32_t width, int32_t height, int32_t halvings, int32_t passes,
                         uint8_t* destination, const int32_t* chartIDs);

bool UpdateSystemMaterials(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, bool renderEmission,
                           GIMaterialRenderer renderer);
bool SetInstanceEmissiveColor(const uint8_t key[32], RadiosityData& data, const float colour[4]);
