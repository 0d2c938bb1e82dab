#pragma once
// Serialization of a script instance's fields. A script class has no compiled transfer function, so its
// serialized fields are worked out once per class and back end from the managed metadata and turned into
// a flat list of fixed-size commands; transferring an instance only runs that list, reaching fields by
// stored byte offsets. Nothing here runs script code to find or move field values; only the object
// creation for null fields and the serialization callbacks call into managed code.
//
// The lists of the cached back ends are built together on the first transfer of any instance of the class
// and published once, by compare-and-swap, in the class's script cache record; published lists are never
// written again, so any thread may run them without a lock.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingTypes.h"

struct CoreScriptingClasses;
class MonoScriptCache;

// Which list a back end runs: its kind byte and a references-only byte (the remapper's list holds only
// commands that touch object references).
struct ScriptFieldCommandKey {
  uint8_t kind = 0;
  uint8_t referencesOnly = 0;
  constexpr uint16_t Value() const { return static_cast<uint16_t>(kind | (referencesOnly << 8)); }
};
inline constexpr ScriptFieldCommandKey kScriptFieldsStreamedReader{1, 0};
inline constexpr ScriptFieldCommandKey kScriptFieldsSwappedReader{2, 0};
inline constexpr ScriptFieldCommandKey kScriptFieldsStreamedWriter{3, 0};
inline constexpr ScriptFieldCommandKey kScriptFieldsMatchingReader{5, 0};
inline constexpr ScriptFieldCommandKey kScriptFieldsTypeTree{6, 0};
inline constexpr ScriptFieldCommandKey kScriptFieldsRemapper{7, 1};

// Meta flags of script field nodes.
enum : uint32_t {
  kScriptFieldMetaFlag = 0x800,
  kScriptFieldBoolMetaFlag = 0x100,
  kScriptFieldCharMetaFlag = 0x2000000,
  kScriptFieldVectorMetaFlag = 0x200000,
  kScriptFieldLayerMaskBitsMetaFlag = 0x400001,
};

// The depth at which class, array and list fields are cut (primitives, strings and structs are not).
inline constexpr uint32_t kScriptFieldDepthLimit = 8;

// What a field holds, as the selectors classify it; each back end maps a kind to its command.
enum ScriptFieldValueKind : uint8_t {
  kScriptValueNone = 0,
  kScriptValueBool,
  kScriptValueChar,
  kScriptValueSInt8,
  kScriptValueUInt8,
  kScriptValueSInt16,
  kScriptValueUInt16,
  kScriptValueSInt32,
  kScriptValueUInt32,
  kScriptValueSInt64,
  kScriptValueUInt64,
  kScriptValueFloat,
  kScriptValueDouble,
  kScriptValueString,
  kScriptValueVector3,
  kScriptValueVector2,
  kScriptValueVector4,
  kScriptValueRect,
  kScriptValueQuaternion,
  kScriptValueMatrix4x4,
  kScriptValueBounds,
  kScriptValueColor,
  kScriptValueColor32,
  kScriptValueLayerMask,
  kScriptValueEnumInt,
  kScriptValueEnumByte,
  kScriptValueAnimationCurve,
  kScriptValueGradient,
  kScriptValueRectOffset,
  kScriptValueGUIStyle,
  kScriptValueObjectReference,
  kScriptValueKindCount,
};
// GUI styles and engine-object references are the kinds that hold object references.
constexpr bool ScriptValueHasReferences(ScriptFieldValueKind kind) {
  return kind == kScriptValueGUIStyle || kind == kScriptValueObjectReference;
}

struct ScriptFieldRunState;
using ScriptFieldCommandFunction = void (*)(const struct ScriptFieldCommandPayload& payload, ScriptFieldRunState& state);

// What a command knows of the field it serves.
struct ScriptFieldDescriptor {
  ScriptingFieldPtr field = nullptr;  // null for callback commands
  const char* fieldName = nullptr;
  const char* typeName = nullptr;  // the field class's name
  ScriptingClassPtr fieldClass = nullptr;
  uint32_t typeKind = 0;  // element kind of the field's type
  int32_t fieldOffset = 0;  // inside a boxed object of the declaring class, the 16-byte header included
  uint32_t metaFlags = 0;
  ScriptingClassPtr valueClass = nullptr;  // the field class; for arrays and lists the element class
  uint32_t valueKind = 0;  // the type kind; for arrays and lists the element's kind
  const char* elementTypeName = nullptr;  // arrays of nested objects: the element class's name
  ScriptFieldCommandFunction elementCommand = nullptr;  // arrays and lists: the per-element command
  int32_t subRecordCount = 0;  // nested objects: records that follow inline and belong to this one
};

