#pragma once
// The parse tree of one shader text: what ParseShaderSource (ShaderParser.h) hands to the shader
// construction. Plain records in the order the language writes them; property names are already IDs,
// tags already tag IDs. The tree owns everything below it: deleting the shader deletes its subshaders,
// passes, programs and sub-programs. Built and read on the main thread.
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"

namespace Shadeform {

// A render-state value: the constant, or the material property that supplies it at draw time.
// Kept an aggregate so that it travels in the parser's value stack.
struct ParserValue {
  float value;
  int32_t propertyID;  // -1: the constant is used
};
inline ParserValue MakeParserValue(float value, int32_t propertyID = -1) { return ParserValue{value, propertyID}; }

struct ParserVector {
  ParserValue x, y, z, w;
  int32_t vectorPropertyID;  // a vector property supplying all four, or -1
};
inline ParserVector MakeParserVector(float x, float y, float z, float w) {
  return ParserVector{MakeParserValue(x), MakeParserValue(y), MakeParserValue(z), MakeParserValue(w), -1};
}

// Vertex components (0 vertex, 1 colour, 2 normal, 3 all texture coordinates, 4 to 11 texture
// coordinates 0 to 7, 12 to 27 attributes 0 to 15) and the shader channel bound to each.
inline constexpr int kParserVertexComponentCount = 28;
struct ParserChannelBindings {
  int32_t source[kParserVertexComponentCount];
  uint32_t targetMask = 0;
  uint32_t sourceMask = 0;

  ParserChannelBindings() {
    for (int32_t& s : source) s = -1;
  }
  // Binds without a test. A component of -1 only marks the channel as used; the channel's mask bit is
  // taken modulo 32, so the unknown channel -1 marks bit 31.
  void Bind(int32_t channel, int32_t component);
  // The pairs a fixed-function binding can mean; false for any other.
  static bool IsValidBinding(int32_t channel, int32_t component);
  // Copies every bound component of other, with both mask bits.
  void Merge(const ParserChannelBindings& other);
};

using ParserTagMap =
    std::map<int32_t, int32_t, std::less<int32_t>, LabelledStlAllocator<std::pair<const int32_t, int32_t>, kMemShader>>;
// Entries of from whose name is not in to yet; a name already present keeps its value.
void AddParserTags(ParserTagMap& to, const ParserTagMap& from);

// The render state of a scope (category, subshader, pass), inherited by the scopes inside it.
struct ParserState {
  EngineString name;
  ParserValue zTest;
  ParserValue zWrite;
  int32_t alphaTestFunc;
  ParserValue alphaTestRef;
  ParserValue shininess;
  ParserValue cull;
  ParserValue offsetFactor, offsetUnits;
  bool lighting;
  ParserValue alphaToMask;
  ParserValue srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha;
  ParserValue blendOp, blendOpAlpha;
  ParserValue colorMask;
  ParserVector color;
  ParserVector diffuse, ambient, specular, emission;
  bool separateSpecular;
  ParserValue stencilPass, stencilFail, stencilZFail, stencilComp;
  ParserValue stencilPassFront, stencilFailFront, stencilZFailFront, stencilCompFront;
  ParserValue stencilPassBack, stencilFailBack, stencilZFailBack, stencilCompBack;
  ParserValue stencilReadMask, stencilWriteMask, stencilRef;
  ParserValue fogStart, fogEnd, fogDensity;
  ParserVector fogColor;
  int32_t fogMode;
  int32_t gpuProgramID;
  int32_t colorMaterial;
  ParserChannelBindings channels;
  ParserTagMap tags;
  int32_t lod;

