// The UI classes the engine registers; linked as an object library so that no archive drops it.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace {

constexpr ClassImplementation kUIClasses[] = {
    ImplementedClass<CanvasRenderer>({}, {.initialization = &CanvasRenderer::InitializeClass}),
    ImplementedClass<Canvas>({}, {.initialization = &Canvas::InitializeClass, .cleanup = &Canvas::CleanupClass}),
    ImplementedClass<CanvasGroup>(),
};

const ClassRegistrationUnit gUIClasses(kUIClasses);

}  // namespace
