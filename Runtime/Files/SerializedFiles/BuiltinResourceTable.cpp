/*
 * Turns a fixed list of built-in objects into rows that carry instance IDs, then answers lookups
 * by class and name with a binary search over those rows. One global table is created and freed
 * through callbacks handed to a static-init registrar, and InitializeBuiltinResources needs that
 * table to exist because it dereferences the pointer unchecked. Filling asks the persistent
 * manager for an ID per entry, sorts once at the end and sets the flag that opens GetResource to
 * names beyond the essential ones. GetInstanceID only searches, while GetResource also resolves
 * the ID to an object and checks its class.
 */
#include "Runtime/Files/SerializedFiles/BuiltinResourceTable.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/PPtr.h"

namespace {

constexpr const char* kBuiltinResourceFilePath = "Library/orvex default resources";

// A name alone does not identify an entry: "Arial.ttf" appears three times, with class IDs 21, 128
// and 28 and a local ID for each. The class ID is therefore part of every lookup.
struct BuiltinEntry {
  int64_t localID;
  const char* name;
  int32_t classID;
};

// The engine's built-in objects, in registration order.
constexpr BuiltinEntry kBuiltinEntries[] = {
    {17, "Internal-ErrorShader.shader", 48},
    {62, "Camera-DepthNormalTexture.shader", 48},
    {64, "Internal-PrePassCollectShadows.shader", 48},
    {65, "Internal-CombineDepthNormals.shader", 48},
    {66, "Internal-BlitCopy.shader", 48},
    {68, "Internal-Clear.shader", 48},
    {69, "Internal-Colored.shader", 48},
    {70, "Internal-SplashShadowCaster.shader", 48},
    {71, "Internal-SplashShadowBlur.shader", 48},
    {72, "Internal-SplashShadowReceiver.shader", 48},
    {73, "Internal-SplashShadowReceiverSimple.shader", 48},
    {102, "Internal-Flare.shader", 48},
    {105, "Internal-Halo.shader", 48},
    {10001, "Soft.psd", 28},
    {9000, "Internal-GUITextureClip.shader", 48},
    {9001, "Internal-GUITextureClipText.shader", 48},
    {9002, "Internal-GUITexture.shader", 48},
    {9003, "Internal-GUITextureBlit.shader", 48},
    {10100, "Arial.ttf", 21},
    {10101, "Font.shader", 48},
    {10102, "Arial.ttf", 128},
    {10103, "Arial.ttf", 28},
    {10202, "Cube.fbx", 43},
    {10206, "New-Cylinder.fbx", 43},
    {10207, "New-Sphere.fbx", 43},
    {10208, "New-Capsule.fbx", 43},
    {10209, "New-Plane.fbx", 43},
    {10210, "Quad.fbx", 43},
    {10211, "icosphere.fbx", 43},
    {10212, "icosahedron.fbx", 43},
    {10213, "pyramid.fbx", 43},
    {10200, "Sphere.fbx", 43},
    {10203, "Cylinder.fbx", 43},
    {10204, "Plane.fbx", 43},
    {10205, "Capsule.fbx", 43},
    {10401, "EscToExit_back.png", 28},
    {10402, "EscToExit_text.png", 28},
    {10411, "WarningSign.psd", 28},
    {10753, "Sprites-Default.shader", 48},
    {10754, "Sprites-Default.mat", 21},
    {11000, "GameSkin/GameSkin.guiskin", 114},
    {11001, "GameSkin/box.png", 28},
    {11002, "GameSkin/button active.png", 28},
    {11003, "GameSkin/button hover.png", 28},
    {11004, "GameSkin/button on hover.png", 28},
    {11005, "GameSkin/button on.png", 28},
    {11006, "GameSkin/button.png", 28},
    {11007, "GameSkin/horizontal scrollbar thumb.png", 28},
    {11008, "GameSkin/horizontal scrollbar.png", 28},
    {11009, "GameSkin/horizontalslider.png", 28},
    {11010, "GameSkin/slider thumb active.png", 28},
    {11011, "GameSkin/slider thumb.png", 28},
    {11012, "GameSkin/slidert humb hover.png", 28},
    {11013, "GameSkin/toggle active.png", 28},
    {11014, "GameSkin/toggle hover.png", 28},
    {11015, "GameSkin/toggle on hover.png", 28},
    {11016, "GameSkin/toggle on.png", 28},
    {11017, "GameSkin/toggle on active.png", 28},
    {11018, "GameSkin/toggle.png", 28},
    {11019, "GameSkin/vertical scrollbar thumb.png", 28},
    {11020, "GameSkin/vertical scrollbar.png", 28},
    {11021, "GameSkin/verticalslider.png", 28},
    {11022, "GameSkin/window on.png", 28},
    {11023, "GameSkin/window.png", 28},
    {11024, "GameSkin/textfield.png", 28},
    {11025, "GameSkin/textfield on.png", 28},
    {11026, "GameSkin/textfield hover.png", 28},
    {11998, "DeveloperConsole", 115},
    {11999, "UserAuthorizationDialog", 115},
    {12001, "GUISkin", 115},
};

// What a table that is not filled yet still answers.
constexpr const char* kEssentialNames[] = {"Internal-Halo.shader", "Internal-GUITexture.shader", "Soft.psd",
                                           "UI/UI-Default.shader", "UI/UI-DefaultFont.shader", "Normal-Diffuse.shader"};

// Orders by name first and class ID second, so the three "Arial.ttf" rows end up as 21, 28, 128.
// Sort and GetInstanceID both use it; if they ordered rows differently, the binary search would
// miss rows that are present.
bool RowLess(const BuiltinResourceTable::Row& row, const char* name, int32_t classID) {
  const int order = std::strcmp(row.name, name);
  return order != 0 ? order < 0 : row.classID < classID;
}

// Null before CreateBuiltinResourceTable has run and again after DestroyBuiltinResourceTable.
BuiltinResourceTable* gBuiltinResources = nullptr;

void CreateBuiltinResourceTable(void*) {
  gBuiltinResources = NewObjectWithLabel<BuiltinResourceTable>(kMemResource, __FILE__, __LINE__);
}

void DestroyBuiltinResourceTable(void*) {
  DeleteObjectWithLabel(gBuiltinResources, kMemResource);
  gBuiltinResources = nullptr;
}

const StaticInitRegistrar gBuiltinResourceTableRegistrar(&CreateBuiltinResourceTable, &DestroyBuiltinResourceTable, 0,
                                                         nullptr);

}  // namespace

