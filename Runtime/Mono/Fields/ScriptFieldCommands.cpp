/*
 * Turns the serialized fields of a managed class into a flat list of commands, then runs that list
 * against an object or with no object at all. Building walks the class from its bases down,
 * filters the fields, classifies their types and appends records; a nested object or an array of
 * them becomes a head record followed by its members' records. Running moves a cursor over the
 * records, and a head's function takes its own members off that cursor. The built lists are kept
 * per class in a cache owned by the class's script record, so building is the slow step and
 * running repeats cheaply.
 */
#include "Runtime/Mono/Fields/ScriptFieldCommands.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/PermanentText.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace {

// Kinds as ScriptingTypeGetKind returns them. Bool to string is used as one continuous range by
// ClassifyScriptFieldValue, so those values take part in arithmetic and are not just labels.
constexpr uint32_t kKindBool = 0x02;
constexpr uint32_t kKindChar = 0x03;
constexpr uint32_t kKindString = 0x0E;
constexpr uint32_t kKindValueType = 0x11;
constexpr uint32_t kKindClass = 0x12;
constexpr uint32_t kKindArray = 0x1D;

// The first three are tested against a field's attribute flags, the last against a class's flags.
// The two sets of bits must not be mixed.
constexpr uint32_t kFieldStatic = 0x10;
constexpr uint32_t kFieldInitOnly = 0x20;
constexpr uint32_t kFieldNotSerialized = 0x80;
constexpr uint32_t kTypeSerializable = 0x2000;

// The cached keys, in the order their lists are built and their slots filled.
constexpr ScriptFieldCommandKey kCachedKeys[] = {kScriptFieldsStreamedReader, kScriptFieldsStreamedWriter,
                                                 kScriptFieldsTypeTree, kScriptFieldsRemapper,
                                                 kScriptFieldsMatchingReader};

// The item array of a list class: its second declared field, an array reference followed right away by
// the 32-bit count. Null when the class's metadata has no such pair; its lists then get no command.
ScriptingFieldPtr ListItemArrayField(ScriptingClassPtr listClass) {
  if (listClass == nullptr) return nullptr;
  dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
  ScriptingClassGetFields(listClass, fields);
  // Index 0 is skipped and indices 1 and 2 are read, hence the minimum of three.
  if (fields.size() < 3) return nullptr;
  ScriptingFieldPtr items = fields[1];
  ScriptingFieldPtr count = fields[2];
  ScriptingTypePtr itemsType = ScriptingFieldGetType(items);
  ScriptingTypePtr countType = ScriptingFieldGetType(count);
  // ArrayFieldAccessor reads and writes the count at the item array's address plus one pointer,
  // without asking for the count's own offset. With 8-byte pointers, items at offset 16 require
  // the count at 24; a class laid out otherwise would have some other member read or overwritten
  // as its count.
  if (itemsType == nullptr || countType == nullptr || ScriptingTypeGetKind(itemsType) != static_cast<int>(kKindArray) ||
      ScriptingTypeGetKind(countType) != 0x08 ||
      ScriptingFieldGetOffset(count) != ScriptingFieldGetOffset(items) + static_cast<int>(sizeof(ScriptingArrayPtr)))
    return nullptr;
  return items;
}

// An attribute class that was not resolved (null) counts as absent, so callers can pass members of
// the core classes unchecked.
bool HasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute) {
  return attribute != nullptr && ScriptingClassHasAttribute(klass, attribute);
}

// Null on either side means no, which lets callers pass classes that may not have been resolved.
bool DerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base) {
  return klass != nullptr && base != nullptr && ScriptingClassIsSubclassOf(klass, base);
}

// Names the class that declares the field at which the build stopped, as "Game::Item", or plain
// "Item" when it has no namespace. The caller keeps the flag that stops repeats.
void ReportDepthLimit(ScriptingClassPtr declaringClass) {
  const char* namespaceName = ScriptingClassGetNamespace(declaringClass);
  const char* name = ScriptingClassGetName(declaringClass);
  const EngineString where = namespaceName != nullptr && namespaceName[0] != '\0'
                                 ? FormatString("%s::%s", namespaceName, name)
                                 : EngineString(name);
  const EngineString message = FormatString(
      "Serialization depth limit exceeded at '%s'. There may be an object composition cycle in one or more of your "
      "serialized classes.",
      where.c_str());
  // The set of known scripts is main-thread data.
  int32_t instanceID = 0;
  // On other threads the lookup is skipped and the ID stays 0, so the message is still logged but
  // points to no script.
  if (Thread::CurrentThreadIsMainThread())
    if (MonoScript* script = FindMonoScriptForClass(declaringClass)) instanceID = script->GetInstanceID();
  ReportLogMessage(message.c_str(), 0, "", 65, kLogModeError, instanceID, 0, nullptr);
}

