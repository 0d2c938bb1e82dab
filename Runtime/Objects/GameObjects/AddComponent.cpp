/*
 * Checks whether a component may be added to a game object, works out what must be created before
 * it, then creates and attaches the results. Entry points taking a class name or managed type
 * resolve it to a class ID plus an optional script class and call AddComponent. There
 * CollectComponentsToAdd recurses through the requirements without creating anything, and only if
 * it succeeds does AddComponentUnchecked run on the toAdd entries, in order. Native rules sit in
 * tables built on the first query; script facts come through hook tables that start out null, so
 * each hook is tested before its call.
 */
#include "Runtime/Objects/GameObjects/AddComponent.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"

namespace {

ComponentScriptingHooks gHooks = {};
GameObjectScriptingHooks gScriptingHooks = {};

// The rule tables. Rows are kept sorted and free of duplicates so that queries hand them out as they
// are and conflict reports name classes in ascending order.
struct ComponentRequirementTables {
  // Indexed directly by class ID, so an ID has to pass IsValidClassID before it reaches any of
  // these arrays.
  dynamic_array<int32_t> required[kClassIDCount];
  dynamic_array<int32_t> conflicting[kClassIDCount];
  bool allowMultiple[kClassIDCount] = {};
};

ComponentRequirementTables* gTables = nullptr;
bool gTablesBuilt = false;  // the guard byte: the tables are built once and never again
// Handed out by reference for class IDs outside the tables, so it needs static lifetime; a local
// row would dangle in the caller.
const dynamic_array<int32_t> gEmptyRow;

// With row {4, 9} and value 7, lower_bound stops at 9, index 1. The push gives {4, 9, 7}, and the
// rotate from index 1 moves the last element to the front of that range: {4, 7, 9}. A value
// already in the row changes nothing.
void InsertSorted(dynamic_array<int32_t>& row, int32_t value) {
  auto at = std::lower_bound(row.begin(), row.end(), value);
  if (at != row.end() && *at == value) return;
  // The position is kept as an index because push_back may reallocate the row and leave the
  // iterator dangling.
  const size_t index = static_cast<size_t>(at - row.begin());
  row.push_back(value);
  std::rotate(row.begin() + index, row.end() - 1, row.end());
}

// A rule on a class holds for every class derived from it, abstract ones included.
template <class RowOf>
void EnterForDerived(int classID, int32_t value, RowOf rowOf) {
  dynamic_array<int32_t> derived(kMemTempAlloc);
  // The false asks for abstract classes too; CanAutoAddRequiredComponent passes true to get only
  // the concrete ones.
  FindAllDerivedClasses(classID, derived, false);
  for (int32_t c : derived) InsertSorted(rowOf(c), value);
}

// Only the requiring side is spread over derived classes. The required class is stored as it is,
// and PendingDerivesFrom later accepts a pending class derived from it.
void AddComponentRequirement(int classID, int requiredClassID) {
  EnterForDerived(classID, requiredClassID, [](int c) -> dynamic_array<int32_t>& { return gTables->required[c]; });
}

void AddComponentConflict(int classID, int conflictingClassID) {
  if (classID == -1 || conflictingClassID == -1) return;
  EnterForDerived(classID, conflictingClassID,
                  [](int c) -> dynamic_array<int32_t>& { return gTables->conflicting[c]; });
}

// A check reads only the row of the class being added, so a rule entered one way would hold or not
// depending on which of the two components came first.
void AddConflictBothWays(int a, int b) {
  AddComponentConflict(a, b);
  AddComponentConflict(b, a);
}

// Rules are expanded to derived classes here and not at query time, so a class that
// FindAllDerivedClasses does not report at this moment gets no inherited entries in these tables.
void BuildTables() {
  gTables = NewObjectWithLabel<ComponentRequirementTables>(kMemBaseObject, __FILE__, __LINE__);

  // The order of these calls has no effect on the result: InsertSorted orders each row by class
  // ID, and that is the order in which requirements are later collected.
  for (int c : {kClassIDRenderer, kClassIDMeshFilter, kClassIDParticleSystem, kClassIDParticleSystemRenderer,
                kClassIDCamera, kClassIDLight, kClassIDSpriteRenderer, kClassIDRigidbody, kClassIDRigidbody2D,
                kClassIDCollider2D, kClassIDGUIElement, kClassIDAudioSource, kClassIDAudioListener, kClassIDTextMesh,
                kClassIDCollider, kClassIDCloth})
    AddComponentRequirement(c, kClassIDTransform);
  AddComponentRequirement(kClassIDTextMesh, kClassIDMeshRenderer);
  AddComponentRequirement(kClassIDJoint, kClassIDRigidbody);
  AddComponentRequirement(kClassIDFlareLayer, kClassIDCamera);
  AddComponentRequirement(kClassIDGUILayer, kClassIDCamera);
  AddComponentRequirement(kClassIDCanvas, kClassIDRectTransform);
  AddComponentRequirement(kClassIDCloth, kClassIDSkinnedMeshRenderer);

  AddConflictBothWays(kClassIDMeshFilter, kClassIDTextMesh);
  AddConflictBothWays(kClassIDMeshFilter, kClassIDSpriteRenderer);
  AddConflictBothWays(kClassIDMeshRenderer, kClassIDSpriteRenderer);
  // Keeps the two physics families apart: three classes against two, each pair in both directions,
  // makes twelve AddComponentConflict calls.
  for (int c : {kClassIDRigidbody, kClassIDCollider, kClassIDJoint}) {
    AddConflictBothWays(c, kClassIDRigidbody2D);
    AddConflictBothWays(c, kClassIDCollider2D);
  }

  // Unlike the rules above, this flag is set for exactly the listed IDs and does not pass to
  // derived classes.
  for (int c : {kClassIDMonoBehaviour, kClassIDAudioSource, kClassIDNetworkView, kClassIDBoxCollider,
                kClassIDSphereCollider, kClassIDCapsuleCollider, kClassIDMeshCollider, kClassIDCharacterJoint})
    gTables->allowMultiple[c] = true;
}

ComponentRequirementTables& Tables() {
  if (!gTablesBuilt) {
    gTablesBuilt = true;
    BuildTables();
  }
  return *gTables;
}

// Pointer and flag are cleared together. With the flag left set, the next Tables() call would
// dereference a null pointer; as it is, that call builds the tables again.
void FreeTables(void*) {
  DeleteObjectWithLabel(gTables, kMemBaseObject);
  gTables = nullptr;
  gTablesBuilt = false;
}

// Only the cleanup is handed over here; construction needs no callback because Tables() does it on
// demand.
const StaticInitRegistrar gTablesRegistrar(nullptr, &FreeTables, 0, nullptr);

bool IsValidClassID(int classID) { return classID >= 0 && classID < kClassIDCount; }

// Callers may pass null when they don't want the reason. Existing text is replaced, not extended.
void SetError(EngineString* error, const EngineString& text) {
  if (error != nullptr) *error = text;
}

// Never returns null, so the result can go straight to a %s format or to ClassNameToID.
const char* ManagedClassName(ScriptingClassPtr klass) {
  const char* name = gHooks.getClassName != nullptr && klass != nullptr ? gHooks.getClassName(klass) : nullptr;
  return name != nullptr ? name : "";
}

// Two nulls do not match, which keeps native components, whose script class is null, out of script
// comparisons. Without the hook only identical classes match.
bool IsSubclassOrSame(ScriptingClassPtr klass, ScriptingClassPtr base) {
  if (klass == nullptr || base == nullptr) return false;
  if (klass == base) return true;
  return gHooks.isSubclassOrSame != nullptr && gHooks.isSubclassOrSame(klass, base);
}

// The managed class an entry stands for: its script class, else the one registered for its class ID.
ScriptingClassPtr ManagedClassOf(int classID, ScriptingClassPtr scriptClass) {
  if (scriptClass != nullptr) return scriptClass;
  return gHooks.getManagedClassOfClassID != nullptr ? gHooks.getManagedClassOfClassID(classID) : nullptr;
}

bool PendingDerivesFrom(const ComponentsToAdd& pending, int classID) {
  for (const ComponentToAdd& entry : pending)
    if (IsDerivedFrom(entry.classID, classID)) return true;
  return false;
}

// The refusal text of a script asset whose status is not 0.
EngineString ScriptStatusError(Object& script, int status) {
  const char* name = script.GetName();
  // The order of the tests picks the text: status -3 wins over the editor script test, which wins
  // over the remaining codes. An editor script with status -4 is therefore reported as an editor
  // script, not as abstract.
  if (status == -3)
    return FormatString(
        "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the "
        "script!",
        name);
  if (gHooks.isEditorScript != nullptr && gHooks.isEditorScript(script))
    return FormatString(
        "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside "
        "the 'Editor' folder.",
        name);
  switch (status) {
    case -5:
      return FormatString("Can't add script behaviour %s. The script can't be an interface!", name);
    case -4:
      return FormatString("Can't add script behaviour %s. The script class can't be abstract!", name);
    case -1:
      return FormatString(
          "Script %s has not finished compilation yet. Please wait until compilation of the script has finished "
          "and try again.",
          name);
    case -6:
      return FormatString("Can't add script behaviour %s. Generic MonoBehaviours are not supported!", name);
    // Takes any other nonzero status, not just one particular code.
    default:
      return FormatString("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
  }
}

// The script's own rules: its asset's status, the single-instance attribute, its declared requirements.
bool CollectScriptRules(GameObject& gameObject, ScriptingClassPtr scriptClass, ComponentsToAdd& toAdd,
                        ComponentsToAdd& pending, EngineString* error) {
  Object* script =
      gHooks.findScriptForClass != nullptr && scriptClass != nullptr ? gHooks.findScriptForClass(scriptClass) : nullptr;
  // A class without a script asset skips the status check and goes on to the remaining rules.
  if (script != nullptr && gHooks.getScriptTypeStatus != nullptr) {
    const int status = gHooks.getScriptTypeStatus(*script);
    if (status != 0) {
      SetError(error, ScriptStatusError(*script, status));
      return false;
    }
  }

  ScriptingClassPtr disallowing = nullptr;
  ScriptingClassPtr existing = nullptr;
  // A false result means a conflict was found, and both out parameters are then set. If the
  // existing class is itself the forbidding type, the short text is enough; if it only derives
  // from that type, the longer text names the base as well, since the clash would otherwise be
  // hard to see.
  if (!FindDisallowMultipleConflict(gameObject, scriptClass, disallowing, existing)) {
    if (existing == disallowing)
      SetError(error, FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                   ManagedClassName(scriptClass), gameObject.GetName(), ManagedClassName(existing)));
    else
      SetError(error, FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!\nA "
                                   "GameObject can only contain one '%s' component.",
                                   ManagedClassName(scriptClass), gameObject.GetName(), ManagedClassName(existing),
                                   ManagedClassName(disallowing)));
    return false;
  }