BuiltinResourceTable::BuiltinResourceTable() : m_Rows(kMemResource), m_ResourceFilePath(kBuiltinResourceFilePath) {}

BuiltinResourceTable::~BuiltinResourceTable() = default;

// Appends to whatever rows are there, so it expects an empty table, as after construction or
// UnloadAllResources.
void BuiltinResourceTable::RegisterBuiltinResources() {
  m_ResourceFilePath = kBuiltinResourceFilePath;
  // From here on GetResource looks up every name and logs an error for those it cannot deliver.
  m_Strict = true;
  for (const BuiltinEntry& entry : kBuiltinEntries) Register(entry.localID, entry.name, entry.classID);
  // The entries are listed out of name order, and the search is valid only after this sort.
  // Sorting moves whole rows, so each keeps the instance ID it was given.
  Sort();
}

// Leaves the rows unsorted: GetInstanceID can miss rows until Sort has run. The row stores the
// name pointer itself, so the text must outlive the row.
int32_t BuiltinResourceTable::Register(int64_t localID, const char* name, int32_t classID) {
  const int32_t instanceID = GetPersistentManager().InstanceIDFromPathAndLocalID(m_ResourceFilePath.c_str(), localID);
  m_Rows.push_back({name, classID, localID, instanceID});
  return instanceID;
}

void BuiltinResourceTable::Sort() {
  std::sort(m_Rows.begin(), m_Rows.end(), [](const Row& a, const Row& b) { return RowLess(a, b.name, b.classID); });
}

// The comparison captures the wanted name and class, so the 0 passed as the search value is
// ignored.
int32_t BuiltinResourceTable::GetInstanceID(int32_t classID, const char* name) const {
  const Row* found = std::lower_bound(m_Rows.begin(), m_Rows.end(), 0, [&](const Row& row, int) {
    return RowLess(row, name, classID);
  });
  // The search gives the first row not less than the wanted pair, which need not be equal to it.
  // Asking for "Arial.ttf" with class 43 lands on the row with class 128 and returns 0; asking
  // with class 28 matches exactly.
  if (found == m_Rows.end() || found->classID != classID || std::strcmp(found->name, name) != 0) return 0;
  return found->instanceID;
}

Object* BuiltinResourceTable::GetResource(int32_t classID, const char* name) const {
  // Only the name is compared here, not the class. An essential name passes on to the same lookup,
  // and the same error message, as in a filled table.
  if (!m_Strict && std::none_of(std::begin(kEssentialNames), std::end(kEssentialNames),
                                [&](const char* essential) { return std::strcmp(essential, name) == 0; }))
    return nullptr;
  Object* object = PPtr<Object>(GetInstanceID(classID, name)).Resolve();
  // The row must match the class exactly, but the resolved object may also be of a class derived
  // from the requested one.
  if (object != nullptr && IsDerivedFrom(object->GetClassID(), classID)) return object;
  const EngineString message = EngineString("The resource ") + name + " could not be loaded from the resource file!";
  ORVEX_LOG_ERROR(message.c_str());
  return nullptr;
}

// The rows hold the only instance IDs this table has for its objects, so they are cleared after
// the loop has used them.
void BuiltinResourceTable::UnloadAllResources() {
  for (const Row& row : m_Rows)
    if (Object* object = LookupObjectInMemory(row.instanceID)) DestroySingleObject(object);
  m_Rows.clear();
}

BuiltinResourceTable& GetBuiltinResourceTable() { return *gBuiltinResources; }

void InitializeBuiltinResources() { GetBuiltinResourceTable().RegisterBuiltinResources(); }