// Resolves the interface method to the class's own override once, at build time, so that a run can
// invoke it without a lookup. A class that does not implement the interface gets no record, which
// keeps the list free of calls that would do nothing.
void AddSerializationCallbackCommand(const ScriptFieldCommandSet& set, ScriptingMethodPtr method,
                                     ScriptingClassPtr interfaceClass, ScriptingClassPtr klass,
                                     ScriptFieldCommandList& list, uint8_t runsAfter, uint8_t runsBefore) {
  if (method == nullptr || !DerivesFrom(klass, interfaceClass)) return;
  // Only to find the override: the constructor does not run.
  ScriptingObjectPtr probe = ScriptingObjectNew(klass);
  if (probe == nullptr) return;
  ScriptingMethodPtr resolved = ScriptingObjectGetVirtualMethod(probe, method);
  if (resolved == nullptr) return;
  ScriptFieldCommand& command = AppendScriptFieldCommand(list);
  command.function = set.serializationCallback;
  command.payload = ScriptFieldCommandPayload();
  command.payload.method = resolved;
  command.payload.runsBefore = runsBefore;
  command.payload.runsAfter = runsAfter;
}

// Recurses into the parent before adding the class's own fields, so base fields come first: for B
// deriving from A deriving from MonoBehaviour, the list holds A's fields, then B's. The walk stops
// below the engine's base classes, whose members are not script fields. The resulting order is the
// order in which fields are transferred.
void BuildClassFields(const ScriptFieldCommandSet& set, const ScriptFieldBuildContext& context,
                      ScriptFieldCommandList& list) {
  const CoreScriptingClasses& core = *context.core;
  ScriptingClassPtr parent = ScriptingClassGetParent(context.klass);
  if (parent != nullptr && parent != core.monoBehaviour && parent != core.scriptableObject && parent != core.object) {
    // The copy keeps the depth unchanged: depth counts objects nested in objects, not levels of
    // inheritance.
    ScriptFieldBuildContext parentContext = context;
    parentContext.klass = parent;
    BuildClassFields(set, parentContext, list);
  }
  dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
  ScriptingClassGetFields(context.klass, fields);
  for (ScriptingFieldPtr field : fields) {
    ScriptFieldBuildInfo info;
    if (InitScriptFieldBuildInfo(info, field, context.klass, context, list)) AddScriptFieldCommands(info, list);
  }
}

// Appends the sub-list built into temporary behind a head record.
void AppendNestedGroup(ScriptFieldCommandList& list, const ScriptFieldCommand& head, const ScriptFieldCommandList& temporary) {
  // The count covers the whole flat sub-list, including the records of groups deeper inside it. A
  // nested object holding two ints and a further object with one int gives 4: int, int, inner
  // head, int. That lets a run step over the group in one move.
  ScriptFieldCommand& record = AppendScriptFieldCommand(list);
  record = head;
  // The head must be finished before the loop: appending may reallocate the list and leave the
  // reference to the head dangling.
  record.payload.descriptor.subRecordCount = static_cast<int32_t>(temporary.commands.size());
  for (const ScriptFieldCommand& inner : temporary.commands) AppendScriptFieldCommand(list) = inner;
}