  if (gHooks.getRequiredComponents == nullptr || scriptClass == nullptr) return true;
  dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
  gHooks.getRequiredComponents(scriptClass, required);
  for (ScriptingClassPtr klass : required) {
    if (klass == nullptr) continue;
    bool satisfied = false;
    // The requesting script is already in pending, so a requirement that names its own class or a
    // base of it counts as met.
    for (const ComponentToAdd& entry : pending)
      if (IsSubclassOrSame(ManagedClassOf(entry.classID, entry.scriptClass), klass)) satisfied = true;
    for (const ComponentPair& pair : gameObject.GetComponentContainer())
      if (!satisfied && pair.component != nullptr && ComponentMatchesScriptingClass(*pair.component, klass))
        satisfied = true;
    if (satisfied) continue;

    int classID = -1;
    ScriptingClassPtr requiredScript = nullptr;
    const char* space = gHooks.getClassNamespace != nullptr ? gHooks.getClassNamespace(klass) : nullptr;
    const int nativeID = ClassNameToID(ManagedClassName(klass));
    // The namespace test keeps a user class that merely shares its name with a native component
    // out of the native branch; such a class is looked up as a script instead. The namespace is
    // compared without regard to case.
    if (space != nullptr && strcasecmp(space, "OrvexEngine") == 0 && IsValidClassID(nativeID) &&
        IsDerivedFrom(nativeID, kClassIDComponent)) {
      classID = nativeID;
    } else {
      Object* asset = gHooks.findScriptForClass != nullptr ? gHooks.findScriptForClass(klass) : nullptr;
      // A required type that is neither a native component nor backed by a script asset is passed
      // over; it does not refuse the add.
      if (asset == nullptr) continue;
      classID = kClassIDMonoBehaviour;
      requiredScript = gHooks.getScriptAssetClass != nullptr ? gHooks.getScriptAssetClass(*asset) : klass;
    }
    // Asked before recursing so that an abstract requirement is refused with a list of concrete
    // classes to choose from, not with the general abstract-class text of CollectComponentsToAdd.
    if (!CanAutoAddRequiredComponent(gameObject, classID, error)) return false;
    if (!CollectComponentsToAdd(gameObject, classID, requiredScript, toAdd, pending, error)) return false;
  }
  return true;
}

