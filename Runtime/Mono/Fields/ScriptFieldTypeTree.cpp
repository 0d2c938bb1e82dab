// The type-tree generator's script field commands: the node shapes every other back end's commands
// follow. The generator reads no values; data pointers only let it record offsets inside the instance.
#include <cstdio>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Mono/Fields/GUIStyle.h"
#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"

namespace {

// The cast is unchecked: the commands of this set may only be run with a TypeTreeGenerator as the
// transfer, as TransferScriptFields below does.
TypeTreeGenerator& Generator(ScriptFieldRunState& state) { return *static_cast<TypeTreeGenerator*>(state.transfer); }

// A null base means a layout is described without an instance. The null is passed on as it is,
// since adding the field offset to it would give a bogus non-null address.
const void* FieldData(const ScriptFieldCommandPayload& payload, const ScriptFieldRunState& state) {
  return state.base.pointer != nullptr ? state.base.FieldAddress(payload.descriptor.fieldOffset) : nullptr;
}

// A node without children. The size is set while the node is open, between begin and end, so that
// it belongs to this node and not to its parent.
void Leaf(TypeTreeGenerator& generator, const char* name, const char* type, int32_t size, uint32_t metaFlags,
          const void* data = nullptr) {
  generator.BeginTransfer(name, type, data, metaFlags);
  generator.SetCurrentByteSize(size);
  generator.EndTransfer();
}

// The floats of a value type at data (when known), one after the other, so that a generator with the
// instance's range records where each lies (the animation binding of a script's vector x, say).
void Floats(TypeTreeGenerator& generator, const char* const* names, int count, uint32_t metaFlags = 0,
            const void* data = nullptr) {
  // Null stays null for each float; only a known address is advanced, by 4 bytes a step, so "z" of
  // a vector lies 8 bytes after its start.
  for (int i = 0; i < count; ++i)
    Leaf(generator, names[i], "float", 4, metaFlags, data != nullptr ? static_cast<const float*>(data) + i : nullptr);
}

// The padding is requested before the string's own node closes, so a string used as an array
// element is padded too. That is why AlignsAfter answers false for strings.
void DeclareString(TypeTreeGenerator& generator, const char* name, uint32_t metaFlags, const void* data) {
  generator.BeginTransfer(name, "string", data, metaFlags);
  // The count stays 0, yet the element node is declared once: the shape of an array does not
  // depend on its length.
  int32_t count = 0;
  generator.BeginArrayTransfer("Array", "Array", count, 1);
  Leaf(generator, "data", "char", 1, 0);
  generator.EndArrayTransfer();
  generator.Align();
  generator.EndTransfer();
}

void DeclareReference(TypeTreeGenerator& generator, const char* name, ScriptingClassPtr klass, uint32_t metaFlags,
                      const void* data) {
  // Class names of up to 120 characters fit; longer ones are cut, as the stored type name is bounded.
  char typeName[128];
  // The fixed text and the terminator take 8 of the 128 bytes. A name of 121 characters still fits
  // whole, but the closing ">" is lost. A null class gives "PPtr<$>", the type string
  // ScriptObjectReference also uses.
  std::snprintf(typeName, sizeof(typeName), "PPtr<$%s>", klass != nullptr ? ScriptingClassGetName(klass) : "");
  generator.BeginTransfer(name, typeName, data, metaFlags);
  // The two halves get no data address: the managed slot holds a pointer, not these numbers, so
  // only the reference node itself can have a place in the instance.
  Leaf(generator, "m_FileID", "int", 4, 1);
  Leaf(generator, "m_PathID", "SInt64", 8, 1);
  generator.EndTransfer();
}

// Whether the stream is padded to 4 bytes after a single field (or an array of elements) of the kind.
bool AlignsAfter(ScriptFieldValueKind value) {
  // The kinds listed are stored in one or two bytes. ScriptValueAlignsAfter in ScriptFieldValues.h
  // holds the same list for the value-moving back ends; the two must change together, or the
  // declared padding and the streamed padding part ways.
  switch (value) {
    case kScriptValueBool:
    case kScriptValueChar:
    case kScriptValueSInt8:
    case kScriptValueUInt8:
    case kScriptValueSInt16:
    case kScriptValueUInt16:
    case kScriptValueEnumByte:
      return true;
    default:
      return false;
  }
}

// The node of one value (a field or an array's "data" element), without the alignment after it.
void DeclareValue(TypeTreeGenerator& generator, ScriptFieldValueKind value, const char* name, ScriptingClassPtr klass,
                  uint32_t metaFlags, const void* data) {
  static const char* const kXY[] = {"x", "y"};
  static const char* const kXYZW[] = {"x", "y", "z", "w"};
  static const char* const kRect[] = {"x", "y", "width", "height"};
  static const char* const kRGBA[] = {"r", "g", "b", "a"};
  static const char* const kMatrix[] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                        "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
  // There is no default case: a new kind without a case here would still get commands from
  // FillDeclarations, but they would declare no node for it.
  switch (value) {
    // A bool and a byte-sized enum share the node of a plain byte, in line with their native type
    // uint8_t in ScriptValue.
    case kScriptValueBool:
    case kScriptValueUInt8:
    case kScriptValueEnumByte: Leaf(generator, name, "UInt8", 1, metaFlags, data); break;
    case kScriptValueChar:
    case kScriptValueUInt16: Leaf(generator, name, "UInt16", 2, metaFlags, data); break;
    case kScriptValueSInt8: Leaf(generator, name, "SInt8", 1, metaFlags, data); break;
    case kScriptValueSInt16: Leaf(generator, name, "SInt16", 2, metaFlags, data); break;
    case kScriptValueSInt32:
    case kScriptValueEnumInt: Leaf(generator, name, "int", 4, metaFlags, data); break;
    case kScriptValueUInt32: Leaf(generator, name, "unsigned int", 4, metaFlags, data); break;
    case kScriptValueSInt64: Leaf(generator, name, "SInt64", 8, metaFlags, data); break;
    case kScriptValueUInt64: Leaf(generator, name, "UInt64", 8, metaFlags, data); break;
    case kScriptValueFloat: Leaf(generator, name, "float", 4, metaFlags, data); break;
    case kScriptValueDouble: Leaf(generator, name, "double", 8, metaFlags, data); break;
    case kScriptValueString: DeclareString(generator, name, metaFlags, data); break;
    case kScriptValueVector2:
      // The vector flag is added to the field's own flags on the outer node only; the components
      // are declared with none.
      generator.BeginTransfer(name, "Vector2f", data, metaFlags | kScriptFieldVectorMetaFlag);
      Floats(generator, kXY, 2, 0, data);
      generator.EndTransfer();
      break;
    case kScriptValueVector3:
      generator.BeginTransfer(name, "Vector3f", data, metaFlags | kScriptFieldVectorMetaFlag);
      Floats(generator, kXYZW, 3, 0, data);
      generator.EndTransfer();
      break;
    case kScriptValueVector4:
    case kScriptValueQuaternion:
      generator.BeginTransfer(name, value == kScriptValueVector4 ? "Vector4f" : "Quaternionf", data,
                              metaFlags | kScriptFieldVectorMetaFlag);
      Floats(generator, kXYZW, 4, 0, data);
      generator.EndTransfer();
      break;
    case kScriptValueRect:
      generator.BeginTransfer(name, "Rectf", data, metaFlags);
      // The version must equal the one ScriptRect sets in its transfer, so that the declared node
      // and the transferred record agree.
      generator.SetVersion(2);
      Floats(generator, kRect, 4, 0, data);
      generator.EndTransfer();
      break;
    case kScriptValueMatrix4x4:
      generator.BeginTransfer(name, "Matrix4x4f", data, metaFlags);
      Floats(generator, kMatrix, 16, 0, data);
      generator.EndTransfer();
      break;
    case kScriptValueBounds:
      generator.BeginTransfer(name, "AABB", data, metaFlags);
      for (int half = 0; half < 2; ++half) {
        // The centre takes floats 0 to 2 and the extent floats 3 to 5, so the second half starts
        // 12 bytes in, as in ScriptBounds.
        const float* at = data != nullptr ? static_cast<const float*>(data) + 3 * half : nullptr;
        generator.BeginTransfer(half == 0 ? "m_Center" : "m_Extent", "Vector3f", at, kScriptFieldVectorMetaFlag);
        Floats(generator, kXYZW, 3, 0, at);
        generator.EndTransfer();
      }
      generator.EndTransfer();
      break;
    case kScriptValueColor:
      generator.BeginTransfer(name, "ColorRGBA", data, metaFlags | kScriptFieldVectorMetaFlag);
      // The component flag 1 matches the last template argument of ScriptColor.
      Floats(generator, kRGBA, 4, 1, data);
      generator.EndTransfer();
      break;
    case kScriptValueColor32:
      generator.BeginTransfer(name, "ColorRGBA", data, metaFlags);
      // The type name is the same as for the four-float colour; version 2 and the single packed
      // child tell the two layouts apart.
      generator.SetVersion(2);
      Leaf(generator, "rgba", "unsigned int", 4, 1);
      generator.EndTransfer();
      break;
    case kScriptValueLayerMask:
      generator.BeginTransfer(name, "BitField", data, metaFlags);
      // ScriptLayerMask relies on this version to recognise old data: a mask 0x21 read from
      // version 1 has bit 5 set and becomes 0xFFFF0021, while one of version 2 is kept as it is.
      generator.SetVersion(2);
      Leaf(generator, "m_Bits", "unsigned int", 4, kScriptFieldLayerMaskBitsMetaFlag);
      generator.EndTransfer();
      break;
    case kScriptValueAnimationCurve: {
      // The managed field is only a reference to an object that points to its native value. A
      // default native value therefore stands in for it, and its own transfer supplies the nodes;
      // the field address is not used. The same goes for the three kinds below.
      AnimationCurve curve;
      generator.Transfer(curve, name, metaFlags);
      break;
    }
    case kScriptValueGradient: {
      Gradient gradient;
      generator.Transfer(gradient, name, metaFlags);
      break;
    }
    case kScriptValueRectOffset: {
      RectOffset offsets;
      generator.Transfer(offsets, name, metaFlags);
      break;
    }
    case kScriptValueGUIStyle: {
      GUIStyle style;
      generator.Transfer(style, name, metaFlags);
      break;
    }
    case kScriptValueObjectReference: DeclareReference(generator, name, klass, metaFlags, data); break;
    case kScriptValueNone:
    case kScriptValueKindCount: break;
  }
}

// The kind is a template argument so that each kind has a plain function pointer of its own to put
// in the command table.
template <ScriptFieldValueKind kValue>
void DeclareScriptField(const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state) {
  TypeTreeGenerator& generator = Generator(state);
  const ScriptFieldDescriptor& d = payload.descriptor;
  DeclareValue(generator, kValue, d.fieldName, d.valueClass, d.metaFlags, FieldData(payload, state));
  // This comes after the value's node has closed: a lone bool takes 1 byte and is then padded to
  // 4.
  if (AlignsAfter(kValue)) generator.Align();
}

template <ScriptFieldValueKind kValue>
void DeclareScriptArray(const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state) {
  TypeTreeGenerator& generator = Generator(state);
  const ScriptFieldDescriptor& d = payload.descriptor;
  // The field's name, flags and address go on the outer node. The elements live in a separate
  // managed array, outside the instance, so the "data" node below gets neither flags nor an
  // address.
  generator.BeginTransfer(d.fieldName, "vector", FieldData(payload, state), d.metaFlags);
  int32_t count = 0;
  generator.BeginArrayTransfer("Array", "Array", count, 0);
  DeclareValue(generator, kValue, "data", d.valueClass, 0, nullptr);
  generator.EndArrayTransfer();
  // The three kinds declared as "UInt8" are also aligned inside the vector node, before it closes;
  // the alignment after the node follows in addition.
  if (kValue == kScriptValueBool || kValue == kScriptValueUInt8 || kValue == kScriptValueEnumByte) generator.Align();
  generator.EndTransfer();
  if (AlignsAfter(kValue)) generator.Align();
}

void NestedScriptObjectCommand(const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state) {
  TypeTreeGenerator& generator = Generator(state);
  const ScriptFieldDescriptor& d = payload.descriptor;
  ScriptingClassPtr nestedClass = nullptr;
  // The nested fields are described against this resolved base and class, while the node itself
  // keeps the field's address in the outer instance.
  const ScriptFieldBase nested = ResolveNestedFieldTarget(payload, state.base, &nestedClass);
  ScriptFieldCursor inner = TakeNestedScriptFieldRecords(state, d.subRecordCount);
  generator.BeginTransfer(d.fieldName, d.typeName, FieldData(payload, state), d.metaFlags);
  // The same generator is passed on while the node is open, so the nested fields become its
  // children.
  RunNestedScriptFieldCommands(inner, state.transfer, nested, nestedClass);
  generator.EndTransfer();
}

// The element of an array of nested objects is declared once, from no element.
void DeclareNestedScriptArray(const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state) {
  TypeTreeGenerator& generator = Generator(state);
  const ScriptFieldDescriptor& d = payload.descriptor;
  ScriptFieldCursor inner = TakeNestedScriptFieldRecords(state, d.subRecordCount);
  generator.BeginTransfer(d.fieldName, d.elementTypeName, FieldData(payload, state), d.metaFlags);
  int32_t count = 0;
  generator.BeginArrayTransfer("Array", "Array", count, 0);
  generator.BeginTransfer("data", "Generic Mono", nullptr, 0);
  // With a null pointer as base, FieldData returns null for the fields directly inside the
  // element. The class is passed separately, so the fields can be described without an object.
  RunNestedScriptFieldCommands(inner, state.transfer, ScriptFieldBase{1, nullptr}, d.valueClass);
  generator.EndTransfer();
  generator.EndArrayTransfer();
  generator.EndTransfer();
}

// The generator never stores an array back.
void ScriptArrayFieldCommand(const ScriptFieldCommandPayload& payload, ScriptFieldRunState& state) {
  ArrayFieldAccessor accessor;
  accessor.Init(state.base, state.baseClass, payload.descriptor.field);
  ScriptArrayHolder holder;
  // The accessor is set up in either case, but the array is fetched only from a real instance;
  // otherwise the holder stays as constructed.
  if (state.base.pointer != nullptr) holder = accessor.GetArray();
  ScriptArrayElementState element;
  // Copies the whole run state into the base part of the element state, so the element command
  // sees the same transfer and base. The holder is a local and is valid only during that call.
  static_cast<ScriptFieldRunState&>(element) = state;
  element.holder = &holder;
  payload.descriptor.elementCommand(payload, element);
}

// Describing a layout calls no script code.
void SkipSerializationCallback(const ScriptFieldCommandPayload&, ScriptFieldRunState&) {}

template <size_t... kValues>
constexpr void FillDeclarations(ScriptFieldCommandSet& set, std::index_sequence<kValues...>) {
  ((set.fieldCommands[kValues] = &DeclareScriptField<static_cast<ScriptFieldValueKind>(kValues)>,
    set.arrayElementCommands[kValues] = &DeclareScriptArray<static_cast<ScriptFieldValueKind>(kValues)>),
   ...);
}

ScriptFieldCommandSet MakeTypeTreeSet() {
  ScriptFieldCommandSet set{kScriptFieldsTypeTree};
  FillDeclarations(set, std::make_index_sequence<kScriptValueKindCount>());
  // The fill above also wrote entries for this kind, so they must be cleared after it, not before.
  set.fieldCommands[kScriptValueNone] = nullptr;
  set.arrayElementCommands[kScriptValueNone] = nullptr;
  set.arrayField = &ScriptArrayFieldCommand;
  set.nestedObject = &NestedScriptObjectCommand;
  set.nestedArray = &DeclareNestedScriptArray;
  set.serializationCallback = &SkipSerializationCallback;
  return set;
}

}  // namespace

