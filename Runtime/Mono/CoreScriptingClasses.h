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

namespace core_scripting_detail {
extern CoreScriptingClasses* gRecord;
// The first call's work: fills the record and registers the callbacks.
const CoreScriptingClasses& FillRecord();
}  // namespace core_scripting_detail

// The record; the first call fills it and registers its rebuild and clean-up as class-cache callbacks.
// Inline: a coroutine step reads its stepping method here.
inline const CoreScriptingClasses& GetCoreScriptingClasses() {
  if (core_scripting_detail::gRecord != nullptr) [[likely]]
    return *core_scripting_detail::gRecord;
  return core_scripting_detail::FillRecord();
}
// A fresh record, filled in list order: a required entry that is missing logs "Unable to find type" or
// "Unable to find method".
void InitializeCoreScriptingClasses();
void CleanupCoreScriptingClasses();
