// The script field commands of the back ends that move values: the streamed writer, the streamed and
// byte-swapped readers, the type-tree matching reader and the reference remapper. Every command turns
// its field (or array) into the native value of its kind (ScriptFieldValues.h) and hands that to the
// back end's own transfer, so each back end reads and writes script fields exactly as it does native
// fields of the same engine types, with the same checks on stored counts.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/Fields/ScriptFieldValues.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Serialize/ReferenceRemapper.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/StreamedWriter.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

namespace {

template <class B>
constexpr bool kIsMatchingReader = std::is_same_v<B, TypeTreeMatchingReader>;
template <class B>
constexpr bool kIsStreamedReader = std::is_same_v<B, StreamedReader> || std::is_same_v<B, SwappedStreamedReader>;
template <class B>
constexpr bool kIsRemapper = std::is_same_v<B, ReferenceRemapper>;

template <class B>
B& Back(ScriptFieldRunState& state) {
  return *static_cast<B*>(state.transfer);
}

char* FieldAddressOf(const ScriptFieldCommandPayload& payload, const ScriptFieldRunState& state) {
  return state.base.pointer != nullptr ? state.base.FieldAddress(payload.descriptor.fieldOffset) : nullptr;
}

int32_t ScriptElementSize(ScriptingClassPtr elementClass) {
  const int32_t size = elementClass != nullptr ? ScriptingClassValueSize(elementClass) : -1;
  return size > 0 ? size : static_cast<int32_t>(sizeof(void*));
}

template <class B, ScriptFieldValueKind kKind>
void TransferScriptField(const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state);

// The fixed-width primitives, bool to double: kinds 1 to 12, each the field's element kind less one. A
// primitive command of either reader also runs the primitive records that follow it (see below).
constexpr bool IsPrimitiveScriptKind(ScriptFieldValueKind kind) {
  return kind >= kScriptValueBool && kind <= kScriptValueDouble;
}
constexpr uint8_t kStreamedPrimitiveWidth[] = {0, 1, 2, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8};

// The streamed reader's command of each primitive kind and the kind's streamed width.
struct StreamedPrimitive {
  ScriptFieldCommandFunction command;
  uint32_t width;
};
template <ScriptFieldValueKind kKind>
constexpr StreamedPrimitive MakeStreamedPrimitive() {
  if constexpr (IsPrimitiveScriptKind(kKind)) return {&TransferScriptField<StreamedReader, kKind>, kStreamedPrimitiveWidth[kKind]};
  else return {nullptr, 0};
}
template <size_t... kKinds>
constexpr auto MakeStreamedPrimitives(std::index_sequence<kKinds...>) {
  return std::array<StreamedPrimitive, sizeof...(kKinds)>{MakeStreamedPrimitive<static_cast<ScriptFieldValueKind>(kKinds)>()...};
}
constexpr auto kStreamedPrimitives = MakeStreamedPrimitives(std::make_index_sequence<kScriptValueDouble + 1>());

// One primitive at the window's cursor into the field at origin + offset (no field when origin is null),
// stored as its single command stores it; false, with nothing taken, when it does not lie wholly in the
// locked block (Read's test).
inline bool TakeStreamedPrimitive(uint32_t kind, uint32_t width, char* origin, int32_t offset,
                                  CachedBlockReader::BlockWindow& window) {
  if (window.end - window.cursor < static_cast<ptrdiff_t>(width)) return false;
  if (origin != nullptr) {
    char* address = origin + offset;
    switch (width) {
      case 4: std::memcpy(address, window.cursor, 4); break;
      case 8: std::memcpy(address, window.cursor, 8); break;
      case 2: std::memcpy(address, window.cursor, 2); break;
      default:
        // A managed bool holds 0 or 1 only, whatever byte was stored.
        *address = kind == kScriptValueBool ? (*window.cursor != 0 ? 1 : 0) : static_cast<char>(*window.cursor);
        break;
    }
  }
  window.cursor += width;
  if (width < 4) window.cursor = window.start + ((window.cursor - window.start + 3) & ~ptrdiff_t{3});
  return true;
}

// A primitive field read by the streamed reader takes the primitive fields that follow it in the list
// with it, on local cursors, instead of one command call each: in a script class most fields are
// primitives in a row. A following record joins only when it is the reader's own command for its
// field's kind and its bytes lie in the locked block; the first that does not is left to the list's loop
// (and so to Read, which reports a read past the range). False when the field's own bytes do not lie in
// the block: the command then reads it the ordinary way.
bool ReadStreamedPrimitiveRun(ScriptFieldValueKind kind, const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state) {
  CachedBlockReader& reader = Back<StreamedReader>(state).GetCachedReader();
  CachedBlockReader::BlockWindow window = reader.GetBlockWindow();
  // Every field of the run lies in the same base: FieldAddress of offset is origin + offset.
  char* const origin = state.base.pointer != nullptr ? state.base.FieldAddress(0) : nullptr;
  if (!TakeStreamedPrimitive(kind, kStreamedPrimitiveWidth[kind], origin, payload.descriptor.fieldOffset, window)) return false;
  if (ScriptFieldCursor* cursor = state.cursor) {
    // Held locally: the stores into the instance could otherwise alias the cursor and the reader.
    const ScriptFieldCommand* next = cursor->next;
    const ScriptFieldCommand* const end = cursor->end;
    for (; next != end; ++next) {
      const uint32_t nextKind = next->payload.descriptor.typeKind - 1u;
      if (nextKind >= kStreamedPrimitives.size()) break;
      const StreamedPrimitive& primitive = kStreamedPrimitives[nextKind];
      // A record's command is never null, so the kinds without a primitive command stop here too.
      if (next->function != primitive.command ||
          !TakeStreamedPrimitive(nextKind, primitive.width, origin, next->payload.descriptor.fieldOffset, window))
        break;
    }
    cursor->next = next;
    cursor->remaining = static_cast<int32_t>(end - next);
  }
  reader.SetCursorInBlock(window.cursor);
  return true;
}

// The matching reader's primitive field: looked up by name, a value it does not find (or cannot
// convert) left as it was.
template <ScriptFieldValueKind kKind>
inline void MatchScriptPrimitive(TypeTreeMatchingReader& transfer, const ScriptFieldDescriptor& d, char* origin) {
  using V = ScriptValue<kKind>;
  char* address = origin != nullptr ? origin + d.fieldOffset : nullptr;
  const ScriptValueContext context{d.valueClass, 0};
  typename V::Native value{};
  if (address != nullptr) V::Load(address, value, context);
  transfer.Transfer(value, d.fieldName, d.metaFlags);
  if (address != nullptr && transfer.DidReadLastField()) V::Store(address, value, context);
}

template <ScriptFieldValueKind kKind>
constexpr ScriptFieldCommandFunction MatchingPrimitiveCommand() {
  if constexpr (IsPrimitiveScriptKind(kKind)) return &TransferScriptField<TypeTreeMatchingReader, kKind>;
  else return nullptr;
}
template <size_t... kKinds>
constexpr auto MakeMatchingPrimitiveCommands(std::index_sequence<kKinds...>) {
  return std::array<ScriptFieldCommandFunction, sizeof...(kKinds)>{MatchingPrimitiveCommand<static_cast<ScriptFieldValueKind>(kKinds)>()...};
}
constexpr auto kMatchingPrimitiveCommands = MakeMatchingPrimitiveCommands(std::make_index_sequence<kScriptValueDouble + 1>());

// As for the streamed reader, a primitive field of the matching reader takes the primitive records that
// follow it with it, each looked up as its own command would, without a command call each.
template <ScriptFieldValueKind kKind>
void MatchScriptPrimitiveRun(const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state) {
  TypeTreeMatchingReader& transfer = Back<TypeTreeMatchingReader>(state);
  char* const origin = state.base.pointer != nullptr ? state.base.FieldAddress(0) : nullptr;
  MatchScriptPrimitive<kKind>(transfer, payload.descriptor, origin);
  ScriptFieldCursor* cursor = state.cursor;
  if (cursor == nullptr) return;
  const ScriptFieldCommand* next = cursor->next;
  const ScriptFieldCommand* const end = cursor->end;
  for (; next != end; ++next) {
    const uint32_t kind = next->payload.descriptor.typeKind - 1u;
    if (kind >= kMatchingPrimitiveCommands.size() || next->function != kMatchingPrimitiveCommands[kind]) break;
    const ScriptFieldDescriptor& d = next->payload.descriptor;
    switch (static_cast<ScriptFieldValueKind>(kind)) {
      case kScriptValueBool: MatchScriptPrimitive<kScriptValueBool>(transfer, d, origin); break;
      case kScriptValueChar: MatchScriptPrimitive<kScriptValueChar>(transfer, d, origin); break;
      case kScriptValueSInt8: MatchScriptPrimitive<kScriptValueSInt8>(transfer, d, origin); break;
      case kScriptValueUInt8: MatchScriptPrimitive<kScriptValueUInt8>(transfer, d, origin); break;
      case kScriptValueSInt16: MatchScriptPrimitive<kScriptValueSInt16>(transfer, d, origin); break;
      case kScriptValueUInt16: MatchScriptPrimitive<kScriptValueUInt16>(transfer, d, origin); break;
      case kScriptValueSInt32: MatchScriptPrimitive<kScriptValueSInt32>(transfer, d, origin); break;
      case kScriptValueUInt32: MatchScriptPrimitive<kScriptValueUInt32>(transfer, d, origin); break;
      case kScriptValueSInt64: MatchScriptPrimitive<kScriptValueSInt64>(transfer, d, origin); break;
      case kScriptValueUInt64: MatchScriptPrimitive<kScriptValueUInt64>(transfer, d, origin); break;
      case kScriptValueFloat: MatchScriptPrimitive<kScriptValueFloat>(transfer, d, origin); break;
      default: MatchScriptPrimitive<kScriptValueDouble>(transfer, d, origin); break;
    }
  }
  cursor->next = next;
  cursor->remaining = static_cast<int32_t>(end - next);
}

template <class B, ScriptFieldValueKind kKind>
void TransferScriptField(const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state) {
  if constexpr (std::is_same_v<B, StreamedReader> && IsPrimitiveScriptKind(kKind)) {
    if (ReadStreamedPrimitiveRun(kKind, payload, state)) return;
  } else if constexpr (kIsMatchingReader<B> && IsPrimitiveScriptKind(kKind)) {
    MatchScriptPrimitiveRun<kKind>(payload, state);
    return;
  }
  using V = ScriptValue<kKind>;
  B& transfer = Back<B>(state);
  const ScriptFieldDescriptor& d = payload.descriptor;
  char* address = FieldAddressOf(payload, state);
  const ScriptValueContext context{d.valueClass, transfer.GetFlags()};
  typename V::Native value = MakeScriptValue<kKind>();
  if constexpr (kIsMatchingReader<B> && kKind == kScriptValueString) {
    // A string stored under another type has no conversion: the field is left as it is.
    TypeConverter converter = nullptr;
    const FieldMatch match = transfer.BeginTransfer(d.fieldName, "string", &converter, false);
    if (match == kFieldNotStored) return;
    if (match != kFieldStoredAsOtherType) transfer.TransferString(value);
    transfer.EndTransfer();
    if (address != nullptr && match != kFieldStoredAsOtherType) V::Store(address, value, context);
  } else if constexpr (B::IsReading()) {
    // The matching reader leaves a value it does not find (or cannot convert) as it was: start from it.
    if constexpr (kIsMatchingReader<B> && !V::kIsReference)
      if (address != nullptr) V::Load(address, value, context);
    transfer.Transfer(value, d.fieldName, d.metaFlags);
    if constexpr (ScriptValueAlignsAfter(kKind)) transfer.Align();
    if (address != nullptr && transfer.DidReadLastField()) {
      V::Store(address, value, context);
      AfterScriptValueRead<kKind>(address);
    }
  } else if constexpr (B::IsWriting()) {
    // A null engine-backed field writes what a new object holds; the field stays null.
    if (address != nullptr) V::Load(address, value, context);
    transfer.Transfer(value, d.fieldName, d.metaFlags);
    if constexpr (ScriptValueAlignsAfter(kKind)) transfer.Align();
  } else {
    if (address == nullptr) return;
    V::Load(address, value, context);
    transfer.Transfer(value, d.fieldName, d.metaFlags);
    // Stored again with or without new IDs: the field then holds the object of the ID it has.
    V::Store(address, value, context);
    AfterScriptValueRead<kKind>(address);
  }
}

template <class B, ScriptFieldValueKind kKind>
void TransferScriptArray(const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state) {
  using V = ScriptValue<kKind>;
  B& transfer = Back<B>(state);
  const ScriptFieldDescriptor& d = payload.descriptor;
  ScriptArrayHolder& holder = *static_cast<ScriptArrayElementState&>(state).holder;
  const ScriptValueContext context{d.valueClass, transfer.GetFlags()};
  dynamic_array<typename V::Native> vector(kMemTempAlloc);
  if constexpr (B::IsReading()) {
    transfer.Transfer(vector, d.fieldName, d.metaFlags);
    if constexpr (ScriptValueAlignsAfter(kKind)) transfer.Align();
    if (!transfer.DidReadLastField()) return;
    NativeVectorToScriptArray<kKind>(vector, holder, context);
    AfterScriptArrayRead<kKind>(holder);
  } else if constexpr (B::IsWriting()) {
    ScriptArrayToNativeVector<kKind>(vector, holder, context);
    transfer.Transfer(vector, d.fieldName, d.metaFlags);
    if constexpr (ScriptValueAlignsAfter(kKind)) transfer.Align();
  } else {
    ScriptArrayToNativeVector<kKind>(vector, holder, context);
    transfer.Transfer(vector, d.fieldName, d.metaFlags);
    NativeVectorToScriptArray<kKind>(vector, holder, context);
    AfterScriptArrayRead<kKind>(holder);
  }
}

template <class B>
void ScriptArrayFieldCommand(const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state) {
  const ScriptFieldDescriptor& d = payload.descriptor;
  ArrayFieldAccessor accessor;
  accessor.Init(state.base, state.baseClass, d.field);
  ScriptArrayHolder holder;
  if (state.base.pointer != nullptr) holder = accessor.GetArray();
  // The writer and the remapper work on an empty array where there is none.
  if constexpr (!B::IsReading())
    if (holder.count == -1) holder = {ScriptingArrayNew(d.valueClass, ScriptElementSize(d.valueClass), 0), 0};
  ScriptArrayElementState element;
  static_cast<ScriptFieldRunState&>(element) = state;
  element.holder = &holder;
  d.elementCommand(payload, element);
  if constexpr (B::IsReading()) {
    if (holder.count != -1) accessor.SetArray(holder);
  } else if constexpr (kIsRemapper<B>) {
    if (Back<B>(state).StoresBack()) accessor.SetArray(holder);
  }
}

template <class B>
void NestedScriptObjectCommand(const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state) {
  const ScriptFieldDescriptor& d = payload.descriptor;
  ScriptingClassPtr nestedClass = nullptr;
  const ScriptFieldBase nested = ResolveNestedFieldTarget(payload, state.base, &nestedClass);
  ScriptFieldCursor inner = TakeNestedScriptFieldRecords(state, d.subRecordCount);
  B& transfer = Back<B>(state);
  if constexpr (kIsMatchingReader<B>) {
    TypeConverter converter = nullptr;
    if (transfer.BeginTransfer(d.fieldName, d.typeName, &converter, true) == kFieldNotStored) return;
    RunNestedScriptFieldCommands(inner, state.transfer, nested, nestedClass);
    transfer.EndTransfer();
  } else if constexpr (kIsRemapper<B>) {
    if (d.metaFlags != 0) transfer.PushMetaFlags(d.metaFlags);
    RunNestedScriptFieldCommands(inner, state.transfer, nested, nestedClass);
    if (d.metaFlags != 0) transfer.PopMetaFlags();
  } else {
    RunNestedScriptFieldCommands(inner, state.transfer, nested, nestedClass);
  }
}

// Element i of an array of nested objects: a value in place, or the object there (a null one is
// replaced by a new object of the element class, stored into the array).
ScriptFieldBase NestedElementBase(const ScriptArrayHolder& holder, ScriptingClassPtr elementClass, int32_t elementSize,
                                  bool isValue, int32_t index) {
  if (isValue) return {0, ScriptingArrayElementAddress(holder.array, index, elementSize)};
  ScriptingObjectPtr element = ScriptingArrayGetObjectAt(holder.array, index);
  if (element == nullptr) {
    element = NewScriptFieldObject(elementClass);
    ScriptingArrayStoreRef(holder.array, index, element);
  }
  return {1, element};
}

template <class B>
void NestedScriptArrayCommand(const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state) {
  const ScriptFieldDescriptor& d = payload.descriptor;
  ScriptArrayHolder& holder = *static_cast<ScriptArrayElementState&>(state).holder;
  ScriptFieldCursor inner = TakeNestedScriptFieldRecords(state, d.subRecordCount);
  B& transfer = Back<B>(state);
  ScriptingClassPtr elementClass = d.valueClass;
  const bool isValue = elementClass != nullptr && ScriptingClassIsValueType(elementClass);
  const int32_t elementSize = ScriptElementSize(elementClass);
  // A stored element's node is a "Generic Mono": the former names of the element class's fields are
  // looked up under the class's own name, as a nested record's are under its node's type.
  const char* renamedElementClass = nullptr;
  if constexpr (kIsMatchingReader<B>) {
    const char* name = elementClass != nullptr ? ScriptingClassGetName(elementClass) : nullptr;
    if (HasRenamedFields(name)) renamedElementClass = name;
  }
  const auto runElements = [&](int32_t count, bool placed) {
    for (int32_t i = 0; i < count; ++i) {
      if constexpr (kIsMatchingReader<B>) {
        if (!placed && transfer.BeginTransfer("data", "Generic Mono", nullptr, true) == kFieldNotStored) continue;
        if (renamedElementClass != nullptr) transfer.SetCurrentTypeName(renamedElementClass);
      }
      inner.next = inner.begin;
      RunNestedScriptFieldCommands(inner, state.transfer, NestedElementBase(holder, elementClass, elementSize, isValue, i),
                                   elementClass);
      if constexpr (kIsMatchingReader<B>) transfer.EndTransfer();
    }
  };
  if constexpr (B::IsWriting()) {
    int32_t count = std::max(holder.count, 0);
    transfer.Transfer(count, "size");
    runElements(count, true);
  } else if constexpr (kIsStreamedReader<B>) {
    // Every element takes at least a byte here; a count the bytes left cannot hold reads as 0 before any
    // array is made.
    int32_t count = 0;
    transfer.ReadCount(count, 1);
    ResizeScriptArrayForRead(holder, elementClass, elementSize, count);
    runElements(count, true);
  } else if constexpr (kIsMatchingReader<B>) {
    if (transfer.BeginTransfer(d.fieldName, d.elementTypeName, nullptr, true) == kFieldNotStored) return;
    int32_t count = std::max(holder.count, 0);
    if (transfer.BeginArrayTransfer("Array", "Array", count)) {
      ResizeScriptArrayForRead(holder, elementClass, elementSize, count);
      runElements(count, false);
      transfer.EndArrayTransfer();
    }
    transfer.EndTransfer();
  } else {
    if (d.metaFlags != 0) transfer.PushMetaFlags(d.metaFlags);
    runElements(std::max(holder.count, 0), true);
    if (d.metaFlags != 0) transfer.PopMetaFlags();
  }
}

// The writer calls OnBeforeSerialize, the readers OnAfterDeserialize; the remapper both, the latter only
// when it stores new IDs.
template <class B>
void SerializationCallbackCommand(const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state) {
  bool run = false;
  if constexpr (B::IsWriting()) run = payload.runsBefore != 0;
  else if constexpr (B::IsReading()) run = payload.runsAfter != 0;
  else run = payload.runsBefore != 0 || (payload.runsAfter != 0 && Back<B>(state).StoresBack());
  if (run) InvokeScriptSerializationCallback(payload, state);
}

template <class B, size_t... kValues>
void FillValueCommands(ScriptFieldCommandSet& set, std::index_sequence<kValues...>) {
  ((set.fieldCommands[kValues + 1] = &TransferScriptField<B, static_cast<ScriptFieldValueKind>(kValues + 1)>,
    set.arrayElementCommands[kValues + 1] = &TransferScriptArray<B, static_cast<ScriptFieldValueKind>(kValues + 1)>),
   ...);
}

template <class B>
ScriptFieldCommandSet MakeCommandSet(ScriptFieldCommandKey key) {
  ScriptFieldCommandSet set{key};
  if constexpr (kIsRemapper<B>) {
    // Only these kinds hold references; the others would be dropped from its list anyway.
    set.fieldCommands[kScriptValueGUIStyle] = &TransferScriptField<B, kScriptValueGUIStyle>;
    set.arrayElementCommands[kScriptValueGUIStyle] = &TransferScriptArray<B, kScriptValueGUIStyle>;
    set.fieldCommands[kScriptValueObjectReference] = &TransferScriptField<B, kScriptValueObjectReference>;
    set.arrayElementCommands[kScriptValueObjectReference] = &TransferScriptArray<B, kScriptValueObjectReference>;
  } else {
    FillValueCommands<B>(set, std::make_index_sequence<kScriptValueKindCount - 1>());
  }
  set.arrayField = &ScriptArrayFieldCommand<B>;
  set.nestedObject = &NestedScriptObjectCommand<B>;
  set.nestedArray = &NestedScriptArrayCommand<B>;
  set.serializationCallback = &SerializationCallbackCommand<B>;
  return set;
}

template <class B>
void TransferScriptFieldsOver(B& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* record,
                              ScriptFieldCommandKey key) {
  uint8_t depthLimitReported = 0;
  const ScriptFieldCommandList* list = GetCachedScriptFieldCommands(record, key, depthLimitReported);
  ScriptFieldCommandList temporary;
  if (list == nullptr) {
    BuildScriptFieldCommands({klass, &GetCoreScriptingClasses(), 0, key}, temporary, false);
    list = &temporary;
  }
  RunScriptFieldCommands(*list, &transfer, ScriptFieldBase{1, instance}, klass);
}

}  // namespace