// Handles both plain arrays and lists by finding the element class, then choosing between an
// element command for a known value and a nested group for a serializable class. One record stands
// for the whole field, whatever its length. Elements that are arrays themselves fit neither
// choice, so an array of arrays gets no record.
void AddScriptArrayFieldCommands(const ScriptFieldCommandSet& set, const ScriptFieldBuildInfo& fieldInfo,
                                 ScriptFieldCommandList& list) {
  ScriptFieldBuildInfo info = fieldInfo;
  ScriptingClassPtr elementClass = nullptr;
  if (info.typeKind == kKindArray) {
    elementClass = ScriptingTypeGetClassOrElementClass(info.fieldType);
  } else if (ScriptingFieldPtr items = ListItemArrayField(info.fieldClass)) {
    elementClass = ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(items));
  }
  // A list or array whose element type does not resolve gets no command.
  if (elementClass == nullptr) return;
  ScriptingTypePtr elementType = ScriptingClassGetType(elementClass);
  if (elementType == nullptr) return;
  info.elementClass = elementClass;
  info.elementKind = static_cast<uint32_t>(ScriptingTypeGetKind(elementType));
  // Elements sit one level below the field. The nested build further down passes this raised depth
  // as it is, which matches the depth + 1 used for a plain nested object.
  info.depth += 1;

  ScriptFieldCommand record;
  record.function = set.arrayField;
  ScriptFieldDescriptor& descriptor = record.payload.descriptor;
  InitScriptFieldDescriptor(descriptor, info.field);
  descriptor.fieldClass = info.fieldClass;
  descriptor.typeKind = info.typeKind;
  descriptor.metaFlags = info.metaFlags;
  descriptor.valueClass = elementClass;
  descriptor.valueKind = info.elementKind;

  const ScriptFieldValueKind value = ClassifyScriptFieldValue(elementClass, info.elementKind, info.field, *info.core);
  if (value != kScriptValueNone && set.arrayElementCommands[value] != nullptr) {
    if (value == kScriptValueBool) descriptor.metaFlags |= kScriptFieldBoolMetaFlag;
    if (value == kScriptValueChar) descriptor.metaFlags |= kScriptFieldCharMetaFlag;
    descriptor.elementCommand = set.arrayElementCommands[value];
    // A key that wants only references drops arrays whose elements cannot hold one, such as an
    // array of ints.
    if (info.key.referencesOnly != 0 && !ScriptValueHasReferences(value)) return;
    AppendScriptFieldCommand(list) = record;
    return;
  }
  // A known value for which this command set has no element command ends here, so that it is not
  // taken apart as a serializable class below.
  if (value != kScriptValueNone) return;
  if ((info.elementKind == kKindValueType || info.elementKind == kKindClass) && IsSerializableScriptClass(elementClass)) {
    // The members are built apart because the head needs their number first and may have to be
    // dropped altogether. The reported flag is carried in and back out, so a composition cycle is
    // logged once and not again at another branch.
    ScriptFieldCommandList temporary;
    temporary.depthLimitReported = list.depthLimitReported;
    BuildScriptFieldCommands({elementClass, info.core, info.depth, info.key}, temporary, false);
    list.depthLimitReported |= temporary.depthLimitReported;
    if (info.key.referencesOnly != 0 && temporary.commands.empty()) return;
    descriptor.elementCommand = set.nestedArray;
    descriptor.elementTypeName = PermanentText(ScriptingClassGetName(elementClass));
    AppendNestedGroup(list, record, temporary);
  }
}

}  // namespace

// Doubles the capacity when full (1, 2, 4, 8), which keeps long lists cheap to build. The returned
// reference holds only until the next append to the same list.
ScriptFieldCommand& AppendScriptFieldCommand(ScriptFieldCommandList& list) {
  dynamic_array<ScriptFieldCommand>& commands = list.commands;
  if (commands.size() == commands.capacity()) commands.reserve(commands.capacity() == 0 ? 1 : commands.capacity() * 2);
  return commands.emplace_back();
}

// Resets the whole descriptor first, so callers must set the meta flags, value class and value
// kind after this call, or they are lost.
void InitScriptFieldDescriptor(ScriptFieldDescriptor& descriptor, ScriptingFieldPtr field) {
  descriptor = ScriptFieldDescriptor();
  descriptor.field = field;
  // Permanent copies: the readers that remember lookups then compare these names by address.
  descriptor.fieldName = PermanentText(ScriptingFieldGetName(field));
  ScriptingTypePtr type = ScriptingFieldGetType(field);
  descriptor.fieldClass = ScriptingClassFromType(type);
  descriptor.typeName = descriptor.fieldClass != nullptr ? PermanentText(ScriptingClassGetName(descriptor.fieldClass)) : "";
  descriptor.typeKind = static_cast<uint32_t>(ScriptingTypeGetKind(type));
  descriptor.fieldOffset = ScriptingFieldGetOffset(field);
}

// Looks at the class's own type, so it answers for fields and for anything else known only by
// class. Callers test it before classifying a value, since a list would otherwise be looked at as
// an ordinary class.
bool IsArrayLikeField(ScriptingClassPtr klass) {
  if (klass == nullptr) return false;
  ScriptingTypePtr type = ScriptingClassGetType(klass);
  return (type != nullptr && ScriptingTypeGetKind(type) == static_cast<int>(kKindArray)) || IsGenericListClass(klass);
}

// Decides whether a class's members may be written inline. The serializable flag alone is not
// enough: the class must also be concrete, so that an instance can be made, and come from an
// assembly the manager has registered. Core library classes such as Dictionary carry the flag but
// are turned away by their image. With no manager the answer is no.
bool IsSerializableScriptClass(ScriptingClassPtr klass) {
  if (klass == nullptr) return false;
  if ((ScriptingClassGetFlags(klass) & kTypeSerializable) == 0) return false;
  if (ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass)) return false;
  ScriptingImagePtr image = ScriptingClassGetImage(klass);
  if (image == ScriptingGetCorlib()) return false;
  MonoManager* manager = GetMonoManagerPtr();
  return manager != nullptr && manager->GetAssemblyIndex(image) != -1;
}

