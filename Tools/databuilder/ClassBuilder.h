#pragma once
// How the data builder turns one description block into an engine object. Each
// buildable class has one ClassBuilder, defined in a file of its own under
// Classes/ and entered in the table by a static ClassBuilderRegistrar: adding a
// class is adding one such file.
#include <cstdint>
#include <string>
#include <vector>

class Object;

namespace databuilder {

// One "key value..." line of an object's description.
struct Property {
  std::string key;
  std::vector<std::string> values;
  int line;
};

class BuildContext {
 public:
  virtual ~BuildContext() = default;
  // The instance ID of the object described as (file, local ID); 0 with an
  // error when there is none.
  virtual int32_t ReferenceTo(const std::string& file, const std::string& localID, int line) = 0;
  // Reports "<source>:<line>: error: <message>" and marks the build failed.
  virtual void Error(int line, const std::string& message) = 0;
  // The bytes of a file of the content folder, named relative to the description's folder; false with an
  // error for a path that leaves the folder (absolute, or with a ".." part) or a file that cannot be read.
  virtual bool ReadContentFile(const std::string& relativePath, int line, std::string* bytes) = 0;
  // Adds a plain file of the output folder (a sound's bytes, say) that Write writes beside the serialized
  // files; false with an error for a name that is not one plain file name or that is given twice.
  virtual bool AddResourceFile(const std::string& name, std::string bytes, int line) = 0;
  // Whether the managed runtime runs in this build, so that scripts bind and script fields can be set.
  virtual bool ScriptsRunning() const = 0;
};

// The order in which the classes' script steps run: the scripting manager opens the assemblies, the
// script assets find their classes, then the behaviours bind them.
enum ScriptPhase { kScriptPhaseNone = 0, kScriptPhaseManager, kScriptPhaseScript, kScriptPhaseBehaviour };
inline constexpr int kScriptPhaseCount = 3;

struct ClassBuilder {
  const char* className;  // as the description names it: the registered class name
  int classID;
  // Applies one property; false (after reporting through the context) when the
  // key or value is bad.
  bool (*apply)(Object& object, const Property& property, BuildContext& context);
  // Runs once on the new object before its properties; the settings managers start from their Reset
  // values, as a new manager does.
  void (*prepare)(Object& object) = nullptr;
  // Only when some description sets script fields, after every object's other properties: the class's
  // script step (in scriptPhase order over the classes), then each "field" property through
  // applyScriptField.
  int scriptPhase = kScriptPhaseNone;
  bool (*bindScripts)(Object& object, int line, BuildContext& context) = nullptr;
  bool (*applyScriptField)(Object& object, const Property& property, BuildContext& context) = nullptr;
};

const ClassBuilder* FindClassBuilder(const std::string& className);

class ClassBuilderRegistrar {
 public:
  explicit ClassBuilderRegistrar(const ClassBuilder& builder);
};

// Helpers for the class files: one value of a property, checked.
bool SingleValue(const Property& property, BuildContext& context);
bool ParseInteger(const Property& property, BuildContext& context, int64_t minimum, int64_t maximum, int64_t* value);

}  // namespace databuilder
