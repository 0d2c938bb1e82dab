#pragma once
// Seams through which the object layer reaches two subsystems built above it. Each hook table starts
// all null, meaning the subsystem is absent; a null entry falls back to the behaviour noted beside it.
// The tables are filled once at start-up, before objects are shared between threads, and read without
// a lock afterwards.
#include <cstdint>

class Object;

// A reference as a serialized file stores it: file ID 0 is the file itself, other file IDs index the
// file's list of external files; the path ID names the object inside that file.
struct FileReference {
  int32_t fileID;
  int64_t pathID;
};

// Filled by the persistent manager of the serialized-files subsystem when it starts. Without it no
// instance ID is on disk: positive IDs never load, and file references carry the instance ID itself.
struct PersistentManagerHooks {
  // Loads (or finds) the object of a positive instance ID; null when it cannot. Null entry: null.
  Object* (*loadObjectByInstanceID)(int32_t instanceID);
  // The object in memory, the one being loaded, or a new one whose data is read later; never starts a
  // nested load. Null entry: the object in the map, or null.
  Object* (*findOrProduceObjectNoLoad)(int32_t instanceID);
  // The object a load in progress produced for the ID and has not integrated yet. Null entry: null.
  Object* (*getObjectBeingLoaded)(int32_t instanceID);
  // The ID maps to an open file's entry of a registered, non-abstract class. Null entry: false.
  bool (*isInstanceIDOnDisk)(int32_t instanceID);
  // Forgets the object's file mapping and clears its persistent bit; mode 1 also records the object as
  // destroyed in its file, mode 0 does not. Null entry: only the persistent bit is cleared.
  void (*makeObjectUnpersistent)(int32_t instanceID, int mode);
  // Null entries: (0, instance ID) and back; a reference into another file gives 0.
  FileReference (*instanceIDToFileReference)(int32_t instanceID);
  int32_t (*fileReferenceToInstanceID)(FileReference reference);
};

// Filled by the scripting bridge when the managed runtime starts. Without it objects have no managed
// wrappers: a cached wrapper is stored without a GC handle and nothing is written into it.
struct ScriptingObjectHooks {
  // A new strong GC handle on the wrapper, and its release.
  uint32_t (*gcHandleNew)(void* managedObject);
  void (*gcHandleFree)(uint32_t handle);
  // Write the instance ID and the native object pointer (null clears it) into a wrapper.
  void (*setInstanceID)(void* managedObject, int32_t instanceID);
  void (*setCachedPtr)(void* managedObject, void* nativeObject);
};

// Copies the table; an all-null table removes the subsystem again.
void SetPersistentManagerHooks(const PersistentManagerHooks& hooks);
const PersistentManagerHooks& GetPersistentManagerHooks();
void SetScriptingObjectHooks(const ScriptingObjectHooks& hooks);
const ScriptingObjectHooks& GetScriptingObjectHooks();