void AddComponentsByNameV(GameObject& gameObject, const char* firstName, va_list names) {
  for (const char* name = firstName; name != nullptr; name = va_arg(names, const char*)) {
    // A fresh string for each name, so one failure's text can't leak into the report of the next.
    EngineString error;
    if (AddComponentByName(gameObject, name, &error) == nullptr)
      ORVEX_LOG_ERROR_OBJECT(error.c_str(), gameObject.GetInstanceID());
  }
}

GameObject* NewGameObject(const char* name, bool setHideFlags, int hideFlags, bool activate) {
  Object* produced = ProduceObject(kClassIDGameObject, 0, kMemBaseObject, CreationMode::Register);
  if (produced == nullptr) return nullptr;
  GameObject* gameObject = static_cast<GameObject*>(produced);
  // Without setHideFlags the flags the object was produced with stay untouched, which differs from
  // passing hideFlags 0.
  if (setHideFlags) gameObject->SetHideFlags(hideFlags);
  gameObject->Reset();
  gameObject->SetName(name);
  gameObject->AfterLoad(4);
  // Callers add components after this returns, so with activate set they are attached to an object
  // that is already active.
  if (activate) gameObject->Activate();
  return gameObject;
}

}  // namespace

// Replaces the whole table by copy. A member left null in the new table switches that hook off,
// even if it was set before.
void SetComponentScriptingHooks(const ComponentScriptingHooks& hooks) { gHooks = hooks; }
const ComponentScriptingHooks& GetComponentScriptingHooks() { return gHooks; }

