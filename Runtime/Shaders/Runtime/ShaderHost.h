#pragma once
// What runtime shaders need of the shader asset that owns them and of the shaders found by name. The
// asset implements ShaderHost and hands itself to the construction and to every pass application; the
// lookups by name and the built-in error shader are process-wide, installed by the shader asset's
// class registration (until then a missing lookup finds nothing and there is no error shader).
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

namespace Shadeform {

class RuntimeShader;

class ShaderHost {
 public:
  virtual ~ShaderHost() = default;
  // The name messages print: the object's own name, or the parsed name when that is empty.
  virtual const char* GetShaderName() const = 0;
  virtual int32_t GetInstanceID() const = 0;
  // False for a shader created at run time (not loaded from a file).
  virtual bool IsPersistent() const = 0;
  // The entry of the decompressed sub-program data, false when there is none of that index.
  virtual bool GetSubProgramData(uint32_t index, const uint8_t** bytes, size_t* size) const = 0;
  // After a variant failed to run: remove unsupported subshaders later, or use the default shader.
  virtual void QueueForRecheck() = 0;
  virtual void QueueForDefault() = 0;
};

struct ShaderLookupServices {
  // The runtime shader of the shader with that name; found is set when the shader exists, even when it
  // has no runtime shader. With onlyDependencies only the listed instance IDs are searched; otherwise
  // every shader found is recorded in dependencies.
  RuntimeShader* (*findShaderDependency)(const char* name, dynamic_array<int32_t>* dependencies,
                                         bool onlyDependencies, bool* found) = nullptr;
  // The runtime shader of "Internal-ErrorShader.shader", or null.
  RuntimeShader* (*getErrorShader)() = nullptr;
};
void SetShaderLookupServices(const ShaderLookupServices& services);
const ShaderLookupServices& GetShaderLookupServices();

// FindShaderDependency through the installed lookup; null and not found without one.
RuntimeShader* FindShaderDependency(const char* name, dynamic_array<int32_t>* dependencies, bool onlyDependencies,
                                    bool* found);

}  // namespace Shadeform
