// The text classes the engine registers; linked as an object library so that no archive drops it.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/TextMesh.h"

namespace {

// Keyed by the glyph record's own name, which fonts embed.
constexpr RenamedFieldEntry kFontRenamedFields[] = {
    {"CharacterInfo", "width", "advance"},
};

constexpr ClassImplementation kTextClasses[] = {
    ImplementedClass<Font>(kFontRenamedFields, {.initialization = &InitializeFontEngine, .cleanup = &ShutdownFontEngine}),
    ImplementedClass<TextMesh>({}, {.initialization = &TextMesh::InitializeClass}),
};

const ClassRegistrationUnit gTextClasses(kTextClasses);

}  // namespace
