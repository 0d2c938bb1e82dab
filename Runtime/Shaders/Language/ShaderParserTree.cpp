/*
 * Supplies the working parts of the parse tree: the rules for vertex bindings, the merging of
 * tags, the default render state and the teardown. Deletion runs from the top down, as each
 * destructor deletes the nodes directly below it, from the shader to its sub-programs. Every owned
 * node is released under kMemShader, so it has to be allocated under that label too.
 */
#include "Runtime/Shaders/Language/ShaderParserTree.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"

namespace Shadeform {

// The component must be -1 or 0 to 27, as it indexes the table unchecked. Bind(3, 4) sets
// source[4] to 3, bit 4 of targetMask and bit 3 of sourceMask. Binding a component again replaces
// its source, but the earlier channel's bit stays set.
void ParserChannelBindings::Bind(int32_t channel, int32_t component) {
  if (component != -1) {
    source[component] = channel;
    targetMask |= 1u << component;
  }
  // The cast to unsigned comes before the mask so that the shift count can't be negative, which
  // would be undefined.
  sourceMask |= 1u << (static_cast<uint32_t>(channel) & 31u);
}

bool ParserChannelBindings::IsValidBinding(int32_t channel, int32_t component) {
  if (channel == 0 && component == 0) return true;
  if (component == -1) return true;
  if (component >= 12 && component <= 27) return true;  // generic attributes take any channel
  // The numbers cross over because components count colour before normal, while channels count
  // normal before colour.
  if ((channel == 1 && component == 2) || (channel == 2 && component == 1)) return true;
  // Texture coordinate channels may feed any texture coordinate component, not just the one of
  // equal rank: (3, 9) passes, (3, 2) doesn't.
  return channel >= 3 && channel <= 7 && component >= 3 && component <= 11;
}

// Where both sides bind a component, other wins. Source bits are rebuilt from other's table, so a
// channel that other only marked with component -1 isn't carried over.
void ParserChannelBindings::Merge(const ParserChannelBindings& other) {
  for (int component = 0; component < kParserVertexComponentCount; ++component) {
    if (other.source[component] == -1) continue;
    source[component] = other.source[component];
    targetMask |= 1u << component;
    sourceMask |= 1u << (static_cast<uint32_t>(other.source[component]) & 31u);
  }
}

void AddParserTags(ParserTagMap& to, const ParserTagMap& from) {
  // map::insert leaves an existing key alone, so the order of calls sets the priority: {5:1}
  // merged with {5:2, 6:3} gives {5:1, 6:3}.
  for (const auto& entry : from) to.insert(entry);
}

ParserState::ParserState()
    : zTest(MakeParserValue(4)),
      zWrite(MakeParserValue(1)),
      alphaTestFunc(0),
      alphaTestRef(MakeParserValue(0)),
      shininess(MakeParserValue(0)),
      cull(MakeParserValue(2)),
      offsetFactor(MakeParserValue(0)),
      offsetUnits(MakeParserValue(0)),
      lighting(false),
      alphaToMask(MakeParserValue(0)),
      srcBlend(MakeParserValue(1)),
      dstBlend(MakeParserValue(0)),
      srcBlendAlpha(MakeParserValue(1)),
      dstBlendAlpha(MakeParserValue(0)),
      blendOp(MakeParserValue(0)),
      blendOpAlpha(MakeParserValue(0)),
      colorMask(MakeParserValue(15)),
      // w is 1.1, not 1: the construction tells a colour nobody wrote from an opaque one by it.
      color(MakeParserVector(0, 0, 0, 1.1f)),
      diffuse(MakeParserVector(0, 0, 0, 1)),
      ambient(MakeParserVector(0, 0, 0, 1)),
      specular(MakeParserVector(0, 0, 0, 1)),
      emission(MakeParserVector(0, 0, 0, 1)),
      separateSpecular(false),
      stencilPass(MakeParserValue(0)),
      stencilFail(MakeParserValue(0)),
      stencilZFail(MakeParserValue(0)),
      stencilComp(MakeParserValue(8)),
      stencilPassFront(MakeParserValue(0)),
      stencilFailFront(MakeParserValue(0)),
      stencilZFailFront(MakeParserValue(0)),
      stencilCompFront(MakeParserValue(8)),
      stencilPassBack(MakeParserValue(0)),
      stencilFailBack(MakeParserValue(0)),
      stencilZFailBack(MakeParserValue(0)),
      stencilCompBack(MakeParserValue(8)),
      stencilReadMask(MakeParserValue(255)),
      stencilWriteMask(MakeParserValue(255)),
      stencilRef(MakeParserValue(0)),
      fogStart(MakeParserValue(0, GetPropertyNameID("orvex_FogStart"))),
      fogEnd(MakeParserValue(0, GetPropertyNameID("orvex_FogEnd"))),
      fogDensity(MakeParserValue(0, GetPropertyNameID("orvex_FogDensity"))),
      fogColor(MakeParserVector(0, 0, 0, 0)),
      fogMode(-1),
      gpuProgramID(-1),
      colorMaterial(0),
      lod(0) {
  // Set in the body because MakeParserVector leaves vectorPropertyID at -1; the one ID supplies
  // all four components.
  fogColor.vectorPropertyID = GetPropertyNameID("orvex_FogColor");
}

ParserProgram::~ParserProgram() {
  for (ParserSubProgram* subProgram : subPrograms) DeleteObjectWithLabel(subProgram, kMemShader);
}

ParserPass::~ParserPass() {
  // Walks all six slots, so unused ones pass null to the delete, which has to accept it.
  for (ParserProgram* program : programs) DeleteObjectWithLabel(program, kMemShader);
}

ParserSubShader::~ParserSubShader() {
  // The list holds base pointers; the virtual destructor of ParserBasePass lets a normal pass free
  // its programs here.
  for (ParserBasePass* pass : passes) DeleteObjectWithLabel(pass, kMemShader);
}

ParserShader::~ParserShader() {
  for (ParserSubShader* subShader : subShaders) DeleteObjectWithLabel(subShader, kMemShader);
}

}  // namespace Shadeform

void DeleteParserShader(Shadeform::ParserShader* shader) { DeleteObjectWithLabel(shader, kMemShader); }
