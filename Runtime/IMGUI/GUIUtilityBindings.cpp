// Registers the GUI pass's utility natives under the names the engine assembly declares; the natives are
// the GUI module's own.
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/Mono/InternalCallRegistration.h"

namespace {

const InternalCallEntry kGUIUtilityCalls[] = {
#include "Runtime/IMGUI/GUIUtilityBindings.inc"
};
const InternalCallRegistrationUnit gGUIUtilityCalls(kGUIUtilityCalls);

}  // namespace
