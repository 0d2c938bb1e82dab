// The camera GUI layer's hit test, which the mouse messages to scripts ask; its body is the GUI module's
// (Runtime/IMGUI/IMGUIBindings.cpp), beside the other legacy elements' natives.
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/Mono/InternalCallRegistration.h"

namespace {

const InternalCallEntry kGUILayerCalls[] = {
#include "Runtime/IMGUI/GUILayerBindings.inc"
};
const InternalCallRegistrationUnit gGUILayerCalls(kGUILayerCalls);

}  // namespace