const ScriptFieldCommandSet& GetValueScriptFieldCommandSet(ScriptFieldCommandKey key) {
  static const ScriptFieldCommandSet kSets[] = {
      MakeCommandSet<StreamedReader>(kScriptFieldsStreamedReader),
      MakeCommandSet<SwappedStreamedReader>(kScriptFieldsSwappedReader),
      MakeCommandSet<StreamedWriter>(kScriptFieldsStreamedWriter),
      MakeCommandSet<TypeTreeMatchingReader>(kScriptFieldsMatchingReader),
      MakeCommandSet<ReferenceRemapper>(kScriptFieldsRemapper),
  };
  for (const ScriptFieldCommandSet& set : kSets)
    if (set.key.Value() == key.Value()) return set;
  return kSets[0];
}

template <>
void TransferScriptFields<StreamedReader>(StreamedReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                          MonoScriptCache* record) {
  TransferScriptFieldsOver(transfer, instance, klass, record, kScriptFieldsStreamedReader);
}
// The swapped list is never cached: it is built for every object read.
template <>
void TransferScriptFields<SwappedStreamedReader>(SwappedStreamedReader& transfer, ScriptingObjectPtr instance,
                                                 ScriptingClassPtr klass, MonoScriptCache*) {
  TransferScriptFieldsOver(transfer, instance, klass, nullptr, kScriptFieldsSwappedReader);
}
template <>
void TransferScriptFields<StreamedWriter>(StreamedWriter& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                          MonoScriptCache* record) {
  TransferScriptFieldsOver(transfer, instance, klass, record, kScriptFieldsStreamedWriter);
}
template <>
void TransferScriptFields<TypeTreeMatchingReader>(TypeTreeMatchingReader& transfer, ScriptingObjectPtr instance,
                                                  ScriptingClassPtr klass, MonoScriptCache* record) {
  TransferScriptFieldsOver(transfer, instance, klass, record, kScriptFieldsMatchingReader);
}
template <>
void TransferScriptFields<ReferenceRemapper>(ReferenceRemapper& transfer, ScriptingObjectPtr instance,
                                             ScriptingClassPtr klass, MonoScriptCache* record) {
  TransferScriptFieldsOver(transfer, instance, klass, record, kScriptFieldsRemapper);
}