// Maps a type to the value kind that indexes the command tables; none means the caller must try it
// as a nested class. The tests run from the most specific to the most general, ending with engine
// object references.
ScriptFieldValueKind ClassifyScriptFieldValue(ScriptingClassPtr klass, uint32_t kind, ScriptingFieldPtr field,
                                              const CoreScriptingClasses& core) {
  // The primitive kinds are mapped by distance from bool: kind 0x03, char, becomes
  // kScriptValueBool + 1. No class is needed for these, so the test comes before the null check.
  if (kind >= kKindBool && kind <= kKindString) return static_cast<ScriptFieldValueKind>(kScriptValueBool + (kind - kKindBool));
  if (klass == nullptr) return kScriptValueNone;
  static_assert(kScriptValueString - kScriptValueBool == kKindString - kKindBool, "primitive kinds map in order");
  const struct {
    ScriptingClassPtr klass;
    ScriptFieldValueKind value;
  } engineValues[] = {
      {core.vector3, kScriptValueVector3},       {core.vector2, kScriptValueVector2},   {core.vector4, kScriptValueVector4},
      {core.rect, kScriptValueRect},             {core.quaternion, kScriptValueQuaternion},
      {core.matrix4x4, kScriptValueMatrix4x4},   {core.bounds, kScriptValueBounds},     {core.color, kScriptValueColor},
      {core.color32, kScriptValueColor32},       {core.layerMask, kScriptValueLayerMask},
  };
  for (const auto& entry : engineValues)
    if (entry.klass != nullptr && entry.klass == klass) return entry.value;
  if (ScriptingClassIsEnum(klass)) {
    // An enum's kind is that of a value type, so it passes the range test above and is told apart
    // here by its underlying type. Two underlying kinds are supported; others are reported with
    // the field's name and yield none.
    ScriptingTypePtr underlying = ScriptingClassGetElementType(klass);
    const int underlyingKind = underlying != nullptr ? ScriptingTypeGetKind(underlying) : 0;
    if (underlyingKind == 0x08) return kScriptValueEnumInt;
    if (underlyingKind == 0x05) return kScriptValueEnumByte;
    const EngineString message = FormatUnsupportedEnumFieldMessage(field);
    ReportLogMessage(message.c_str(), 0, "", 195, kLogModeError, 0, 0, nullptr);
    return kScriptValueNone;
  }
  if (core.animationCurve != nullptr && klass == core.animationCurve) return kScriptValueAnimationCurve;
  if (core.gradient != nullptr && klass == core.gradient) return kScriptValueGradient;
  if (core.rectOffset != nullptr && klass == core.rectOffset) return kScriptValueRectOffset;
  // The style class is asked of the GUI module, so without that module a style is not recognised
  // as a value here.
  if (IIMGUI* gui = GetIIMGUI()) {
    if (ScriptingClassPtr style = gui->GetGUIStyleClass(); style != nullptr && klass == style) return kScriptValueGUIStyle;
  }
  // Engine objects are stored as references, not by their members. This is what lets two scripts
  // refer to each other without the build recursing through them.
  if (kind == kKindClass && DerivesFrom(klass, core.object)) return kScriptValueObjectReference;
  return kScriptValueNone;
}

// Gathers what the later steps need to know about one field and returns whether it is to be
// serialized. Here klass is the class being walked, on which attributes are looked up; the list is
// passed along for its depth report flag.
bool InitScriptFieldBuildInfo(ScriptFieldBuildInfo& info, ScriptingFieldPtr field, ScriptingClassPtr klass,
                              const ScriptFieldBuildContext& context, ScriptFieldCommandList& list) {
  info = ScriptFieldBuildInfo();
  info.field = field;
  info.fieldType = ScriptingFieldGetType(field);
  info.typeKind = info.fieldType != nullptr ? static_cast<uint32_t>(ScriptingTypeGetKind(info.fieldType)) : 0;
  info.fieldClass = info.fieldType != nullptr ? ScriptingClassFromType(info.fieldType) : nullptr;
  info.attributeFlags = ScriptingFieldGetFlags(field);
  info.name = ScriptingFieldGetName(field);
  info.key = context.key;
  info.depth = context.depth;
  info.core = context.core;
  info.metaFlags = 0;
  // A field whose type the metadata cannot resolve has nothing to transfer.
  if (info.fieldType == nullptr || info.fieldClass == nullptr || info.name == nullptr) return false;
  return ShouldSerializeScriptField(list, klass, context.depth, info, *context.core);
}

