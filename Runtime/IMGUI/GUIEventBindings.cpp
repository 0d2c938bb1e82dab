// Registers the GUI event's natives under the names the engine assembly declares; the natives are the GUI
// module's own.
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/Mono/InternalCallRegistration.h"

namespace {

const InternalCallEntry kGUIEventCalls[] = {
#include "Runtime/IMGUI/GUIEventBindings.inc"
};
const InternalCallRegistrationUnit gGUIEventCalls(kGUIEventCalls);

}  // namespace
