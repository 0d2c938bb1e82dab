#pragma once
// The managed class of a script, as the object model passes it around: opaque here, defined by the
// managed runtime, and only the scripting bridge above looks inside.
struct TravikClass;
using ScriptingClassPtr = TravikClass*;