ScriptingClassPtr GetComponentScriptClass(const Component& component) {
  return gHooks.getComponentScriptClass != nullptr ? gHooks.getComponentScriptClass(component) : nullptr;
}

// The reference points into the tables and is valid only until FreeTables runs. An invalid ID
// yields the empty row, not an error.
const dynamic_array<int32_t>& FindRequiredComponents(int classID) {
  ComponentRequirementTables& tables = Tables();
  return IsValidClassID(classID) ? tables.required[classID] : gEmptyRow;
}

const dynamic_array<int32_t>& FindConflictingComponents(int classID) {
  ComponentRequirementTables& tables = Tables();
  return IsValidClassID(classID) ? tables.conflicting[classID] : gEmptyRow;
}

bool AllowsMultipleInclusion(int classID) {
  ComponentRequirementTables& tables = Tables();
  return IsValidClassID(classID) && tables.allowMultiple[classID];
}

// Tests the class recorded in each pair against each conflict in the row, derived classes
// included, and returns the first hit in container order.
Component* GameObject::FindConflictingComponent(int classID) const {
  const dynamic_array<int32_t>& conflicts = FindConflictingComponents(classID);
  if (conflicts.empty()) return nullptr;
  for (const ComponentPair& pair : m_Component)
    for (int32_t conflict : conflicts)
      if (IsDerivedFrom(pair.classID, conflict)) return pair.component;
  return nullptr;
}