const ScriptFieldCommandSet& GetTypeTreeScriptFieldCommandSet() {
  // Built on the first call and kept for the rest of the program, so the returned reference may be
  // held; the language makes this initialisation thread-safe.
  static const ScriptFieldCommandSet set = MakeTypeTreeSet();
  return set;
}

template <>
void TransferScriptFields<TypeTreeGenerator>(TypeTreeGenerator& transfer, ScriptingObjectPtr instance,
                                             ScriptingClassPtr klass, MonoScriptCache* record) {
  uint8_t depthLimitReported = 0;
  const ScriptFieldCommandList* list = GetCachedScriptFieldCommands(record, kScriptFieldsTypeTree, depthLimitReported);
  // Declared outside the branch because the list pointer may refer to it until the run below has
  // ended.
  ScriptFieldCommandList temporary;
  if (list == nullptr) {
    // Without a cached list, one is built from the class alone and dropped on return, so each such
    // call builds it anew.
    BuildScriptFieldCommands({klass, &GetCoreScriptingClasses(), 0, kScriptFieldsTypeTree}, temporary, false);
    list = &temporary;
  }
  // The instance may be null: the nodes then come from the class and the command list, and the
  // field addresses are null.
  RunScriptFieldCommands(*list, &transfer, ScriptFieldBase{1, instance}, klass);
}
