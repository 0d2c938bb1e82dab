// A received call reaches a script method of the same name that carries the RPC attribute: the first
// script of the view's game object, in component order, that has the method and completes the call. The
// arguments are decoded from the call's bits by the method's parameter types.
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

namespace {

// The element type kinds of the runtime's type descriptions.
constexpr int kKindBool = 0x02;
constexpr int kKindUInt8 = 0x05;
constexpr int kKindInt32 = 0x08;
constexpr int kKindFloat = 0x0C;
constexpr int kKindString = 0x0E;
constexpr int kKindValueType = 0x11;
constexpr int kKindArray = 0x1D;

constexpr uint32_t kRPCStringLimit = 4096;

// The managed forms of the handles the arguments may be.
struct RPCViewID {
  int32_t id;
  int32_t levelPrefix;
  int32_t type;
};
struct RPCMessageInfo {
  double timestamp;
  int32_t sender;
  RPCViewID viewID;
};
static_assert(sizeof(RPCMessageInfo) == 24, "the message info is 24 bytes");

// Scratch memory for the decoded value arguments, in blocks of at least 1024 bytes, each request aligned
// to 8 bytes; freed with the arena when the call ends.
class RPCArgumentArena {
 public:
  void* Allocate(size_t size) {
    size = (size + 7) & ~size_t{7};
    if (m_Blocks.empty() || m_Used + size > m_BlockSize) {
      m_BlockSize = size > kBlockSize ? size : kBlockSize;
      m_Blocks.push_back(std::make_unique<uint64_t[]>(m_BlockSize / 8));
      m_Used = 0;
    }
    void* memory = reinterpret_cast<uint8_t*>(m_Blocks.back().get()) + m_Used;
    std::memset(memory, 0, size);
    m_Used += size;
    return memory;
  }

 private:
  static constexpr size_t kBlockSize = 1024;
  std::vector<std::unique_ptr<uint64_t[]>> m_Blocks;
  size_t m_BlockSize = 0;
  size_t m_Used = 0;
};

enum class ArgumentKind { kUnsupported, kBool, kByte, kInt, kFloat, kString, kPlayer, kViewID, kVector3,
                          kQuaternion, kMessageInfo };

ArgumentKind KindOf(ScriptingTypePtr type) {
  if (type == nullptr) return ArgumentKind::kUnsupported;
  switch (ScriptingTypeGetKind(type)) {
    case kKindBool:
      return ArgumentKind::kBool;
    case kKindUInt8:
      return ArgumentKind::kByte;
    case kKindInt32:
      return ArgumentKind::kInt;
    case kKindFloat:
      return ArgumentKind::kFloat;
    case kKindString:
      return ArgumentKind::kString;
    case kKindValueType: {
      const CoreScriptingClasses& core = GetCoreScriptingClasses();
      ScriptingClassPtr klass = ScriptingClassFromType(type);
      if (klass == nullptr) return ArgumentKind::kUnsupported;
      if (klass == core.networkPlayer) return ArgumentKind::kPlayer;
      if (klass == core.networkViewID) return ArgumentKind::kViewID;
      if (klass == core.vector3) return ArgumentKind::kVector3;
      if (klass == core.quaternion) return ArgumentKind::kQuaternion;
      if (klass == core.networkMessageInfo) return ArgumentKind::kMessageInfo;
      return ArgumentKind::kUnsupported;
    }
    default:
      return ArgumentKind::kUnsupported;
  }
}

// The size an array element of the kind has in its managed (little-endian) layout; 0 when arrays of it
// do not travel. Strings have no fixed size: only an empty string array decodes.
int ElementSize(ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::kBool:
    case ArgumentKind::kByte:
      return 1;
    case ArgumentKind::kInt:
    case ArgumentKind::kFloat:
    case ArgumentKind::kPlayer:
      return 4;
    case ArgumentKind::kViewID:
    case ArgumentKind::kVector3:
      return 12;
    case ArgumentKind::kQuaternion:
      return 16;
    default:
      return 0;
  }
}

bool IsSupportedRPCArrayElement(ScriptingTypePtr elementType) {
  const ArgumentKind kind = KindOf(elementType);
  return kind == ArgumentKind::kString || ElementSize(kind) > 0;
}