// The multiple-inclusion flag matters only once a component of the class is present; a conflict
// refuses the add whatever the flag says.
bool CanAddAnotherComponentOfClass(const GameObject& gameObject, int classID) {
  return (gameObject.CountDerivedComponents(classID) == 0 || AllowsMultipleInclusion(classID)) &&
         gameObject.FindConflictingComponent(classID) == nullptr;
}

bool CanAutoAddRequiredComponent(const GameObject& gameObject, int classID, EngineString* error) {
  const ClassRecord* record = FindClassRecord(classID);
  // An unknown class passes here as well; CollectComponentsToAdd refuses it with its own message.
  if (record == nullptr || !record->isAbstract) return true;
  dynamic_array<int32_t> concrete(kMemTempAlloc);
  FindAllDerivedClasses(classID, concrete, true);
  EngineString list;
  // Two concrete classes A and B give the text 'A' or 'B'.
  for (size_t i = 0; i < concrete.size(); ++i) {
    if (i != 0) list += " or ";
    list += '\'';
    list += ClassIDToName(concrete[i]);
    list += '\'';
  }
  SetError(error,
           FormatString("Adding component failed. Add required component of type %s to the game object '%s' first.",
                        list.c_str(), gameObject.GetName()));
  return false;
}

// Walks requirements depth first. On an empty game object, FlareLayer needs Camera and Camera
// needs Transform: pending grows as FlareLayer, Camera, Transform, while toAdd fills on the way
// back as Transform, Camera, FlareLayer. After a false result both lists may be partly filled and
// should be dropped, as AddComponent does.
bool CollectComponentsToAdd(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, ComponentsToAdd& toAdd,
                            ComponentsToAdd& pending, EngineString* error) {
  const char* className = ClassIDToName(classID);
  if (gameObject.IsDestroying()) {
    SetError(error, EngineString("Can't add component to object that is being destroyed."));
    return false;
  }
  if (!IsValidClassID(classID) || FindClassRecord(classID) == nullptr || !IsDerivedFrom(classID, kClassIDComponent)) {
    SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", className));
    return false;
  }
  if (const Component* existing = gameObject.FindConflictingComponent(classID)) {
    SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the existing '%s' derived "
                                 "component!",
                                 className, gameObject.GetName(), existing->GetClassName()));
    return false;
  }
  const dynamic_array<int32_t>& conflicts = FindConflictingComponents(classID);
  // Components planned in this same operation are not on the game object yet, so the conflict test
  // above can't see them. Checking just the new class's row is enough because the built-in
  // conflicts are entered both ways.
  for (const ComponentToAdd& entry : pending) {
    for (int32_t conflict : conflicts) {
      if (!IsDerivedFrom(entry.classID, conflict)) continue;
      SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the '%s' derived "
                                   "component!",
                                   className, gameObject.GetName(), ClassIDToName(conflict)));
      return false;
    }
  }
  // Conflicts with existing components were ruled out above, so a refusal here comes from the
  // component count, and the text can say so.
  if (!CanAddAnotherComponentOfClass(gameObject, classID)) {
    SetError(error, FormatString("Can't add component '%s' to %s because such a component is already added to the "
                                 "game object!",
                                 className, gameObject.GetName()));
    return false;
  }
  // Both conditions must hold: a persistent object without this flag bit, or a non-persistent one
  // with it, is let through.
  if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & 8) != 0) {
    SetError(error, FormatString("Can't add component '%s' to %s because the game object is a generated prefab and "
                                 "can only be modified through an AssetPostprocessor.",
                                 className, gameObject.GetName()));
    return false;
  }
  // The record can be used without a null test because the check near the top has already refused
  // classes that have none.
  if (FindClassRecord(classID)->isAbstract) {
    SetError(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of type "
                                 "that is derived from '%s' instead.",
                                 className, className));
    return false;
  }

  // Must come before the requirements are walked. If script A requires B and B requires A, B finds
  // A in pending and stops; without the entry the recursion would not end.
  pending.push_back(ComponentToAdd{classID, scriptClass});

  // Copied: the recursion below may build rows of other classes but never changes this one; the copy
  // keeps the walk independent of the table's storage all the same.
  const dynamic_array<int32_t>& requiredRow = FindRequiredComponents(classID);
  dynamic_array<int32_t> required(kMemTempAlloc);
  required.assign(requiredRow.begin(), requiredRow.end());
  for (int32_t requiredClass : required) {
    if (gameObject.QueryComponentByClass(requiredClass) != nullptr) continue;
    // When two classes in one operation need the same component, the first request puts it in
    // pending and the second finds it here, so it is created once.
    if (PendingDerivesFrom(pending, requiredClass)) continue;
    if (!CanAutoAddRequiredComponent(gameObject, requiredClass, error)) return false;
    if (!CollectComponentsToAdd(gameObject, requiredClass, nullptr, toAdd, pending, error)) return false;
  }

  if (classID == kClassIDMonoBehaviour && !CollectScriptRules(gameObject, scriptClass, toAdd, pending, error))
    return false;

  // Added only after its requirements, so creating the list from front to back never attaches a
  // component ahead of one it needs.
  toAdd.push_back(ComponentToAdd{classID, scriptClass});
  return true;
}

