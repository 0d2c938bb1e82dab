#pragma once
// The built-in resource table maps (class ID, name) to the instance ID of an object of the engine's
// built-in resource file, known to the persistent manager as "Library/orvex default resources". It is
// filled when the engine's graphics start and emptied when they shut down; rows point at constant
// texts and are kept sorted for a binary search. Cameras, renderers and the GUI find their built-in
// shaders, materials and textures here by name.
//
// Main thread only; the persistent manager locks inside its own calls.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class Object;

class BuiltinResourceTable {
 public:
  struct Row {
    const char* name;  // not copied
    int32_t classID;
    int64_t localID;
    int32_t instanceID;
  };

  BuiltinResourceTable();
  ~BuiltinResourceTable();

  // The engine's own rows, in their registration order, then sorted.
  void RegisterBuiltinResources();
  // The instance ID the persistent manager gives (resource file, local ID); nothing is loaded.
  int32_t Register(int64_t localID, const char* name, int32_t classID);
  // Exactly that pair, 0 when absent; loads nothing.
  int32_t GetInstanceID(int32_t classID, const char* name) const;
  // The object, read from the built-in file when needed; null with an error when the pair is not
  // registered or its object cannot be loaded or is of another class. A table not yet filled answers
  // only the essential names, and null without a message for the others.
  Object* GetResource(int32_t classID, const char* name) const;
  // Destroys the built-in objects that are in memory (loading none) and removes every row.
  void UnloadAllResources();

  const dynamic_array<Row>& GetRows() const { return m_Rows; }
  const EngineString& GetResourceFilePath() const { return m_ResourceFilePath; }
  bool IsStrict() const { return m_Strict; }

 private:
  void Sort();

  dynamic_array<Row> m_Rows;
  EngineString m_ResourceFilePath;
  bool m_Strict = false;
};

// Made by the runtime's start-up, freed by its clean-up.
BuiltinResourceTable& GetBuiltinResourceTable();
void InitializeBuiltinResources();
