#pragma once
// The registration stubs of the engine classes, one per line of ClassIDs.inc. A stub registers its
// class after making sure its base is registered, so bases are always registered before the classes
// derived from them, whatever the order the phase meets them in. A stub also enters its class's former
// field names (RegisterRenamedField), so that they are all known before any object is read.

// Registers the callbacks of every engine class except Object, which is registered only as a base.
// The player calls it just before the registration phase (RegisterAllClasses).
void RegisterEngineClassCallbacks();