// Nothing is created until the whole plan has passed, so a refused rule leaves the game object
// unchanged. The result is the component of the last entry, which is the requested class.
Component* AddComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, EngineString* error) {
  ComponentsToAdd toAdd(kMemTempAlloc);
  ComponentsToAdd pending(kMemTempAlloc);
  if (!CollectComponentsToAdd(gameObject, classID, scriptClass, toAdd, pending, error)) return nullptr;
  Component* last = nullptr;
  for (const ComponentToAdd& entry : toAdd) {
    // SetError overwrites, so each step writes to its own string and the text is then appended to
    // what error already holds. The loop goes on after a failed step, so a non-null result can
    // come with error text.
    EngineString stepError;
    last = AddComponentUnchecked(gameObject, entry.classID, entry.scriptClass, &stepError);
    if (error != nullptr) *error += stepError.c_str();
  }
  return last;
}

Component* AddComponentUnchecked(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                 EngineString* error) {
  Object* script =
      scriptClass != nullptr && gHooks.findScriptForClass != nullptr ? gHooks.findScriptForClass(scriptClass) : nullptr;
  return AddComponentUnchecked(gameObject, classID, scriptClass, script, error);
}

Component* AddComponentUnchecked(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, Object* script,
                                 EngineString* error) {
  // Stops a second plain Transform even for callers that skipped the rules. A RectTransform is not
  // stopped here; EnsureUniqueTransform handles it once it is attached.
  if (classID == kClassIDTransform && gameObject.QueryComponentByExactClassID(kClassIDTransform) != nullptr) {
    SetError(error, FormatString("Can't add a %s component because one is already added.", ClassIDToName(classID)));
    return nullptr;
  }
  Object* produced = ProduceObject(classID, 0, kMemBaseObject, CreationMode::Register);
  // The rules make sure only components get here; a caller that skipped them gets the same answer as
  // for a class without a factory.
  if (produced != nullptr && !IsDerivedFrom(produced->GetCachedClassID(), kClassIDComponent)) {
    // The object was produced with CreationMode::Register, so it has to be destroyed and not just
    // forgotten. The test also guards the static_cast below, which is valid only for a Component.
    DestroySingleObject(produced);
    produced = nullptr;
  }
  if (produced == nullptr) {
    SetError(error,
             FormatString("Can't add component because the component '%s' can't be produced.", ClassIDToName(classID)));
    return nullptr;
  }
  Component* component = static_cast<Component*>(produced);
  component->Reset();
  gameObject.AddComponentInternal(component);

  if (classID == kClassIDMonoBehaviour || scriptClass != nullptr) {
    // The script asset is preferred when there is one, and is passed by instance ID. Otherwise the
    // class alone is used, and it may be null when a bare MonoBehaviour was asked for.
    if (script != nullptr) {
      if (gHooks.setScript != nullptr) gHooks.setScript(*component, script->GetInstanceID());
    } else if (gHooks.setScriptClass != nullptr) {
      gHooks.setScriptClass(*component, scriptClass);
    }
    // Setting the script runs script code, which may have destroyed the component.
    const int32_t id = component->GetInstanceID();
    if (id == 0 || PPtr<Component>(id).Resolve() == nullptr) return nullptr;
  }

  // The Reset before attaching ran without a script; this one runs with the component attached and
  // its script set.
  component->Reset();
  component->SmartReset();
  if (classID == kClassIDTransform || classID == kClassIDRectTransform)
    gameObject.EnsureUniqueTransform(classID == kClassIDTransform, false);

  // The payload is tagged kClassIDComponent whatever the concrete class, so receivers get it as a
  // Component. The message goes out before the new component's AfterLoad.
  MessageData data = MessageData::Pointer(kClassIDComponent, component);
  gameObject.SendMessageAny(Messages::kOnDidAddComponent, data);
  component->AfterLoad(4);
  return component;
}

