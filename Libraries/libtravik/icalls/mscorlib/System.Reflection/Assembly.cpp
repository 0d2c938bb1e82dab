/*
 * Answers reflection questions about assemblies and modules by going from the managed object to
 * its metadata record or image and building new managed objects from what is found there. Type
 * listings for both kinds of object share one path, and resource requests go to ManifestResources.
 * Results for the caller's own objects are written by field name, so a class library that lacks a
 * field is tolerated. Nothing is cached here; the addresses of resource data belong to the mapped
 * file.
 */
#include "icalls/mscorlib/System.Reflection/Assembly.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "icalls/ReflectionSupport.h"
#include "icalls/mscorlib/System.Reflection/ManifestResources.h"
#include "os/Environment.h"
#include "utils/PathUtils.h"
#include "vm/Array.h"
#include "vm/Assembly.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Field.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Object.h"
#include "vm/Reflection.h"
#include "vm/String.h"
#include "vm/TypeNameReader.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Reflection {

namespace {

// System.Reflection.ResourceLocation: embedded, in the manifest file.
const int32_t kResourceEmbeddedInManifest = 5;
// System.Reflection.AssemblyNameFlags' compatibility value and ProcessorArchitecture.MSIL.
const int32_t kVersionCompatibilitySameProcess = 2;
const int32_t kProcessorArchitectureMsil = 1;

// Raises for a null managed object before the record is looked up, which lets the methods below
// use the result without a check of their own.
const TravikAssemblyDefinition* AssemblyOf(TravikObject* assemblyObject) {
  if (assemblyObject == nullptr) vm::Exception::RaiseNullReferenceException();
  return vm::Reflection::GetAssemblyRecord(assemblyObject);
}

const char* AssemblyNameOf(const TravikAssemblyDefinition* assembly) {
  return vm::MetadataCache::GetStringFromIndex(assembly->nameIndex);
}

// Collects the image's classes first, then makes one type object per class in the same order. The
// result is a MonoType array, empty when the image yields no classes.
TravikArray* TypesOfImage(const TravikImage* image) {
  std::vector<TravikClass*> classes;
  vm::Image::GetTypes(image, false, &classes);
  std::vector<TravikObject*> types;
  types.reserve(classes.size());
  for (TravikClass* klass : classes) types.push_back(TypeObjectOfClass(klass));
  return NewObjectArray("System", "MonoType", types);
}

// T decides how many bytes are written, so callers cast to the width the managed field has. A
// field that is missing, static or of another size is skipped silently.
template <typename T>
void SetNamedField(TravikObject* object, const char* name, T value) {
  // Written only into a field of the value's own width, so a class declaring it otherwise loses nothing
  // beside it.
  FieldInfo* field = vm::Class::GetFieldFromName(object->klass, name);
  // The null test must come first, since the other two read the field. A 4-byte int32_t aimed at
  // an 8-byte field is refused here, not written into half of it.
  if (field == nullptr || !vm::Field::IsInstance(field) ||
      vm::Class::GetValueSize(vm::Class::FromType(field->type)) != static_cast<int32_t>(sizeof(T)))
    return;
  // The offset counts from the start of the object, header included, so it is added to the object
  // pointer itself.
  memcpy(reinterpret_cast<char*>(object) + field->offset, &value, sizeof(T));
}

}  // namespace

TravikString* Assembly::get_fullname(TravikObject* self) {
  return vm::String::New(vm::AssemblyName::FormatFullName(AssemblyOf(self)).c_str());
}

// Gives the empty string for every assembly; the object is not looked at, so a null one does not
// raise.
TravikString* Assembly::get_location(TravikObject*) { return vm::String::New(""); }

TravikString* Assembly::get_code_base(TravikObject* self) {
  std::string folder = utils::PathUtils::DirectoryName(os::Path::GetExecutablePath());
  std::replace(folder.begin(), folder.end(), '\\', '/');
  const std::string text = "file:///" + folder + "/" + AssemblyNameOf(AssemblyOf(self)) + ".dll";
  return vm::String::New(text.c_str());
}

TravikObject* Assembly::GetExecutingAssembly() {
  const TravikImage* image = vm::Image::GetExecutingImage();
  // Without an executing image there is no assembly index to follow, and the caller gets null.
  if (image == nullptr) return nullptr;
  return vm::Reflection::GetAssemblyObject(vm::MetadataCache::GetAssemblyDefinitionFromIndex(image->assemblyIndex));
}

