#pragma once
// The script steps of the scripting manager, script assets and behaviours (Classes/ScriptFieldBuilder.cpp):
// what a description with script fields needs before the fields can be set on live managed instances.
#include "Tools/databuilder/ClassBuilder.h"

namespace databuilder {

// Opens the manager's assemblies and builds its class tables, as loading the manager does.
bool StartScriptingManager(Object& manager, int line, BuildContext& context);
// Finds the script's class by its three names.
bool FindScriptClass(Object& script, int line, BuildContext& context);
// Binds the behaviour's script, making its managed instance; an error when the class was not found.
bool BindBehaviourScript(Object& behaviour, int line, BuildContext& context);
// "field <name> <values...>": sets a serialized field of the behaviour's instance.
bool ApplyScriptField(Object& behaviour, const Property& property, BuildContext& context);

}  // namespace databuilder