Component* AddComponentByName(GameObject& gameObject, const char* name, EngineString* error) {
  static constexpr char kPrefix[] = "OrvexEngine.";
  if (name == nullptr) name = "";
  // sizeof counts the terminating zero, so the prefix length is 13 - 1 = 12, and
  // "OrvexEngine.Camera" becomes "Camera". This comparison is case-sensitive.
  if (std::strncmp(name, kPrefix, sizeof(kPrefix) - 1) == 0) name += sizeof(kPrefix) - 1;

  const int classID = ClassNameToID(name);
  // A native component wins over a script of the same name. A native class that is not a component
  // falls through to the script lookup.
  if (IsValidClassID(classID) && IsDerivedFrom(classID, kClassIDComponent))
    return AddComponent(gameObject, classID, nullptr, error);

  if (Object* script = gHooks.findScriptByClassName != nullptr ? gHooks.findScriptByClassName(name) : nullptr) {
    ScriptingClassPtr scriptClass =
        gHooks.getScriptAssetClass != nullptr ? gHooks.getScriptAssetClass(*script) : nullptr;
    return AddComponent(gameObject, kClassIDMonoBehaviour, scriptClass, error);
  }

  // Reached when no script matched either: -1 means the name is no native class, any other value a
  // native class that can't be attached.
  if (classID == -1)
    SetError(error, FormatString("Can't add component because class '%s' doesn't exist!", name));
  else
    SetError(error, FormatString("Can't add component because '%s' is not derived from Component.", name));
  return nullptr;
}

// The three variadic functions share one loop through a va_list, since C++ can't forward an
// ellipsis directly. The list must end in a null pointer; a null firstName adds nothing.
void AddComponentsByName(GameObject& gameObject, const char* firstName, ...) {
  va_list names;
  va_start(names, firstName);
  AddComponentsByNameV(gameObject, firstName, names);
  va_end(names);
}

// Returns the game object even if some or all of the named components could not be added; those
// failures are only logged.
GameObject* CreateGameObjectWithComponents(const char* name, const char* firstClassName, ...) {
  GameObject* gameObject = NewGameObject(name, false, 0, true);
  if (gameObject == nullptr) return nullptr;
  va_list names;
  va_start(names, firstClassName);
  AddComponentsByNameV(*gameObject, firstClassName, names);
  va_end(names);
  return gameObject;
}

GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags, const char* firstClassName,
                                          ...) {
  // The flags are written even when hideFlags is 0, whereas CreateGameObjectWithComponents leaves
  // them alone.
  GameObject* gameObject = NewGameObject(name, true, hideFlags, activate);
  if (gameObject == nullptr) return nullptr;
  va_list names;
  va_start(names, firstClassName);
  AddComponentsByNameV(*gameObject, firstClassName, names);
  va_end(names);
  return gameObject;
}

// Works for native components too: with no script class, the managed class registered for the
// class ID is compared.
bool ComponentMatchesScriptingClass(const Component& component, ScriptingClassPtr klass) {
  return IsSubclassOrSame(ManagedClassOf(component.GetCachedClassID(), GetComponentScriptClass(component)), klass);
}

