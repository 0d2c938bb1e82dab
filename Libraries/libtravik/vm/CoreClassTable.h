#pragma once
#include "TravikRecords.h"

namespace travik {
namespace vm {

// The core library's classes the runtime names directly, looked up once by start-up in this order and
// never changed afterwards; read without a lock. A class the core library lacks leaves its slot null.
struct CoreClassTable {
  const TravikImage* corlib;
  TravikClass* objectClass;
  TravikClass* voidClass;
  TravikClass* booleanClass;
  TravikClass* byteClass;
  TravikClass* sbyteClass;
  TravikClass* int16Class;
  TravikClass* uint16Class;
  TravikClass* int32Class;
  TravikClass* uint32Class;
  TravikClass* uintptrClass;
  TravikClass* intptrClass;
  TravikClass* int64Class;
  TravikClass* uint64Class;
  TravikClass* singleClass;
  TravikClass* doubleClass;
  TravikClass* charClass;
  TravikClass* stringClass;
  TravikClass* enumClass;
  TravikClass* arrayClass;
  TravikClass* delegateClass;
  TravikClass* multicastDelegateClass;
  TravikClass* asyncResultClass;
  TravikClass* asyncCallClass;
  TravikClass* manualResetEventClass;
  TravikClass* typeClass;
  TravikClass* monoTypeClass;
  TravikClass* threadClass;
  TravikClass* appDomainClass;
  TravikClass* appDomainSetupClass;
  TravikClass* fieldInfoClass;
  TravikClass* methodInfoClass;
  TravikClass* propertyInfoClass;
  TravikClass* eventInfoClass;
  TravikClass* monoEventInfoClass;
  TravikClass* stringBuilderClass;
  TravikClass* stackFrameClass;
  TravikClass* stackTraceClass;
  TravikClass* typedReferenceClass;
  TravikClass* genericIListClass;
  TravikClass* genericICollectionClass;
  TravikClass* genericIEnumerableClass;
  TravikClass* nullableClass;
  TravikClass* versionClass;
  TravikClass* cultureInfoClass;
  TravikClass* assemblyClass;
  TravikClass* assemblyNameClass;
  TravikClass* enumInfoClass;
  TravikClass* monoFieldClass;
  TravikClass* monoMethodClass;
  TravikClass* monoMethodInfoClass;
  TravikClass* monoPropertyInfoClass;
  TravikClass* parameterInfoClass;
  TravikClass* moduleClass;
  TravikClass* unmanagedMarshalClass;
  TravikClass* pointerClass;
  TravikClass* exceptionClass;
  TravikClass* systemExceptionClass;
  TravikClass* argumentExceptionClass;
  TravikClass* marshalByRefObjectClass;
  TravikClass* comObjectClass;
  TravikClass* waitHandleClass;
  TravikClass* safeHandleClass;
  TravikClass* sortKeyClass;
  TravikClass* dbNullClass;
  TravikClass* errorWrapperClass;
  TravikClass* missingClass;
  TravikClass* customAttributeDataClass;
  TravikClass* valueTypeClass;
  // Never filled by start-up; the unhandled-exception report skips exceptions of the first one's class,
  // which being null skips none.
  TravikClass* passedOverExceptionClass;
  TravikClass* unusedClass1;
  TravikClass* unusedClass2;
  TravikClass* unusedClass3;
};

extern CoreClassTable g_CoreClasses;

}  // namespace vm
}  // namespace travik