  // The defaults a shader starts from; the fog values name the built-in fog properties, so the
  // property-name registry must be up.
  ParserState();
};

// Combiner codes, one byte each from low to high: source B, operation, source A, scale.
inline constexpr uint32_t kDefaultColorCombiner = 0x1010000u;
inline constexpr uint32_t kDefaultAlphaCombiner = 0x1050004u;

struct ParserTextureStage {
  int32_t texturePropertyID = -1;
  uint32_t colorCombiner = kDefaultColorCombiner;
  uint32_t alphaCombiner = kDefaultAlphaCombiner;
  ParserVector constantColor = MakeParserVector(0, 0, 0, 0);
  bool hasConstantColor = false;
  bool usesLightmapMatrix = false;
};

// Parameter types: 0 float, 1 int, 2 bool, 3 half, 4 short (matrices use 0 and 3 only).
struct ParserValueParam {
  EngineString name;
  int32_t type = 0;
  int32_t index = 0;
  int32_t count = 1;
};
struct ParserMatrixParam {
  EngineString name;
  int32_t type = 0;
  int32_t index = 0;
  int32_t rows = 4;
};
struct ParserTextureParam {
  EngineString name;
  int32_t index = 0;
  int32_t samplerIndex = 0;
  int32_t dimension = 0;
};
struct ParserBufferParam {
  EngineString name;
  int32_t index = 0;
};
struct ParserConstantBuffer {
  EngineString name;
  dynamic_array<ParserMatrixParam> matrixParams{kMemShader};
  dynamic_array<ParserValueParam> valueParams{kMemShader};
  int32_t size = 0;
};
struct ParserConstantBufferBinding {
  EngineString name;
  int32_t index = 0;
};

// One variant of one program kind on one platform.
struct ParserSubProgram : NonCopyable {
  int32_t programType = 0;
  dynamic_array<uint8_t> text{kMemShader};
  int32_t gpuProgramIndex = -1;  // -1: the text itself carries the program
  ParserChannelBindings channels;
  ShaderKeywordSet keywords;
  dynamic_array<ParserValueParam> valueParams{kMemShader};
  dynamic_array<ParserMatrixParam> matrixParams{kMemShader};
  dynamic_array<ParserTextureParam> textureParams{kMemShader};
  dynamic_array<ParserBufferParam> bufferParams{kMemShader};
  dynamic_array<ParserConstantBuffer> constantBuffers{kMemShader};
  dynamic_array<ParserConstantBufferBinding> constantBufferBindings{kMemShader};

  ParserSubProgram() {
    valueParams.reserve(8);
    matrixParams.reserve(4);
    textureParams.reserve(4);
  }
};

struct ParserProgram : NonCopyable {
  dynamic_array<ParserSubProgram*> subPrograms{kMemShader};  // owned, in order
  ParserProgram() = default;
  ~ParserProgram();
};

// Program kinds: index 1 "vp" to 5 "dp" of a pass's program slots; slot 0 stays empty.
inline constexpr int kParserProgramSlotCount = 6;

enum ParserPropertyKind : int32_t {
  kParserPropertyColor = 0,
  kParserPropertyVector = 1,
  kParserPropertyFloat = 2,
  kParserPropertyRange = 3,
  kParserPropertyTexture = 4,
};
enum ParserPropertyFlags : int32_t {
  kParserPropertyHideInInspector = 1,
  kParserPropertyPerRendererData = 2,
  kParserPropertyNoScaleOffset = 4,
  kParserPropertyNormal = 8,
  kParserPropertyHDR = 16,
  kParserPropertyGamma = 32,
};

struct ParserProperty {
  EngineString name;
  EngineString description;
  dynamic_array<EngineString> attributes{kMemShader};  // the written attributes that are not flags
  int32_t kind = kParserPropertyFloat;
  int32_t flags = 0;
  float defaultValue[4] = {0, 0, 0, 0};
  EngineString defaultTexture;
  int32_t textureDimension = 5;
};

enum ParserPassKind : int32_t { kParserPassNormal = 0, kParserPassUse = 1, kParserPassGrab = 2 };

struct ParserBasePass : NonCopyable {
  int32_t kind;
  explicit ParserBasePass(int32_t passKind) : kind(passKind) {}
  virtual ~ParserBasePass() = default;
};

struct ParserPass : ParserBasePass {
  ParserState state;
  dynamic_array<ParserTextureStage> textureStages{kMemShader};
  ParserProgram* programs[kParserProgramSlotCount] = {};  // owned
  ParserPass() : ParserBasePass(kParserPassNormal) {}
  ~ParserPass() override;
};

struct ParserUsePass : ParserBasePass {
  EngineString passName;  // "shader name/pass name", as written
  ParserUsePass() : ParserBasePass(kParserPassUse) {}
};

struct ParserGrabPass : ParserBasePass {
  EngineString name;  // upper-cased
  EngineString textureName;
  ParserTagMap tags;
  ParserGrabPass() : ParserBasePass(kParserPassGrab) {}
};

struct ParserSubShader : NonCopyable {
  dynamic_array<ParserBasePass*> passes{kMemShader};  // owned, in order
  ParserTagMap tags;
  int32_t lod = 0;
  ParserSubShader() = default;
  ~ParserSubShader();
};

struct ParserDependency {
  EngineString name;
  EngineString shaderName;
};

struct ParserShader : NonCopyable {
  dynamic_array<ParserProperty> properties{kMemShader};
  dynamic_array<ParserSubShader*> subShaders{kMemShader};  // owned
  EngineString name;
  EngineString customEditor;
  EngineString fallback;
  dynamic_array<ParserDependency> dependencies{kMemShader};
  bool fallbackOff = false;
  ParserShader() = default;
  ~ParserShader();
};

}  // namespace Shadeform

// Deletes a tree made by ParseShaderSource (label Shader); null is allowed.
void DeleteParserShader(Shadeform::ParserShader* shader);