// Applies the exclusions first, so that neither being public nor carrying an attribute can bring
// back a static, read-only or not-serialized field. What is left is accepted if it is public, if
// the whole class opts in its private fields, or if the field itself is marked. Also sets the base
// meta flags that the records inherit.
bool ShouldSerializeScriptField(ScriptFieldCommandList& list, ScriptingClassPtr klass, uint32_t depth,
                                ScriptFieldBuildInfo& info, const CoreScriptingClasses& core) {
  info.metaFlags = kScriptFieldMetaFlag;
  if ((info.attributeFlags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized)) != 0) return false;
  if (info.typeKind == kKindClass) {
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClassPtr delegateClass = manager != nullptr ? manager->GetCommonClasses().multicastDelegate : nullptr;
    // Delegates hold code, not data, so they are left out even when public.
    if (DerivesFrom(ScriptingTypeGetClassOrElementClass(info.fieldType), delegateClass)) return false;
    // A field of its own declaring class, as in a Node with a Node member, would nest without end
    // and is dropped silently. If the class is an engine object the field is kept, since it is
    // stored as a reference. Longer cycles, or a list of Node inside Node, are not caught here and
    // run on until the depth limit.
    if (info.fieldClass == ScriptingFieldGetParent(info.field) && !DerivesFrom(info.fieldClass, core.object)) return false;
  }
  // At the limit, class and array-like fields are dropped, while primitives, strings and plain
  // value types stay. That is enough to end the recursion, because a value type can contain itself
  // only by way of a class or an array.
  if (depth >= kScriptFieldDepthLimit && (info.typeKind == kKindClass || IsArrayLikeField(info.fieldClass))) {
    if (list.depthLimitReported == 0) {
      ReportDepthLimit(ScriptingFieldGetParent(info.field));
      list.depthLimitReported = 1;
    }
    return false;
  }
  if (std::strchr(info.name, '.') != nullptr) return false;
  if (ScriptingFieldIsPublic(info.attributeFlags)) return true;
  if (HasAttribute(klass, core.serializePrivateVariables)) return true;
  return core.serializeField != nullptr && ScriptingFieldHasAttribute(klass, info.field, core.serializeField);
}

// Picks one of three forms for an accepted field: array or list, single known value, or nested
// object. A field that fits none of them leaves no record, so it is skipped without a message.
void AddScriptFieldCommands(const ScriptFieldBuildInfo& info, ScriptFieldCommandList& list) {
  const ScriptFieldCommandSet& set = GetScriptFieldCommandSet(info.key);
  if (IsArrayLikeField(info.fieldClass)) {
    AddScriptArrayFieldCommands(set, info, list);
    return;
  }
  const ScriptFieldValueKind value = ClassifyScriptFieldValue(info.fieldClass, info.typeKind, info.field, *info.core);
  if (value != kScriptValueNone) {
    ScriptFieldCommandFunction function = set.fieldCommands[value];
    if (function == nullptr) return;
    if (info.key.referencesOnly != 0 && !ScriptValueHasReferences(value)) return;
    ScriptFieldCommand& record = AppendScriptFieldCommand(list);
    record.function = function;
    record.payload = ScriptFieldCommandPayload();
    ScriptFieldDescriptor& descriptor = record.payload.descriptor;
    InitScriptFieldDescriptor(descriptor, info.field);
    // Bool and char fields add a flag of their own to the inherited ones, as the array path does
    // for its elements.
    descriptor.metaFlags = info.metaFlags | (value == kScriptValueBool ? uint32_t{kScriptFieldBoolMetaFlag} : 0u) |
                           (value == kScriptValueChar ? uint32_t{kScriptFieldCharMetaFlag} : 0u);
    descriptor.valueClass = info.fieldClass;
    descriptor.valueKind = info.typeKind;
    return;
  }
  if ((info.typeKind == kKindValueType || info.typeKind == kKindClass) && IsSerializableScriptClass(info.fieldClass)) {
    ScriptFieldCommandList temporary;
    temporary.depthLimitReported = list.depthLimitReported;
    // Members of a field at depth 0 are built at depth 1, and so on down, which is how a cycle
    // through several classes reaches the limit.
    BuildScriptFieldCommands({info.fieldClass, info.core, info.depth + 1, info.key}, temporary, false);
    list.depthLimitReported |= temporary.depthLimitReported;
    // With references only, an object without anything to visit loses its head as well. For other
    // keys the head stays even when the group is empty, so the field still has its place in the
    // data.
    if (info.key.referencesOnly != 0 && temporary.commands.empty()) return;
    ScriptFieldCommand head;
    head.function = set.nestedObject;
    InitScriptFieldDescriptor(head.payload.descriptor, info.field);
    head.payload.descriptor.metaFlags = info.metaFlags;
    head.payload.descriptor.valueClass = info.fieldClass;
    head.payload.descriptor.valueKind = info.typeKind;
    AppendNestedGroup(list, head, temporary);
  }
}