// One argument into the arena (value types) or as a managed reference (strings, arrays); false when the
// parameter's type does not travel. A read past the end clears the reader's read-ok flag, an array
// longer than what is left clears readOk.
bool DecodeArgument(ScriptingTypePtr type, ::BitStream& reader, RPCArgumentArena& arena,
                    const RPCMessageInfo& info, ScriptingArguments& arguments, bool& readOk) {
  netkit::BitStream& stream = reader.GetStream();
  if (type != nullptr && ScriptingTypeGetKind(type) == kKindArray) {
    ScriptingClassPtr arrayClass = ScriptingClassFromType(type);
    ScriptingTypePtr elementType = arrayClass != nullptr ? ScriptingClassGetElementType(arrayClass) : nullptr;
    if (!IsSupportedRPCArrayElement(elementType)) return false;
    int32_t count = 0;
    reader.Serialize(count);
    const ArgumentKind elementKind = KindOf(elementType);
    const int elementSize = ElementSize(elementKind);
    // The count comes from the wire: it must fit in what is left before an array is made for it.
    const uint64_t bytes = static_cast<uint64_t>(count < 0 ? 0 : count) * static_cast<uint64_t>(elementSize);
    if (!reader.IsReadOk() || count < 0 || bytes * 8 > stream.GetNumberOfUnreadBits() ||
        (elementKind == ArgumentKind::kString && count != 0)) {
      readOk = false;
      arguments.AddArray(nullptr);
      return true;
    }
    ScriptingClassPtr elementClass = ScriptingClassFromType(elementType);
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, elementSize > 0 ? elementSize : sizeof(void*), count);
    if (array == nullptr) return false;
    if (bytes > 0) stream.ReadBytes(static_cast<uint8_t*>(ScriptingArrayElementAddress(array, 0, elementSize)), bytes);
    arguments.AddArray(array);
    return true;
  }
  switch (KindOf(type)) {
    case ArgumentKind::kBool: {
      auto* value = static_cast<bool*>(arena.Allocate(1));
      reader.Serialize(*value);
      arguments.AddStruct(value);
      return true;
    }
    case ArgumentKind::kInt:
    case ArgumentKind::kPlayer: {
      auto* value = static_cast<int32_t*>(arena.Allocate(4));
      reader.Serialize(*value);
      arguments.AddStruct(value);
      return true;
    }
    case ArgumentKind::kFloat: {
      auto* value = static_cast<float*>(arena.Allocate(4));
      reader.Serialize(*value, 0.0f);
      arguments.AddStruct(value);
      return true;
    }
    case ArgumentKind::kString: {
      std::vector<char> text(kRPCStringLimit, '\0');
      uint32_t length = 0;
      // A string that does not decode arrives as null and does not fail the call.
      const bool decoded = netkit::string_coder::Decode(text.data(), kRPCStringLimit, stream, &length);
      arguments.AddObject(decoded ? reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewLen(text.data(), length))
                                  : nullptr);
      return true;
    }
    case ArgumentKind::kViewID: {
      auto* value = static_cast<RPCViewID*>(arena.Allocate(sizeof(RPCViewID)));
      NetworkViewID id;
      reader.Serialize(id);
      *value = RPCViewID{static_cast<int32_t>(id.m_ID), static_cast<int32_t>(id.m_LevelPrefix), id.m_Type};
      arguments.AddStruct(value);
      return true;
    }
    case ArgumentKind::kVector3: {
      auto* value = static_cast<Vector3f*>(arena.Allocate(sizeof(Vector3f)));
      reader.Serialize(*value, 0.0f);
      arguments.AddStruct(value);
      return true;
    }
    case ArgumentKind::kQuaternion: {
      auto* value = static_cast<Quaternionf*>(arena.Allocate(sizeof(Quaternionf)));
      reader.Serialize(*value, 0.0f);
      arguments.AddStruct(value);
      return true;
    }
    case ArgumentKind::kMessageInfo: {
      auto* value = static_cast<RPCMessageInfo*>(arena.Allocate(sizeof(RPCMessageInfo)));
      *value = info;
      arguments.AddStruct(value);
      return true;
    }
    default:
      return false;
  }
}

