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
#include "Runtime/Network/NetworkRPCArguments.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

// The element type kinds of the runtime's type descriptions.
constexpr int kKindBool = 0x02;
constexpr int kKindUInt8 = 0x05;
constexpr int kKindInt32 = 0x08;
constexpr int kKindFloat = 0x0C;
constexpr int kKindString = 0x0E;
constexpr int kKindValueType = 0x11;
constexpr int kKindArray = 0x1D;

// The managed message info handed with a call.
struct RPCMessageInfo {
  // In seconds; the callers divide a time in milliseconds by 1000.
  double timestamp;
  // The sender's player index, not its network address.
  int32_t sender;
  int32_t viewID[3];
};
// 8 + 4 + 12 bytes, without padding. The record is copied whole into the argument memory of the
// managed method, so its layout has to stay that of the managed struct.
static_assert(sizeof(RPCMessageInfo) == 24, "the message info is 24 bytes");

// Scratch memory for the decoded value arguments, in blocks of at least 1024 bytes, each request aligned
// to 8 bytes; freed with the arena when the call ends.
class RPCArgumentArena {
 public:
  void* Allocate(size_t size) {
    // Rounds up to a multiple of 8: 20 becomes 24, and 24 stays 24. m_Used therefore stays a
    // multiple of 8 and each returned address is aligned.
    size = (size + 7) & ~size_t{7};
    // A request that does not fit opens a new block and leaves the old one's rest unused. Earlier
    // blocks are kept, and growing the vector moves only their owning pointers, so addresses
    // already handed out stay valid.
    if (m_Blocks.empty() || m_Used + size > m_BlockSize) {
      m_BlockSize = size > kBlockSize ? size : kBlockSize;
      // Allocated as 64-bit words for the alignment. The division loses nothing, since both
      // possible block sizes are multiples of 8.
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

RPCArgumentKind KindOf(ScriptingTypePtr type) {
  if (type == nullptr) return RPCArgumentKind::kUnsupported;
  switch (ScriptingTypeGetKind(type)) {
    case kKindBool:
      return RPCArgumentKind::kBool;
    case kKindUInt8:
      return RPCArgumentKind::kByte;
    case kKindInt32:
      return RPCArgumentKind::kInt;
    case kKindFloat:
      return RPCArgumentKind::kFloat;
    case kKindString:
      return RPCArgumentKind::kString;
    // Value types share one kind, so they are told apart by comparing the class with the known
    // core classes.
    case kKindValueType: {
      const CoreScriptingClasses& core = GetCoreScriptingClasses();
      ScriptingClassPtr klass = ScriptingClassFromType(type);
      // Has to come before the comparisons: a null class would match any core class entry that is
      // itself null.
      if (klass == nullptr) return RPCArgumentKind::kUnsupported;
      if (klass == core.networkPlayer) return RPCArgumentKind::kPlayer;
      if (klass == core.networkViewID) return RPCArgumentKind::kViewID;
      if (klass == core.vector3) return RPCArgumentKind::kVector3;
      if (klass == core.quaternion) return RPCArgumentKind::kQuaternion;
      if (klass == core.networkMessageInfo) return RPCArgumentKind::kMessageInfo;
      return RPCArgumentKind::kUnsupported;
    }
    default:
      return RPCArgumentKind::kUnsupported;
  }
}

// The parameter's travelling type; the element class of an array too.
RPCArgumentType TypeOf(ScriptingTypePtr type, ScriptingClassPtr* elementClass) {
  RPCArgumentType result;
  if (type != nullptr && ScriptingTypeGetKind(type) == kKindArray) {
    ScriptingClassPtr arrayClass = ScriptingClassFromType(type);
    ScriptingTypePtr elementType = arrayClass != nullptr ? ScriptingClassGetElementType(arrayClass) : nullptr;
    result.array = true;
    // For an array of arrays KindOf meets the array kind, which it does not handle, and the
    // parameter counts as unsupported.
    result.kind = KindOf(elementType);
    *elementClass = elementType != nullptr ? ScriptingClassFromType(elementType) : nullptr;
    // A multi-dimensional array's element is no array element kind of its own: it does not travel.
    if (*elementClass == nullptr) result.kind = RPCArgumentKind::kUnsupported;
    return result;
  }
  // The element class is left untouched for a parameter that is no array, so the caller must have
  // set it to null beforehand.
  result.kind = KindOf(type);
  return result;
}

// Puts a decoded value in the invocation's arguments: value types through arena memory, texts and
// arrays as managed references.
bool AddArgument(const RPCArgumentType& type, ScriptingClassPtr elementClass, const RPCArgumentValue& value,
                 const RPCMessageInfo& info, RPCArgumentArena& arena, ScriptingArguments& arguments) {
  if (type.array) {
    // A text array's elements are references, hence the pointer size. ReadRPCArguments lets only a
    // count of 0 through for them, so there are never elements to fill in.
    const int size = type.kind == RPCArgumentKind::kString ? static_cast<int>(sizeof(void*))
                                                           : RPCArrayElementSize(type.kind);
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, size, value.count);
    if (array == nullptr) return false;
    // An empty array has no element 0 whose address could be taken.
    if (!value.elements.empty())
      std::memcpy(ScriptingArrayElementAddress(array, 0, size), value.elements.data(), value.elements.size());
    arguments.AddArray(array);
    return true;
  }
  switch (type.kind) {
    case RPCArgumentKind::kString:
      arguments.AddObject(value.hasText ? reinterpret_cast<ScriptingObjectPtr>(
                                              ScriptingStringNewLen(value.text.data(), value.text.size()))
                                        : nullptr);
      return true;
    case RPCArgumentKind::kMessageInfo: {
      void* memory = arena.Allocate(sizeof(RPCMessageInfo));
      std::memcpy(memory, &info, sizeof(info));
      arguments.AddStruct(memory);
      return true;
    }
    // All 16 bytes are copied whatever the kind is. A bool uses the first one, a vector the first
    // 12, and the rest is zero.
    default: {
      void* memory = arena.Allocate(sizeof(value.value));
      std::memcpy(memory, value.value, sizeof(value.value));
      arguments.AddStruct(memory);
      return true;
    }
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
    // The name comes from the wire, so the attribute decides which methods a remote peer may
    // start.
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
  // Reached only when the class has no such method, or there is no class. With a live instance the
  // script merely lacks the method; without one it never loaded, and that is reported as an error.
  if (script.GetInstance() != nullptr) return 0;
  manager->NetworkErrorWithObject(&view, "RPC call failed because the script couldn't be loaded. The function was '%s'.",
                                  name);
  return -1;
}

// Works out the parameter types, decodes the bits by them, builds the managed arguments and runs
// the method. False means the call was not completed, after which InvokeRPCOnScripts tries the
// next script.
bool UnpackAndInvokeRPC(MonoBehaviour& script, ScriptingMethodPtr method, netkit::BitStream& stream,
                        const RPCMessageInfo& info) {
  NetworkManager* manager = GetNetworkManagerPtr();
  const int parameters = ScriptingMethodGetParamCount(method);
  // A negative count is taken as 0, because the cast to an unsigned size would turn it into a huge
  // one.
  std::vector<RPCArgumentType> types(static_cast<size_t>(parameters < 0 ? 0 : parameters));
  std::vector<ScriptingClassPtr> elementClasses(types.size(), nullptr);
  for (size_t i = 0; i < types.size(); ++i)
    types[i] = TypeOf(ScriptingMethodGetParamType(method, static_cast<int>(i)), &elementClasses[i]);
  std::vector<RPCArgumentValue> values;
  // The parameter limit is checked before the first argument is added, so the loop below cannot go
  // past the fixed capacity of the invocation.
  bool matched = ReadRPCArguments(types, stream, values) && parameters <= ScriptingArguments::kMaxArguments;
  // Declared before the invocation and so destroyed after it: the struct arguments point into this
  // memory and must stay valid through the call.
  RPCArgumentArena arena;
  ScriptingInvocation invocation(method);
  for (size_t i = 0; matched && i < types.size(); ++i)
    matched = AddArgument(types[i], elementClasses[i], values[i], info, arena, invocation.arguments);
  if (!matched) {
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
  // A method that threw counts as not completed.
  if (exception != nullptr) return false;
  // The method may be a coroutine; the object it returned is then what the script has to carry on
  // with.
  if (returned != nullptr) script.HandleCoroutineReturnValue(method, returned);
  return true;
}

}  // namespace

void InvokeRPCOnScripts(GameObject& gameObject, const char* name, netkit::BitStream& stream,
                        const netkit::SystemAddress& sender, const NetworkViewID& viewID, uint64_t timestamp,
                        NetworkView& view) {
  NetworkManager* manager = GetNetworkManagerPtr();
  if (manager == nullptr) return;
  // A timestamp of 2500 ms reaches the script as 2.5 seconds.
  const RPCMessageInfo info{static_cast<double>(timestamp) / 1000.0,
                            manager->GetPlayerIndexForAddress(sender),
                            {static_cast<int32_t>(viewID.m_ID), static_cast<int32_t>(viewID.m_LevelPrefix),
                             viewID.m_Type}};
  const uint32_t start = stream.GetReadOffset();
  bool foundAny = false;
  // Count and component are fetched again on every pass, as a method that ran and failed may have
  // changed the component list.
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
  // The method was found but no script completed the call; the message below, that it does not
  // exist, would be wrong.
  if (foundAny) return;
  manager->NetworkErrorWithObject(&view,
                                  "RPC call failed because the function '%s' does not exist in any script attached to'%s'",
                                  name, gameObject.GetName());
}

// Notifies the scripts on this object first and then, by recursion, those of its children, so a
// parent is told before anything below it. No view belongs to this notice, so its view ID fields
// are zero.
void CallOnNetworkInstantiate(Transform& transform, uint64_t sendTime, const netkit::SystemAddress& sender) {
  NetworkManager* manager = GetNetworkManagerPtr();
  GameObject* object = transform.GetGameObjectPtr();
  if (manager == nullptr || object == nullptr) return;
  const RPCMessageInfo info{static_cast<double>(sendTime) / 1000.0, manager->GetPlayerIndexForAddress(sender), {0, 0, 0}};
  for (int i = 0; i < object->GetComponentCount(); ++i) {
    if (!IsDerivedFrom(object->GetComponentClassIDAtIndex(i), kClassIDMonoBehaviour)) continue;
    auto& script = static_cast<MonoBehaviour&>(object->GetComponentAtIndex(i));
    if (script.GetInstance() == nullptr) {
      manager->NetworkErrorWithObject(object, "Network instantiated object, %s, has a missing script component attached",
                                      object->GetName());
      // A missing script is reported and passed over; the object's other scripts and its children
      // are still notified.
      continue;
    }
    if (ScriptingMethodPtr method = script.GetMethod(kScriptMethodNetworkInstantiate)) {
      // No arguments travel with this notice. A message info parameter is still filled, as it
      // takes no bits, but an int parameter finds none and the call is reported as a mismatch.
      netkit::BitStream empty;
      UnpackAndInvokeRPC(script, method, empty, info);
    }
  }
  for (int i = 0; i < transform.GetChildCount(); ++i) CallOnNetworkInstantiate(transform.GetChild(i), sendTime, sender);
}
