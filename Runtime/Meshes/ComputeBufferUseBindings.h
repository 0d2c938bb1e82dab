#pragma once
// The natives through which scripts hand compute buffers to materials, draws and random-write slots,
// bind render buffers as the render target, and read the sorting layers' ordinal values; registered by
// ComputeBufferUseBindings.inc. Main thread only.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

void Material_CUSTOM_SetBuffer(ScriptingObjectPtr self, ScriptingStringPtr propertyName, ScriptingObjectPtr buffer);
void Graphics_CUSTOM_DrawProceduralIndirect(int32_t topology, ScriptingObjectPtr argumentBuffer, int32_t argumentOffset);
void Graphics_CUSTOM_Internal_SetRandomWriteTargetBuffer(int32_t index, ScriptingObjectPtr buffer);
struct ScriptingRenderBuffer;
void Graphics_CUSTOM_Internal_SetRTSimple(ScriptingRenderBuffer* color, ScriptingRenderBuffer* depth, int32_t mipLevel,
                                         int32_t face);
int32_t SortingLayer_CUSTOM_GetLayerValueFromID(int32_t id);