// If base B forbids a second instance and both D1 and D2 derive from it, adding D2 next to D1
// returns false with disallowingType B and existingClass D1. When it returns true, both outputs
// are null.
bool FindDisallowMultipleConflict(const GameObject& gameObject, ScriptingClassPtr scriptClass,
                                  ScriptingClassPtr& disallowingType, ScriptingClassPtr& existingClass) {
  disallowingType = nullptr;
  existingClass = nullptr;
  if (gHooks.getParentTypeDisallowingMultipleInclusion == nullptr || scriptClass == nullptr) return true;
  ScriptingClassPtr disallowing = gHooks.getParentTypeDisallowingMultipleInclusion(scriptClass);
  if (disallowing == nullptr) return true;
  for (const ComponentPair& pair : gameObject.GetComponentContainer()) {
    if (pair.component == nullptr) continue;
    ScriptingClassPtr existing = GetComponentScriptClass(*pair.component);
    if (!IsSubclassOrSame(existing, disallowing)) continue;
    disallowingType = disallowing;
    existingClass = existing;
    return false;
  }
  return true;
}

// The game object interface's creation entry points: a new game object with a transform, and a
// component added from a managed type

GameObject* CreateGameObject(const char* name) {
  // The trailing nullptr ends the name list.
  return CreateGameObjectWithComponents(name != nullptr ? name : "New Game Object", "Transform", nullptr);
}

void SetGameObjectScriptingHooks(const GameObjectScriptingHooks& hooks) { gScriptingHooks = hooks; }

// Returns the managed wrapper, not the component, so null can also mean that the component was
// added but no wrapper hook is set.
void* AddComponentFromManagedType(GameObject& gameObject, void* managedType) {
  ScriptingClassPtr managedClass = gScriptingHooks.getClassOfType != nullptr && managedType != nullptr
                           ? gScriptingHooks.getClassOfType(managedType)
                           : nullptr;
  if (managedClass == nullptr) {
    ORVEX_LOG_WARNING("AddComponent asking for invalid type");
    return nullptr;
  }
  // Read before anything is added, because the reference must not be used afterwards if a handler
  // destroys the game object.
  const int32_t gameObjectID = gameObject.GetInstanceID();
  EngineString error;
  Component* added = nullptr;
  if (gScriptingHooks.isScriptComponentClass != nullptr && gScriptingHooks.isScriptComponentClass(managedClass)) {
    // Runs before AddComponent because the rules and the creation step both look the script asset
    // up by class.
    if (gScriptingHooks.ensureScriptForClass != nullptr) gScriptingHooks.ensureScriptForClass(managedClass);
    added = AddComponent(gameObject, kClassIDMonoBehaviour, managedClass, &error);
  } else {
    const char* className = gScriptingHooks.getClassName != nullptr ? gScriptingHooks.getClassName(managedClass) : "";
    const int classID = ClassNameToID(className != nullptr ? className : "");
    // Only unknown names stop here. A known class that is not a component goes on to AddComponent,
    // which refuses it with its own text.
    if (classID == -1) {
      char message[1024];
      // A long class name is cut so that the message fits in 1023 characters plus the terminator.
      std::snprintf(message, sizeof(message), "AddComponent asking for \"%s\" which is not a Orvex engine type.",
                    className != nullptr ? className : "");
      ORVEX_LOG_WARNING(message);
      return nullptr;
    }
    added = AddComponent(gameObject, classID, nullptr, &error);
  }
  if (added != nullptr)
    return gScriptingHooks.getManagedWrapper != nullptr ? gScriptingHooks.getManagedWrapper(*added) : nullptr;
  // A handler run while adding may have destroyed the game object.
  const int context = PPtr<GameObject>(gameObjectID).Resolve() != nullptr ? gameObjectID : 0;
  // The context is 0 once the game object no longer resolves, so the message does not refer to a
  // destroyed object.
  ORVEX_LOG_MESSAGE_OBJECT(error.c_str(), context);
  return nullptr;
}
