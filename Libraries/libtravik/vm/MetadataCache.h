#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "TravikCodegen.h"
#include "metadata/MetadataFileFormat.h"

namespace travik {
namespace vm {

// The single owner of the mapped metadata file and of the generated registration tables. Indexes become
// runtime records on first request and stay cached for the process.
//
// Registration hands the generated generic-class records to the generic-class cache. String literals and attribute objects live in the
// collector's heap, held from scanned fixed memory.
class MetadataCache {
 public:
  // Generated start-up callback: keeps the three pointers and interns the registered instantiations, so
  // that later lookups of an equal argument list return the generated record.
  static void Register(const TravikCodeRegistration* code, const TravikMetadataRegistration* metadata,
                       const TravikCodeGenOptions* options);

  // Maps "<data folder>/Metadata/global-metadata.dat", checks it against the registered tables, registers
  // every assembly in the loaded-assembly list and builds the image table. False with a message for the
  // start-up error when the file is missing or damaged; nothing stays mapped then.
  static bool Initialize(const std::string& dataFolder, std::string* error);
  // Undoes Initialize so that it can run again in the same process (tests, fuzzing): unmaps the file,
  // frees the tables Initialize made and empties the loaded-assembly list. The registered tables stay.
  // Records made on first use (classes, methods, literal strings, attribute lists) are dropped, not
  // freed: nothing may hold one across the call.
  static void Shutdown();
  // Hands every method with code to the stack traces' address table; Initialize calls it.
  static void BuildMethodAddressTable();
  // The mapped file or null; `size` receives its length.
  static const void* LoadMetadataFile(const std::string& path, size_t* size);

  // Raw file records; indexes were checked at load.
  static const char* GetStringFromIndex(int32_t index);
  static const TravikTypeDefinition* GetTypeDefinitionFromIndex(int32_t index);  // -1 gives null
  static const TravikMethodDefinition* GetMethodDefinitionFromIndex(int32_t index);
  static const TravikFieldDefinition* GetFieldDefinitionFromIndex(int32_t index);
  static const TravikParameterDefinition* GetParameterDefinitionFromIndex(int32_t index);
  static const TravikPropertyDefinition* GetPropertyDefinitionFromIndex(int32_t index);
  static const TravikEventDefinition* GetEventDefinitionFromIndex(int32_t index);
  static const TravikGenericContainer* GetGenericContainerFromIndex(int32_t index);  // -1 gives null
  static const TravikGenericParameter* GetGenericParameterFromIndex(int32_t index);  // -1 gives null
  static const TravikAssemblyDefinition* GetAssemblyDefinitionFromIndex(int32_t index);  // -1 gives null
  static const TravikStringLiteral* GetStringLiteralFromIndex(int32_t index);
  static const uint8_t* GetStringLiteralData(const TravikStringLiteral* literal);
  static TravikClass* GetNestedTypeFromIndex(int32_t index);
  static const TravikType* GetInterfaceFromIndex(int32_t index);
  static uint32_t GetVTableMethodFromIndex(int32_t index);
  static const TravikInterfaceOffsetPair* GetInterfaceOffsetsFromIndex(int32_t index);
  static const uint8_t* GetFieldDefaultValueDataFromIndex(int32_t index);  // -1 gives null
  static const uint8_t* GetParameterDefaultValueDataFromIndex(int32_t index);
  static const TravikGenericContextEntry* GetRuntimeGenericContextEntryFromIndex(int32_t index);
  static int32_t GetIndexForTypeDefinition(const TravikClass* klass);
  static int32_t GetIndexForGenericParameter(const TravikGenericParameter* parameter);
  static uint32_t GetTypeDefinitionCount();
  static uint32_t GetImageCount();

  // Generated tables.
  static const TravikType* GetTypeFromIndex(int32_t index);  // -1 gives null
  static int32_t GetFieldOffsetFromIndex(int32_t index);
  static TravikMethodPointer GetMethodPointerFromIndex(int32_t index);  // -1 gives null
  static TravikInvoker GetMethodInvokerFromIndex(int32_t index);        // -1 gives null
  static TravikMethodPointer GetNativeToManagedWrapperFromIndex(int32_t index);  // -1 gives null
  static TravikMethodPointer GetManagedToNativeWrapperFromIndex(int32_t index);  // -1 gives null
  static TravikMethodPointer GetCcwFactoryFromIndex(int32_t index);              // -1 gives null
  static const void* GetGuidFromIndex(int32_t index);                            // -1 gives null
  static const TravikTypeDefinitionSizes* GetTypeDefinitionSizes(int32_t index);
  static const TravikMetadataRegistration* GetMetadataRegistration();
  static const TravikCodeRegistration* GetCodeRegistration();

  // Runtime records.
  static const TravikImage* GetImageFromIndex(int32_t index);  // -1 gives null
  static TravikClass* GetClassFromTypeDefinitionIndex(int32_t index);  // -1 gives null
  static TravikClass* GetClassFromTypeIndex(int32_t index);  // made and initialised on first use
  // The class standing for a generic parameter of a type (kind 0x13) or a method (0x1E), made on first use.
  static TravikClass* GetClassFromGenericParameter(const TravikGenericParameter* parameter);
  static const MethodInfo* GetMethodFromDefinitionIndex(int32_t index);
  static const MethodInfo* GetMethodFromEncodedIndex(uint32_t encoded);
  static FieldInfo* GetFieldFromIndex(int32_t fieldRefIndex);
  static TravikString* GetStringLiteral(int32_t index);
  static const TravikFieldDefaultValue* GetFieldDefaultValueForField(const FieldInfo* field);
  static const TravikParameterDefaultValue* GetParameterDefaultValueForParameter(const MethodInfo* method,
                                                                                const ParameterInfo* parameter);
  static TravikCustomAttributesCache* GetCustomAttributesCache(int32_t index);  // 0 gives null
  static const TravikCustomAttributesCache* GetCustomAttributeTypes(int32_t index);  // 0 gives null; holds classes
  // True when one of the attributes of the list is of the attribute class or derives from it.
  static bool AttributesInclude(int32_t index, const TravikClass* attributeClass);

  // Generic instances: instantiations and generic-method records are interned (equal keys give the same
  // record); method specs give the record of their method and instantiations.
  static const TravikGenericInst* GetGenericInst(const TravikType* const* arguments, uint32_t count);
  static const TravikGenericMethod* GetGenericMethod(const MethodInfo* method, const TravikGenericInst* classInst,
                                                     const TravikGenericInst* methodInst);
  static const TravikGenericMethod* GetGenericMethodFromIndex(int32_t methodSpecIndex);
  // The interned instantiation whose reference arguments are System.Object (and, with the generator's
  // sharing option, enums their underlying type, char UInt16 and boolean Byte): the instance whose body
  // an instance without its own table entry runs. Null stays null.
  static const TravikGenericInst* GetSharedGenericInst(const TravikGenericInst* inst);
  // The generated code and invoker of (method definition, context) from the generic-method table, else
  // those of its shared form; null when neither has an entry.
  static TravikMethodPointer GetGenericMethodPointer(const MethodInfo* method, const TravikGenericContext* context);
  static TravikInvoker GetGenericMethodInvoker(const MethodInfo* method, const TravikGenericContext* context);

  static void ResolveMethodUsages(uint32_t listIndex);
};

}  // namespace vm
}  // namespace travik