// Brackets the fields with the two serialization callbacks: before-serialize first,
// after-deserialize last. Nested classes come through here too, so their callbacks sit inside
// their own group. Base classes are walked by BuildClassFields instead, which keeps the callbacks
// from being added again for each base.
void BuildScriptFieldCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool isParentPass) {
  const ScriptFieldCommandSet& set = GetScriptFieldCommandSet(context.key);
  if (!set.HasCommands() || context.klass == nullptr || context.core == nullptr) return;
  const CoreScriptingClasses& core = *context.core;
  if (!isParentPass)
    AddSerializationCallbackCommand(set, core.iSerializationCallbackReceiver_OnBeforeSerialize,
                                    core.iSerializationCallbackReceiver, context.klass, list, 0, 1);
  BuildClassFields(set, context, list);
  if (!isParentPass)
    AddSerializationCallbackCommand(set, core.iSerializationCallbackReceiver_OnAfterDeserialize,
                                    core.iSerializationCallbackReceiver, context.klass, list, 1, 0);
}

// Builds one list per cached key and files it under that key's kind and reference mode. The slot
// index grows with each key, so the cache must have room for as many slots as kCachedKeys has
// entries.
ScriptFieldCommandCache* BuildScriptFieldCommandCache(ScriptingClassPtr klass, uint8_t& depthLimitReported) {
  void* memory = NewWithLabel(sizeof(ScriptFieldCommandCache), kMemMono, 16, __FILE__, __LINE__);
  auto* cache = new (memory) ScriptFieldCommandCache();
  const CoreScriptingClasses& core = GetCoreScriptingClasses();
  for (ScriptFieldCommandKey key : kCachedKeys) {
    ScriptFieldCommandList temporary;
    // The same fields are walked again for each key; handing the flag from one build to the next
    // keeps a depth problem from being logged once per key.
    temporary.depthLimitReported = depthLimitReported;
    BuildScriptFieldCommands({klass, &core, 0, key}, temporary, false);
    ScriptFieldCommandCache::Slot& slot = cache->slots[cache->count++];
    slot.list.commands.assign(temporary.commands.begin(), temporary.commands.end());
    slot.kind = key.kind;
    slot.referencesOnly = key.referencesOnly;
    if (temporary.depthLimitReported != 0) depthLimitReported = 1;
  }
  return cache;
}

// Mirrors the placement new in the build: the destructor is run by hand and the memory goes back
// under the same label. Null is accepted.
void DestroyScriptFieldCommandCache(ScriptFieldCommandCache* cache) {
  if (cache == nullptr) return;
  cache->~ScriptFieldCommandCache();
  FreeWithLabel(cache, kMemMono);
}

// Both the kind and the reference mode must match. A key outside the cached ones gives null, so
// callers need a way to go on without a cached list.
const ScriptFieldCommandList* FindScriptFieldCommands(const ScriptFieldCommandCache& cache, ScriptFieldCommandKey key) {
  for (int32_t i = 0; i < cache.count; ++i)
    if (cache.slots[i].kind == key.kind && cache.slots[i].referencesOnly == key.referencesOnly) return &cache.slots[i].list;
  return nullptr;
}

const ScriptFieldCommandList* GetCachedScriptFieldCommands(MonoScriptCache* record, ScriptFieldCommandKey key,
                                                           uint8_t& depthLimitReported) {
  if (record == nullptr) return nullptr;
  auto* cache = static_cast<ScriptFieldCommandCache*>(record->GetSerializationLayout());
  if (cache == nullptr) {
    ScriptFieldCommandCache* built = BuildScriptFieldCommandCache(record->GetClass(), depthLimitReported);
    // The record keeps the first cache published; a thread that loses frees its own.
    cache = static_cast<ScriptFieldCommandCache*>(record->InstallSerializationLayout(
        built, [](void* layout) { DestroyScriptFieldCommandCache(static_cast<ScriptFieldCommandCache*>(layout)); }));
  }
  // Search the cache that the record returned, not the one just built, which may already have been
  // freed if another thread published first.
  return FindScriptFieldCommands(*cache, key);
}