// 1 found (with the method), 0 not on this script, -1 failed (already logged).
int FindRPCMethod(Component& component, const char* name, NetworkView& view, ScriptingMethodPtr* method) {
  NetworkManager* manager = GetNetworkManagerPtr();
  if (!IsDerivedFrom(component.GetClassID(), kClassIDMonoBehaviour)) {
    manager->NetworkErrorWithObject(&view, "RPC call failed because the observed object is not a script.");
    return -1;
  }
  auto& script = static_cast<MonoBehaviour&>(component);
  ScriptingClassPtr klass = script.GetClass();
  ScriptingMethodPtr found = klass != nullptr ? ScriptingClassFindMethod(klass, name, -1) : nullptr;
  if (found != nullptr) {
    if (ScriptingMethodHasAttribute(found, GetCoreScriptingClasses().rPC)) {
      *method = found;
      return 1;
    }
    manager->NetworkErrorWithObject(&view,
                                    "RPC call failed because the function '%s' in '%s' does not have the RPC attribute. "
                                    "You need to add the RPC attribute in front of the function declaration",
                                    name, ScriptingClassGetName(klass));
    return -1;
  }
  if (script.GetInstance() != nullptr) return 0;
  manager->NetworkErrorWithObject(&view, "RPC call failed because the script couldn't be loaded. The function was '%s'.",
                                  name);
  return -1;
}

bool UnpackAndInvokeRPC(MonoBehaviour& script, ScriptingMethodPtr method, netkit::BitStream& stream,
                        const RPCMessageInfo& info) {
  NetworkManager* manager = GetNetworkManagerPtr();
  const int parameters = ScriptingMethodGetParamCount(method);
  RPCArgumentArena arena;
  ScriptingInvocation invocation(method);
  ::BitStream reader(stream, true);
  bool matched = parameters <= ScriptingArguments::kMaxArguments;
  bool readOk = true;
  for (int i = 0; matched && i < parameters; ++i)
    if (!DecodeArgument(ScriptingMethodGetParamType(method, i), reader, arena, info, invocation.arguments, readOk))
      matched = false;
  if (!matched || !readOk || !reader.IsReadOk()) {
    manager->NetworkErrorWithObject(
        &script,
        "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '%s' of "
        "'%s'.",
        ScriptingMethodGetName(method), ScriptingClassGetName(script.GetClass()));
    return false;
  }
  invocation.target = script.GetInstance();
  invocation.contextInstanceID = script.GetInstanceID();
  ScriptingExceptionPtr exception = nullptr;
  ScriptingObjectPtr returned = invocation.Invoke(&exception);
  if (exception != nullptr) return false;
  if (returned != nullptr) script.HandleCoroutineReturnValue(method, returned);
  return true;
}

}  // namespace

void InvokeRPCOnScripts(GameObject& gameObject, const char* name, netkit::BitStream& stream,
                        const netkit::SystemAddress& sender, const NetworkViewID& viewID, uint64_t timestamp,
                        NetworkView& view) {
  NetworkManager* manager = GetNetworkManagerPtr();
  if (manager == nullptr) return;
  RPCMessageInfo info{static_cast<double>(timestamp) / 1000.0, manager->GetPlayerIndexForAddress(sender),
                          RPCViewID{static_cast<int32_t>(viewID.m_ID), static_cast<int32_t>(viewID.m_LevelPrefix),
                                        viewID.m_Type}};
  const uint32_t start = stream.GetReadOffset();
  bool foundAny = false;
  for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
    if (gameObject.GetComponentClassIDAtIndex(i) != kClassIDMonoBehaviour) continue;
    ScriptingMethodPtr method = nullptr;
    const int found = FindRPCMethod(gameObject.GetComponentAtIndex(i), name, view, &method);
    if (found == 0) continue;
    if (found < 0) return;
    foundAny = true;
    // Each script tried decodes the arguments from their start.
    stream.SetReadOffset(start);
    if (UnpackAndInvokeRPC(static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i)), method, stream, info))
      return;
  }
  if (foundAny) return;
  manager->NetworkErrorWithObject(&view,
                                  "RPC call failed because the function '%s' does not exist in any script attached to'%s'",
                                  name, gameObject.GetName());
}
