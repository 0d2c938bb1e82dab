// The screen-space GUI element classes the engine registers; linked as an object library so that no
// archive drops it.
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Objects/ClassRegistration.h"

namespace {

constexpr ClassImplementation kGUIElementClasses[] = {
    ImplementedClass<GUIElement>(),
    ImplementedClass<GUILayer>({}, {.initialization = &GUILayer::InitializeClass, .cleanup = &GUILayer::CleanupClass}),
    ImplementedClass<GUITexture>(),
    ImplementedClass<GUIText>(),
};

const ClassRegistrationUnit gGUIElementClasses(kGUIElementClasses);

}  // namespace