void Assembly::FillName(TravikObject* assemblyObject, TravikObject* aname) {
  // The assembly is checked before aname, so when both are null the null reference exception is
  // the one raised.
  const TravikAssemblyDefinition* assembly = AssemblyOf(assemblyObject);
  if (aname == nullptr) vm::Exception::RaiseArgumentNullException("aname");
  SetNamedField(aname, "name", vm::String::New(AssemblyNameOf(assembly)));
  SetNamedField(aname, "codebase", get_code_base(assemblyObject));
  SetNamedField(aname, "major", assembly->major);
  SetNamedField(aname, "minor", assembly->minor);
  SetNamedField(aname, "build", assembly->build);
  SetNamedField(aname, "revision", assembly->revision);
  // The culture is looked up just for a class that declares the field. It is the object in
  // CultureInfo's static invariant_culture_info, or null when that class or field is absent.
  if (vm::Class::GetFieldFromName(aname->klass, "cultureinfo") != nullptr) {
    TravikObject* culture = nullptr;
    TravikClass* cultureClass = CorlibClass("System.Globalization", "CultureInfo");
    FieldInfo* invariant = cultureClass != nullptr ? vm::Class::GetFieldFromName(cultureClass, "invariant_culture_info") : nullptr;
    if (invariant != nullptr) culture = vm::Field::GetValueObject(invariant, nullptr);
    SetNamedField(aname, "cultureinfo", culture);
  }
  SetNamedField(aname, "flags", static_cast<int32_t>(assembly->flags));
  // The metadata carries no hash algorithm of its own.
  SetNamedField(aname, "hashalg", static_cast<int32_t>(0));
  SetNamedField(aname, "keypair", static_cast<TravikObject*>(nullptr));
  // The key is an empty array, not null. The test beforehand avoids allocating an array that
  // SetNamedField would then drop.
  if (vm::Class::GetFieldFromName(aname->klass, "publicKey") != nullptr)
    SetNamedField(aname, "publicKey", vm::Array::New(CorlibClass("System", "Byte"), 0));
  if (vm::Class::GetFieldFromName(aname->klass, "keyToken") != nullptr) {
    TravikArray* token = nullptr;
    const uint8_t* bytes = assembly->publicKeyToken;
    // Eight zero bytes mean no token and leave the field null. One non-zero byte is enough for all
    // eight to be copied.
    if (std::any_of(bytes, bytes + 8, [](uint8_t b) { return b != 0; })) {
      token = vm::Array::New(CorlibClass("System", "Byte"), 8);
      memcpy(TravikArrayElements(token), bytes, 8);
    }
    SetNamedField(aname, "keyToken", token);
  }
  SetNamedField(aname, "versioncompat", kVersionCompatibilitySameProcess);
  FieldInfo* versionField = vm::Class::GetFieldFromName(aname->klass, "version");
  TravikClass* versionClass = CorlibClass("System", "Version");
  // Both the field and the Version class are needed before anything is allocated. The four parts
  // are then written straight into the new object's fields, with no constructor called here.
  if (versionField != nullptr && versionClass != nullptr) {
    TravikObject* version = vm::Object::New(versionClass);
    SetNamedField(aname, "version", version);
    SetNamedField(version, "_Major", assembly->major);
    SetNamedField(version, "_Minor", assembly->minor);
    SetNamedField(version, "_Build", assembly->build);
    SetNamedField(version, "_Revision", assembly->revision);
  }
  SetNamedField(aname, "processor_architecture", kProcessorArchitectureMsil);
}

TravikArray* Assembly::GetTypes(TravikObject* self, bool) { return TypesOfImage(vm::Assembly::GetImage(AssemblyOf(self))); }

TravikObject* Assembly::InternalGetType(TravikObject* self, TravikObject*, TravikString* name, bool throwOnError,
                                        bool ignoreCase) {
  const std::string text = Utf8Of(name);
  vm::ParsedTypeName parsed;
  // A null name skips the parser and ends in the same not-found branch as a name that does not
  // parse.
  const bool read = name != nullptr && vm::TypeNameReader(text.data(), text.size(), &parsed, false).ParseType(true);
  const TravikType* type = nullptr;
  if (read && self != nullptr) {
    // The search covers this assembly's image. The bare class is found first, then its generic
    // arguments are filled in, then the name's modifiers are applied; a null at one step leaves
    // type null and skips the rest.
    TravikClass* klass =
        vm::Image::FromParsedTypeName(vm::Assembly::GetImage(AssemblyOf(self)), parsed, ignoreCase);
    if (klass != nullptr) {
      vm::Class::Init(klass);
      TravikClass* resolved = vm::Class::ResolveGenericArguments(klass, parsed, throwOnError, ignoreCase);
      if (resolved != nullptr) type = vm::Class::ApplyTypeNameModifiers(resolved, parsed, ignoreCase);
    }
  }
  // Each failure above arrives here, so throwOnError decides in one place between a type load
  // exception and null.
  if (type == nullptr) {
    if (throwOnError) vm::Exception::Raise(vm::Exception::GetTypeLoadException());
    return nullptr;
  }
  return vm::Reflection::GetTypeObject(type);
}

bool Assembly::GetManifestResourceInfoInternal(TravikObject* self, TravikString* name, TravikObject* info) {
  uint32_t size = 0;
  if (ManifestResources::Find(AssemblyOf(self), Utf8Of(name), &size) == nullptr) return false;
  // info is optional and is touched after the resource has been found, so a false result leaves it
  // as it was.
  if (info != nullptr) SetNamedField(info, "location", kResourceEmbeddedInManifest);
  return true;
}

intptr_t Assembly::GetManifestResourceInternal(TravikObject* self, TravikString* name, int32_t* size,
                                               TravikObject** module) {
  const TravikAssemblyDefinition* assembly = AssemblyOf(self);
  uint32_t dataSize = 0;
  const uint8_t* data = ManifestResources::Find(assembly, Utf8Of(name), &dataSize);
  // This test stands before the writes to module and size, which keeps both untouched for a
  // missing resource.
  if (data == nullptr) return 0;
  if (module != nullptr) *module = vm::Reflection::GetModuleObject(vm::Assembly::GetImage(assembly));
  if (size != nullptr) *size = static_cast<int32_t>(dataSize);
  // The address points into the mapped resources file; the caller must not free it.
  return reinterpret_cast<intptr_t>(data);
}

TravikArray* Module::InternalGetTypes(TravikObject* self) {
  // A module has its own null check because AssemblyOf handles assembly objects alone.
  if (self == nullptr) vm::Exception::RaiseNullReferenceException();
  return TypesOfImage(vm::Reflection::GetModuleImage(self));
}

}  // namespace Reflection
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