// One payload size for every command. Callback commands leave the descriptor zero and carry the method.
struct ScriptFieldCommandPayload {
  ScriptFieldDescriptor descriptor;
  ScriptingMethodPtr method = nullptr;
  uint8_t methodCompanion = 0;
  uint8_t runsBefore = 0;  // OnBeforeSerialize
  uint8_t runsAfter = 0;   // OnAfterDeserialize
};

struct ScriptFieldCommand {
  ScriptFieldCommandFunction function = nullptr;
  ScriptFieldCommandPayload payload;
};

struct ScriptFieldCommandList {
  dynamic_array<ScriptFieldCommand> commands{kMemDynamicArray};
  uint8_t depthLimitReported = 0;
};
// Grows the list by one record and returns it; the caller fills it completely.
ScriptFieldCommand& AppendScriptFieldCommand(ScriptFieldCommandList& list);

// The cached lists of one script class, owned through its script cache record.
struct ScriptFieldCommandCache {
  static constexpr int kSlotCount = 9;
  struct Slot {
    uint8_t kind = 0;
    uint8_t referencesOnly = 0;
    ScriptFieldCommandList list;
  };
  int32_t count = 0;
  Slot slots[kSlotCount];
};

// Where a command's fields live. isObject 1: a managed object (or null), offsets apply as stored. 0: raw
// value data (a struct in its container, an element of a value array): the header is not there, so 16 is
// taken off every offset.
struct ScriptFieldBase {
  uint8_t isObject = 1;
  void* pointer = nullptr;
  // The address of the field at offset in this base.
  char* FieldAddress(int32_t offset) const {
    return static_cast<char*>(pointer) + offset - (isObject != 0 ? 0 : static_cast<int32_t>(sizeof(TravikObject)));
  }
};

struct ScriptFieldCursor {
  const ScriptFieldCommand* begin = nullptr;
  const ScriptFieldCommand* next = nullptr;
  const ScriptFieldCommand* end = nullptr;
  int32_t remaining = 0;  // records after the one running
};

struct ScriptFieldRunState {
  ScriptFieldBase base;
  ScriptingClassPtr baseClass = nullptr;
  ScriptFieldCursor* cursor = nullptr;
  void* transfer = nullptr;  // the back end
};

// A managed array and its element count; count -1 means there is no array.
struct ScriptArrayHolder {
  ScriptingArrayPtr array = nullptr;
  int32_t count = -1;
};

// What an array wrapper hands its element command, as the command's run state.
struct ScriptArrayElementState : ScriptFieldRunState {
  ScriptArrayHolder* holder = nullptr;
};

// One back end's command families: what the shared builder appends for each kind of field. A back end
// whose set has no commands yet builds empty lists.
struct ScriptFieldCommandSet {
  ScriptFieldCommandKey key;
  ScriptFieldCommandFunction fieldCommands[kScriptValueKindCount] = {};
  ScriptFieldCommandFunction arrayElementCommands[kScriptValueKindCount] = {};
  ScriptFieldCommandFunction arrayField = nullptr;     // the array wrapper
  ScriptFieldCommandFunction nestedObject = nullptr;
  ScriptFieldCommandFunction nestedArray = nullptr;    // element command of an array of nested objects
  ScriptFieldCommandFunction serializationCallback = nullptr;
  bool HasCommands() const { return nestedObject != nullptr; }
};
// The set of a key; each back end's set is filled by its own unit.
const ScriptFieldCommandSet& GetScriptFieldCommandSet(ScriptFieldCommandKey key);
const ScriptFieldCommandSet& GetTypeTreeScriptFieldCommandSet();
// The streamed writer and readers, the matching reader and the remapper.
const ScriptFieldCommandSet& GetValueScriptFieldCommandSet(ScriptFieldCommandKey key);

// The arguments of one class pass.
struct ScriptFieldBuildContext {
  ScriptingClassPtr klass = nullptr;
  const CoreScriptingClasses* core = nullptr;
  uint32_t depth = 0;  // 0 for the instance's own fields
  ScriptFieldCommandKey key;
};

// One field under examination.
struct ScriptFieldBuildInfo {
  ScriptingFieldPtr field = nullptr;
  ScriptingClassPtr fieldClass = nullptr;
  ScriptingTypePtr fieldType = nullptr;
  uint32_t typeKind = 0;
  uint32_t attributeFlags = 0;
  const char* name = nullptr;
  ScriptFieldCommandKey key;
  uint32_t metaFlags = 0;
  uint32_t depth = 0;
  const CoreScriptingClasses* core = nullptr;
  // Array builders only.
  ScriptingClassPtr elementClass = nullptr;
  uint32_t elementKind = 0;
};