// Runs the records between the cursor's position and its end against one base object. The state is
// shared by all of them and points at the cursor, which is how a head's function can move it.
void RunNestedScriptFieldCommands(ScriptFieldCursor& cursor, void* transfer, ScriptFieldBase base, ScriptingClassPtr klass) {
  ScriptFieldRunState state{base, klass, &cursor, transfer};
  while (cursor.next != cursor.end) {
    const ScriptFieldCommand* record = cursor.next;
    // Advance before the call: a head's function then finds its own members at the cursor and
    // takes them. If it left them there, this loop would run them against the outer object, with
    // offsets that belong to the inner one.
    cursor.next = record + 1;
    cursor.remaining = static_cast<int32_t>(cursor.end - cursor.next);
    record->function(record->payload, state);
  }
}

// The entry for a whole list. The cursor holds plain pointers into the list, so the list must stay
// alive and unchanged until the run ends.
void RunScriptFieldCommands(const ScriptFieldCommandList& list, void* transfer, ScriptFieldBase base, ScriptingClassPtr klass) {
  const ScriptFieldCommand* begin = list.commands.data();
  ScriptFieldCursor cursor{begin, begin, begin + list.commands.size(), static_cast<int32_t>(list.commands.size())};
  RunNestedScriptFieldCommands(cursor, transfer, base, klass);
}

// Splits a group off the outer cursor. In a list of 6 records whose head at index 1 has 3 members,
// the cursor stands at index 2 when the head runs: the inner cursor covers 2 to 4, the outer one
// moves to 5 and has 1 record remaining. The count must be the head's subRecordCount, or the outer
// walk resumes in the wrong place.
ScriptFieldCursor TakeNestedScriptFieldRecords(ScriptFieldRunState& state, int32_t count) {
  ScriptFieldCursor& outer = *state.cursor;
  ScriptFieldCursor inner{outer.next, outer.next, outer.next + count, count};
  outer.next += count;
  outer.remaining = static_cast<int32_t>(outer.end - outer.next);
  return inner;
}

// Returns the object a class-typed field refers to, making one and running its constructor if the
// field is null. With create false the new object is handed back but the field stays null, so it
// is up to the caller to store it. A null base yields a null object and a null class.
ScriptFieldBase GetOrCreateManagedFieldObject(ScriptingFieldPtr field, ScriptFieldBase base, bool create,
                                              ScriptingClassPtr* klass) {
  if (base.pointer == nullptr) {
    if (klass != nullptr) *klass = nullptr;
    return {1, nullptr};
  }
  auto* slot = reinterpret_cast<ScriptingObjectPtr*>(base.FieldAddress(ScriptingFieldGetOffset(field)));
  ScriptingClassPtr fieldClass = ScriptingClassFromType(ScriptingFieldGetType(field));
  ScriptingObjectPtr value = *slot;
  if (value == nullptr && fieldClass != nullptr) {
    value = ScriptingObjectNew(fieldClass);
    // A throwing constructor is logged; the object is used as it was left.
    ScriptingRuntimeObjectInitLogException(value);
    if (create) *slot = value;
  }
  if (klass != nullptr) *klass = fieldClass;
  return {1, value};
}

// Finds the memory that a nested group's records work on. The first member of the result is 0 for
// an address inside the owner and 1 for an object of its own.
ScriptFieldBase ResolveNestedFieldTarget(const ScriptFieldCommandPayload& payload, ScriptFieldBase base,
                                         ScriptingClassPtr* klass) {
  const ScriptFieldDescriptor& descriptor = payload.descriptor;
  if (klass != nullptr) *klass = descriptor.fieldClass;
  if (base.pointer != nullptr) {
    // A value type lives inside its owner, so its members are changed in place and nothing has to
    // be stored back.
    if (descriptor.typeKind == kKindValueType) return {0, base.FieldAddress(descriptor.fieldOffset)};
    ScriptingClassPtr fieldClass = nullptr;
    // A null class field is filled for good here, whichever kind of transfer is running, so the
    // object has changed after the walk.
    ScriptFieldBase result = GetOrCreateManagedFieldObject(descriptor.field, base, true, &fieldClass);
    return result;
  }
  if (descriptor.typeKind == kKindValueType) return {1, nullptr};
  // With no owner there is no field to store into: the fresh object serves this walk alone, and
  // its constructor is not run.
  return {1, descriptor.fieldClass != nullptr ? ScriptingObjectNew(descriptor.fieldClass) : nullptr};
}

// Does nothing when the walk has no object, as when only the layout is visited. An exception
// thrown by the callback is logged.
void InvokeScriptSerializationCallback(const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state) {
  if (payload.method == nullptr || state.base.pointer == nullptr) return;
  ScriptingInvocationNoArgs invocation(payload.method);
  invocation.target = static_cast<ScriptingObjectPtr>(state.base.pointer);
  invocation.logException = true;
  invocation.InvokeWithoutSlot();
}

