#pragma once
// The engine assembly's classes and the managed methods the engine invokes, looked up once so that an
// engine event costs no name search. Every entry is null when missing; code that uses one tests it.
#include "Runtime/Mono/ScriptingTypes.h"

struct CoreScriptingClasses {
#define ORVEX_CORE_SCRIPTING_CLASS(field, namespaceName, className, optional) ScriptingClassPtr field = nullptr;
#define ORVEX_CORE_SCRIPTING_METHOD(field, namespaceName, className, methodName, optional) \
  ScriptingMethodPtr field = nullptr;
#include "Runtime/Mono/CoreScriptingClasses.inc"
#undef ORVEX_CORE_SCRIPTING_CLASS
#undef ORVEX_CORE_SCRIPTING_METHOD
};

// The record; the first call fills it and registers its rebuild and clean-up as class-cache callbacks.
const CoreScriptingClasses& GetCoreScriptingClasses();
// A fresh record, filled in list order: a required entry that is missing logs "Unable to find type" or
// "Unable to find method".
void InitializeCoreScriptingClasses();
void CleanupCoreScriptingClasses();