// Building.
ScriptFieldCommandCache* BuildScriptFieldCommandCache(ScriptingClassPtr klass, uint8_t& depthLimitReported);
void DestroyScriptFieldCommandCache(ScriptFieldCommandCache* cache);
const ScriptFieldCommandList* FindScriptFieldCommands(const ScriptFieldCommandCache& cache, ScriptFieldCommandKey key);
// The record's cached list for the key, building and publishing the cache on first use; null for a null
// record or a key that is never cached.
const ScriptFieldCommandList* GetCachedScriptFieldCommands(MonoScriptCache* record, ScriptFieldCommandKey key,
                                                           uint8_t& depthLimitReported);
void BuildScriptFieldCommands(const ScriptFieldBuildContext& context, ScriptFieldCommandList& list, bool isParentPass);
bool InitScriptFieldBuildInfo(ScriptFieldBuildInfo& info, ScriptingFieldPtr field, ScriptingClassPtr klass,
                              const ScriptFieldBuildContext& context, ScriptFieldCommandList& list);
bool ShouldSerializeScriptField(ScriptFieldCommandList& list, ScriptingClassPtr klass, uint32_t depth,
                                ScriptFieldBuildInfo& info, const CoreScriptingClasses& core);
void AddScriptFieldCommands(const ScriptFieldBuildInfo& info, ScriptFieldCommandList& list);
bool IsSerializableScriptClass(ScriptingClassPtr klass);
void InitScriptFieldDescriptor(ScriptFieldDescriptor& descriptor, ScriptingFieldPtr field);
// The selectors' classification of a field (or array element) of the class and kind; an enum over
// anything but int or byte reports its error and gives kScriptValueNone.
ScriptFieldValueKind ClassifyScriptFieldValue(ScriptingClassPtr klass, uint32_t kind, ScriptingFieldPtr field,
                                              const CoreScriptingClasses& core);

// Running.
void RunScriptFieldCommands(const ScriptFieldCommandList& list, void* transfer, ScriptFieldBase base, ScriptingClassPtr klass);
void RunNestedScriptFieldCommands(ScriptFieldCursor& cursor, void* transfer, ScriptFieldBase base, ScriptingClassPtr klass);
// The inline records of the running nested command, skipped by the outer loop.
ScriptFieldCursor TakeNestedScriptFieldRecords(ScriptFieldRunState& state, int32_t count);

// The object a class field holds, or a new one of the field's class (constructor run, a throw logged);
// stored into the field when create is set.
ScriptFieldBase GetOrCreateManagedFieldObject(ScriptingFieldPtr field, ScriptFieldBase base, bool create,
                                              ScriptingClassPtr* klass);
// The base on which a nested object's sub-list runs: a struct in place, a class field's object (made and
// stored when null); with no container an unstored new object for a class, a null base for a struct.
ScriptFieldBase ResolveNestedFieldTarget(const ScriptFieldCommandPayload& payload, ScriptFieldBase base,
                                         ScriptingClassPtr* klass);
void InvokeScriptSerializationCallback(const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state);
// The "InternalOnAfterDeserialize" of the GUI module's style class on the object.
void CallGUIStyleInternalOnAfterDeserialize(ScriptingObjectPtr style);

// Arrays and lists.
bool IsArrayLikeField(ScriptingClassPtr klass);
class ArrayFieldAccessor {
 public:
  void Init(ScriptFieldBase base, ScriptingClassPtr baseClass, ScriptingFieldPtr field);
  ScriptArrayHolder GetArray() const;
  void SetArray(const ScriptArrayHolder& holder);
  ScriptingClassPtr GetElementClass() const { return m_ElementClass; }

 private:
  ScriptingFieldPtr m_ArrayField = nullptr;
  ScriptFieldBase m_ArrayHolder;
  ScriptingClassPtr m_HolderClass = nullptr;
  ScriptingClassPtr m_ElementClass = nullptr;
  uint8_t m_IsPlainArray = 0;
  ScriptingFieldPtr m_ListField = nullptr;
  ScriptFieldBase m_ListOwner;
  ScriptingClassPtr m_ListOwnerClass = nullptr;
};

// Transfers the instance's script fields over the back end; the record may be null (then the list is
// built for this call only). Instantiated for each back end whose commands exist.
template <class TransferFunction>
void TransferScriptFields(TransferFunction& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                          MonoScriptCache* record);