// Calls the style's own managed hook by name. A missing GUI module, style, class or method each
// turns the call into nothing.
void CallGUIStyleInternalOnAfterDeserialize(ScriptingObjectPtr style) {
  IIMGUI* gui = GetIIMGUI();
  if (gui == nullptr || style == nullptr) return;
  ScriptingClassPtr styleClass = gui->GetGUIStyleClass();
  if (styleClass == nullptr) return;
  ScriptingMethodPtr method =
      ScriptingClassFindMethodFlags(styleClass, "InternalOnAfterDeserialize", -1, kScriptingSearchInstanceOnly);
  if (method == nullptr) return;
  ScriptingInvocationNoArgs invocation(method);
  invocation.target = style;
  invocation.InvokeWithoutSlot();
}

// Makes arrays and lists look alike to GetArray and SetArray. For an array, the holder is the
// owning object and the field is the array itself; for a list, the holder is the list object and
// the field is the item array inside it.
void ArrayFieldAccessor::Init(ScriptFieldBase base, ScriptingClassPtr baseClass, ScriptingFieldPtr field) {
  ScriptingTypePtr type = ScriptingFieldGetType(field);
  m_IsPlainArray = ScriptingTypeGetKind(type) == static_cast<int>(kKindArray) ? 1 : 0;
  if (m_IsPlainArray != 0) {
    m_ArrayField = field;
    m_ArrayHolder = base;
    m_HolderClass = baseClass;
  } else {
    ScriptingClassPtr listClass = ScriptingClassFromType(type);
    m_ArrayField = ListItemArrayField(listClass);
    ScriptingClassPtr objectClass = nullptr;
    // A missing list is created but not yet stored in its owner, so just looking at a null list
    // leaves the field null. SetArray stores it, which is why the owner and the field are
    // remembered below.
    m_ArrayHolder = GetOrCreateManagedFieldObject(field, base, false, &objectClass);
    m_HolderClass = listClass;
    m_ListField = field;
    m_ListOwner = base;
    m_ListOwnerClass = baseClass;
  }
  m_ElementClass = m_ArrayField != nullptr ? ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(m_ArrayField)) : nullptr;
}

// Returns the elements in use, not the capacity: a list with 3 items in an array of 8 gives a
// count of 3, while a plain array gives its length. A null array, or a list class without the
// expected field pair, gives an empty holder.
ScriptArrayHolder ArrayFieldAccessor::GetArray() const {
  if (m_ArrayField == nullptr || m_ArrayHolder.pointer == nullptr) return {};
  const char* address = m_ArrayHolder.FieldAddress(ScriptingFieldGetOffset(m_ArrayField));
  ScriptingArrayPtr array = nullptr;
  std::memcpy(&array, address, sizeof(array));
  if (array == nullptr) return {};
  if (m_IsPlainArray != 0) return {array, static_cast<int32_t>(ScriptingArrayGetLength(array))};
  // The list's count is the member right after its item array.
  int32_t count = 0;
  std::memcpy(&count, address + sizeof(ScriptingArrayPtr), sizeof(count));
  return {array, count};
}

// Puts the array in place and, for a list, its count right behind it. The holder's count matters
// for lists alone, since a plain array carries its own length.
void ArrayFieldAccessor::SetArray(const ScriptArrayHolder& holder) {
  if (m_ArrayField == nullptr || m_ArrayHolder.pointer == nullptr) return;
  char* address = m_ArrayHolder.FieldAddress(ScriptingFieldGetOffset(m_ArrayField));
  std::memcpy(address, &holder.array, sizeof(holder.array));
  if (m_IsPlainArray != 0) return;
  std::memcpy(address + sizeof(ScriptingArrayPtr), &holder.count, sizeof(holder.count));
  // Last, the list is stored in its owner, already filled. For a list that Init had to create this
  // is what attaches it; for an existing one it writes back the same reference.
  if (m_ListOwner.pointer != nullptr) {
    ScriptingObjectPtr list = static_cast<ScriptingObjectPtr>(m_ArrayHolder.pointer);
    std::memcpy(m_ListOwner.FieldAddress(ScriptingFieldGetOffset(m_ListField)), &list, sizeof(list));
  }
}

// The type tree has a command set of its own; other keys go to the sets that transfer values.
// Building asks here for the set, so both kinds of list come from the same field walk and agree on
// which fields exist.
const ScriptFieldCommandSet& GetScriptFieldCommandSet(ScriptFieldCommandKey key) {
  if (key.Value() == kScriptFieldsTypeTree.Value()) return GetTypeTreeScriptFieldCommandSet();
  return GetValueScriptFieldCommandSet(key);
}
