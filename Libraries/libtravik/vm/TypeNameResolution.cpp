// Turning a parsed type name into a type: the class by assembly or by the calling code's image, its
// generic arguments resolved by the same rules, then pointer, array and by-reference modifiers.
#include <vector>

#include "vm/Assembly.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"

namespace travik {
namespace vm {

namespace {

[[noreturn]] void RaiseTypeLoad() { Exception::Raise(Exception::GetTypeLoadException()); }

const TravikImage* ImageOfAssembly(const char* name) {
  const TravikAssemblyDefinition* assembly = Assembly::Load(name);
  return assembly != nullptr ? Assembly::GetImage(assembly) : nullptr;
}

// A name with an assembly is looked up in that assembly alone, with no fallback. Without one, the
// executing image comes first and corlib second, so a class in the calling code's image wins over
// a corlib class of the same name.
TravikClass* FindClass(const ParsedTypeName& info, bool ignoreCase) {
  if (!info.assemblyName.empty()) {
    const TravikImage* image = ImageOfAssembly(info.assemblyName.c_str());
    return image != nullptr ? Image::FromParsedTypeName(image, info, ignoreCase) : nullptr;
  }
  const TravikImage* executing = Image::GetExecutingImage();
  const TravikImage* corlib = Image::GetCorlib();
  TravikClass* klass = executing != nullptr ? Image::FromParsedTypeName(executing, info, ignoreCase) : nullptr;
  // The comparison saves a second search of the same image when the executing code is corlib
  // itself.
  if (klass == nullptr && executing != corlib && corlib != nullptr)
    klass = Image::FromParsedTypeName(corlib, info, ignoreCase);
  return klass;
}

// The CLI's bound on array ranks; a rank past it names no type.
const int32_t kMaxArrayRank = 32;

}  // namespace

TravikClass* Class::ResolveGenericArguments(TravikClass* klass, const ParsedTypeName& info, bool throwOnError,
                                            bool ignoreCase) {
  // Without arguments the class comes back as it is, so the name of a generic definition resolves
  // to the open definition.
  if (info.typeArguments.empty()) {
    Init(klass);
    return klass;
  }
  std::vector<const TravikType*> arguments;
  arguments.reserve(info.typeArguments.size());
  for (const ParsedTypeName& argument : info.typeArguments) {
    // Arguments take the same full path, so each may have its own assembly, modifiers and nested
    // arguments.
    const TravikType* type = FromParsedTypeName(argument, throwOnError, ignoreCase);
    // Null arrives here only when throwOnError is false; otherwise the nested call has already
    // raised.
    if (type == nullptr) return nullptr;
    arguments.push_back(type);
  }
  const TravikGenericContainer* container = GetGenericContainer(klass);
  // A wrong argument count raises even when throwOnError is false, unlike a class that cannot be
  // found.
  if (container == nullptr || static_cast<size_t>(container->argumentCount) != arguments.size())
    Exception::RaiseArgumentException(
        "name", "The number of generic arguments provided doesn't equal the arity of the generic type definition.");
  if (!info.assemblyName.empty() && ImageOfAssembly(info.assemblyName.c_str()) == nullptr) {
    if (throwOnError) RaiseTypeLoad();
    return nullptr;
  }
  TravikClass* instance = GetGenericInstance(klass, arguments.data(), static_cast<uint32_t>(arguments.size()));
  if (instance == nullptr) {
    if (throwOnError) RaiseTypeLoad();
    return nullptr;
  }
  Init(instance);
  return instance;
}

const TravikType* Class::ApplyTypeNameModifiers(TravikClass* klass, const ParsedTypeName& info, bool ignoreCase) {
  if (IsGeneric(klass)) {
    // Passing false makes a failed load come back as null, which FromParsedTypeName turns into an
    // exception if its caller asked for one.
    TravikClass* instance = ResolveGenericArguments(klass, info, false, ignoreCase);
    if (instance == nullptr) return nullptr;
    klass = instance;
  }
  bool bounded = false;
  // Modifiers build outward from the element. "Int32*[,]&" arrives as pointer, rank 2,
  // by-reference, and gives a reference to a two-dimensional array of pointers.
  for (int32_t modifier : info.modifiers) {
    if (modifier == ParsedTypeName::kBoundedArray) {
      // The marker comes before its rank: "[*]" is read as kBoundedArray and then 1, so it is
      // remembered until the rank entry builds the array.
      bounded = true;
    } else if (modifier == ParsedTypeName::kPointer) {
      klass = GetPtrClass(klass);
    } else if (modifier == ParsedTypeName::kByReference) {
      // By-reference is a type of the class and not a class of its own, so nothing can be built on
      // it and the walk ends here.
      return klass->byReferenceType;
    } else {
      if (modifier > kMaxArrayRank) return nullptr;
      klass = GetBoundedArrayClass(klass, static_cast<uint32_t>(modifier), bounded);
    }
    if (klass == nullptr) return nullptr;
  }
  return klass->byValueType;
}

const TravikType* Class::FromParsedTypeName(const ParsedTypeName& info, bool throwOnError, bool ignoreCase) {
  TravikClass* klass = FindClass(info, ignoreCase);
  if (klass == nullptr) {
    if (throwOnError) RaiseTypeLoad();
    return nullptr;
  }
  // Arguments are bound before modifiers, because an array or pointer has to be made of the
  // finished instance and not of its definition.
  TravikClass* resolved = ResolveGenericArguments(klass, info, throwOnError, ignoreCase);
  const TravikType* type = resolved != nullptr ? ApplyTypeNameModifiers(resolved, info, ignoreCase) : nullptr;
  if (type == nullptr && throwOnError) RaiseTypeLoad();
  return type;
}

}  // namespace vm
}  // namespace travik
