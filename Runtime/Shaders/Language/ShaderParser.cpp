/*
 * Builds the ParserShader tree as the grammar runs: ParseShaderSource sets up a ParseState, starts
 * the scanner, runs the parser and tears it all down again. Grammar actions in shader_parser
 * gather small pieces (literals, attributes, tags, bindings, stages, programs) in that state, and
 * the action that closes a block moves them into the property, pass or subshader they belong to.
 * Render state lives on a scope stack whose entries start as copies of the enclosing one, so Begin
 * and End calls must pair. Messages go to the caller's ShaderErrors.
 */
#include "Runtime/Shaders/Language/ShaderParser.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderChannelNames.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Language/ShaderParserActions.h"
#include "Runtime/Shaders/Language/ShaderScanner.h"

using namespace Shadeform;

namespace {

// Everything one parse works on. Only ParseShaderSource sets it up and tears it down; between those
// the grammar's actions reach it through the functions of ShaderParserActions.h.
struct ParseState {
  ParserShader* shader = nullptr;
  ShaderErrors* errors = nullptr;
  int32_t platform = 0;
  // Records being filled by the block that is open; none of these blocks nests in itself.
  ParserSubShader* subShader = nullptr;
  ParserGrabPass* grabPass = nullptr;
  ParserProgram* program = nullptr;
  ParserSubProgram* subProgram = nullptr;
  // True while the open sub-program is for another renderer; subProgram is then null and its items
  // are dropped.
  bool skipSubProgram = false;
  // Finished programs waiting for EndPass, indexed by kind. Slot 0 stays null because EndProgram
  // rejects kind 0.
  ParserProgram* pendingPrograms[kParserProgramSlotCount] = {};
  dynamic_array<ParserTextureStage> stages{kMemShader};
  // The texture stage being filled; AddTextureStage appends it to stages and resets it.
  ParserTextureStage stage;
  ParserTagMap tags;
  ParserChannelBindings bindings;
  // Attributes read ahead of a property. NewProperty hands them, with the flags, to the next
  // property and empties both.
  dynamic_array<EngineString> attributes{kMemShader};
  int32_t attributeFlags = 0;
  float literal[4] = {0, 0, 0, 0};
  ParserVector colour = MakeParserVector(0, 0, 0, 0);
};

// Points at a local of ParseShaderSource, so it is non-null only while a parse runs; that also
// serves as the re-entrancy check.
ParseState* gParse = nullptr;
// The scope states of the open blocks; the bottom one is the default state.
dynamic_array<ParserState*> gScopes(kMemShader);
// Kept outside ParseState so that the name can still be read after the parse ends; the next parse
// clears it.
EngineString gCurrentShaderName;

ParseState& P() {
  assert(gParse != nullptr);
  return *gParse;
}

// Building a string_view from a null pointer is undefined, so a missing token reads as empty text.
std::string_view Text(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

// Changes ASCII letters only, so the result does not depend on the locale.
EngineString UpperCase(const char* text) {
  EngineString upper(Text(text));
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// A parameter number out of int32's range saturates rather than being undefined.
int32_t SaturateToInt32(double number) {
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (std::isnan(number)) return 0;
  if (number >= 2147483647.0) return INT32_MAX;
  if (number <= -2147483648.0) return INT32_MIN;
  // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
  return static_cast<int32_t>(number);
}

// Frees the programs no pass has taken. Nulling each slot lets this run again, or EndPass follow,
// without touching a freed program.
void DeletePendingPrograms() {
  for (ParserProgram*& program : P().pendingPrograms) {
    DeleteObjectWithLabel(program, kMemShader);
    program = nullptr;
  }
}

// Whether the sub-programs of a platform description are kept for the renderer being parsed for.
bool KeepSubProgram(int32_t platform, const char* description) {
  // A sub-program without a description is kept for every platform.
  if (description == nullptr) return true;
  const char* needle = nullptr;
  // The match is a case-sensitive substring search: for platform 2, "d3d11" and "d3d11_9x" are
  // both kept while "d3d9" is skipped.
  switch (platform) {
    case 0: needle = "opengl"; break;
    case 1: needle = "d3d9"; break;
    case 2: needle = "d3d11"; break;
    case 3: needle = "ps3"; break;
    case 6: needle = "xbox360"; break;
    case 12: needle = "psp2"; break;
    case 13: needle = "ps4"; break;
    case 14: needle = "xboxone"; break;
    // These platforms have no fixed name here: a description is kept if it contains one of the
    // names listed in the graphics caps, and skipped when that list is empty.
    case 8:
    case 11:
    case 17: {
      const GraphicsCaps& caps = GetGraphicsCaps();
      for (int32_t i = 0; i < caps.platformNameCount && i < kGraphicsCapsMaxPlatformNames; ++i)
        if (caps.platformNames[i] != nullptr && std::strstr(description, caps.platformNames[i]) != nullptr) return true;
      return false;
    }
    // A platform number not listed above keeps every sub-program.
    default: return true;
  }
  return std::strstr(description, needle) != nullptr;
}

int32_t AttributeFlag(std::string_view name) {
  struct Flag {
    const char* name;
    int32_t flag;
  };
  static constexpr Flag kFlags[] = {{"HideInInspector", kParserPropertyHideInInspector},
                                    {"PerRendererData", kParserPropertyPerRendererData},
                                    {"NoScaleOffset", kParserPropertyNoScaleOffset},
                                    {"Normal", kParserPropertyNormal},
                                    {"HDR", kParserPropertyHDR},
                                    {"Gamma", kParserPropertyGamma},
                                    {"sRGB", kParserPropertyGamma}};
  // Returns 0 for an unknown name, which tells AddAttribute to keep the text itself. Two
  // spellings, Gamma and sRGB, share one flag.
  for (const Flag& f : kFlags)
    if (CompareCaseInsensitive(name, f.name) == 0) return f.flag;
  return 0;
}

}  // namespace

// Memory from here must go back through ShaderParserStackFree, which frees under the same label.
void* ShaderParserStackAllocate(size_t size) { return AllocateWithLabel(size, 16, kMemShader, 0, __FILE__, __LINE__); }
void ShaderParserStackFree(void* p) {
  if (p != nullptr) FreeWithLabel(p, kMemShader);
}

void ReportParseError(const char* message) {
  if (gParse == nullptr || gParse->errors == nullptr) return;
  EngineString text("Parse error: ");
  text.append(Text(message));
  gParse->errors->AddError(text.view(), GetShaderScanLine(), false, false);
}

void AddShaderParseMessage(std::string_view message, bool warning) {
  if (gParse == nullptr || gParse->errors == nullptr) return;
  gParse->errors->AddError(message, GetShaderScanLine(), warning, false);
}

const EngineString& GetCurrentShaderName() { return gCurrentShaderName; }
void ReleaseCurrentShaderName() { gCurrentShaderName = EngineString(); }
void SetCurrentShaderName(const EngineString& name) { gCurrentShaderName = name; }

namespace shader_parser {

// The reference is valid until PopScope deletes that state. Pushing more scopes does not move it,
// because the stack holds pointers.
ParserState& Top() {
  assert(!gScopes.empty());
  return *gScopes.back();
}

int32_t ToInt32(float number) { return SaturateToInt32(number); }

void AddWarning(const char* message) { AddShaderParseMessage(message, true); }

// Unlike most actions that take a token, this one does not free the text; that stays with the
// caller.
void SetShaderName(const char* text) {
  P().shader->name.assign(Text(text));
  gCurrentShaderName.assign(Text(text));
}

// Known names become bits in attributeFlags, and other names are kept as text in reading order.
// The token is freed here, so the grammar must not use it afterwards.
void AddAttribute(char* text) {
  const int32_t flag = AttributeFlag(Text(text));
  if (flag != 0)
    P().attributeFlags |= flag;
  else
    P().attributes.emplace_back(Text(text));
  FreeShaderTokenText(text);
}

// Holds a default value until AddProperty copies it, so it has to be called before that action.
void SetLiteral(float x, float y, float z, float w) {
  float* literal = P().literal;
  literal[0] = x;
  literal[1] = y;
  literal[2] = z;
  literal[3] = w;
}

namespace {
// Moves the attributes collected so far into the new property. The list is then rebuilt and the
// flags zeroed, or the next property would inherit them. Both tokens are copied before they are
// freed.
ParserProperty& NewProperty(char* name, char* description, int32_t kind) {
  ParserProperty& property = P().shader->properties.emplace_back();
  property.name.assign(Text(name));
  property.description.assign(Text(description));
  property.kind = kind;
  property.flags = P().attributeFlags;
  property.attributes = std::move(P().attributes);
  P().attributes = dynamic_array<EngineString>(kMemShader);
  P().attributeFlags = 0;
  FreeShaderTokenText(name);
  FreeShaderTokenText(description);
  return property;
}
}  // namespace

void AddProperty(char* name, char* description, int32_t kind) {
  ParserProperty& property = NewProperty(name, description, kind);
  std::memcpy(property.defaultValue, P().literal, sizeof(property.defaultValue));
}

// Takes no literal: the default is a texture name, and whatever SetLiteral last stored is ignored.
void AddTextureProperty(char* name, char* description, int32_t dimension, char* defaultTexture) {
  ParserProperty& property = NewProperty(name, description, kParserPropertyTexture);
  property.defaultTexture.assign(Text(defaultTexture));
  property.textureDimension = dimension;
  FreeShaderTokenText(defaultTexture);
}

// The name is formatted into the message before its token is freed; swapping the two would read
// freed text.
void WarnTextureMatrix(char* name) {
  const EngineString message = FormatString("Fixed function texture matrix '%s' used; they don't do anything now", name);
  AddWarning(message.c_str());
  FreeShaderTokenText(name);
}

void SetFallback(char* text) {
  P().shader->fallback.assign(Text(text));
  FreeShaderTokenText(text);
}

// A flag of its own, so that a fallback turned off can be told from one never mentioned; the
// fallback name is left as it is.
void SetFallbackOff() { P().shader->fallbackOff = true; }

void AddDependency(char* name, char* shaderName) {
  ParserDependency& dependency = P().shader->dependencies.emplace_back();
  dependency.name.assign(Text(name));
  dependency.shaderName.assign(Text(shaderName));
  FreeShaderTokenText(name);
  FreeShaderTokenText(shaderName);
}

void SetCustomEditor(char* text) {
  P().shader->customEditor.assign(Text(text));
  FreeShaderTokenText(text);
}

// The new scope starts as a copy of the enclosing state, so a pass inherits what its subshader
// set, and changes made in it vanish with PopScope.
void PushScope() { gScopes.push_back(NewObjectWithLabel<ParserState>(kMemShader, __FILE__, __LINE__, Top())); }

void PopScope() {
  // The bottom default state must survive until ParseShaderSource clears the stack, since Top
  // needs at least one entry.
  assert(gScopes.size() > 1);
  DeleteObjectWithLabel(gScopes.back(), kMemShader);
  gScopes.pop_back();
}

void BeginSubShader() {
  PushScope();
  // Owned by the parse state until EndSubShader; if the parse stops in between, ParseShaderSource
  // deletes it.
  P().subShader = NewObjectWithLabel<ParserSubShader>(kMemShader, __FILE__, __LINE__);
}

void EndSubShader() {
  ParserSubShader* subShader = P().subShader;
  // Tags and LOD were written to the scope state, so they are copied out before PopScope deletes
  // it.
  subShader->tags = Top().tags;
  subShader->lod = Top().lod;
  PopScope();
  P().shader->subShaders.push_back(subShader);
  // The tree owns the subshader now; a pointer left here would have it deleted twice at the end of
  // the parse.
  P().subShader = nullptr;
}

void BeginPass() {
  PushScope();
  // Programs still pending from before this pass are dropped, so EndPass collects just those
  // declared inside it.
  DeletePendingPrograms();
}

void EndPass() {
  ParserPass* pass = NewObjectWithLabel<ParserPass>(kMemShader, __FILE__, __LINE__);
  // Copies the whole scope, inherited settings included, so the pass stands alone once the scope
  // is gone.
  pass->state = Top();
  for (int slot = 0; slot < kParserProgramSlotCount; ++slot) {
    // Ownership passes to the pass; the cleared slot keeps DeletePendingPrograms from freeing it
    // again.
    pass->programs[slot] = P().pendingPrograms[slot];
    P().pendingPrograms[slot] = nullptr;
  }
  pass->textureStages = std::move(P().stages);
  // Gives the next pass an empty list with the shader memory label instead of relying on the
  // moved-from one.
  P().stages = dynamic_array<ParserTextureStage>(kMemShader);
  PopScope();
  P().subShader->passes.push_back(pass);
}

// Adds an entry in order with ordinary and grab passes. No scope is pushed, so there is no
// matching end call.
void AddUsePass(char* text) {
  ParserUsePass* pass = NewObjectWithLabel<ParserUsePass>(kMemShader, __FILE__, __LINE__);
  pass->passName.assign(Text(text));
  FreeShaderTokenText(text);
  P().subShader->passes.push_back(pass);
}

void BeginGrabPass() { P().grabPass = NewObjectWithLabel<ParserGrabPass>(kMemShader, __FILE__, __LINE__); }

// Hands the grab pass to the open subshader and clears the pointer so the final clean-up does not
// delete it too.
void EndGrabPass() {
  P().subShader->passes.push_back(P().grabPass);
  P().grabPass = nullptr;
}

void AddGrabPassTags() {
  AddParserTags(P().grabPass->tags, P().tags);
  P().tags.clear();
}

void SetGrabPassName(char* text) {
  // Stored in upper case, as SetStateName does for passes, so "MyGrab" becomes "MYGRAB".
  P().grabPass->name = UpperCase(text);
  FreeShaderTokenText(text);
}

void SetGrabPassTexture(char* text) {
  P().grabPass->textureName.assign(Text(text));
  FreeShaderTokenText(text);
}

// Collects into the parse state because the same tag syntax serves two owners: AddStateTags or
// AddGrabPassTags then delivers the entries and clears the map.
void SetTag(char* name, char* value) {
  // Within one block a later entry for the same name wins.
  P().tags[GetShaderTagID(Text(name))] = GetShaderTagID(Text(value));
  FreeShaderTokenText(name);
  FreeShaderTokenText(value);
}

void SetStateName(char* text) {
  Top().name = UpperCase(text);
  FreeShaderTokenText(text);
}

void AddStateTags() {
  AddParserTags(Top().tags, P().tags);
  // Without this, the next tag block would start with this block's entries.
  P().tags.clear();
}

void AddValidatedBinding(char* channelName, int32_t component) {
  const int32_t channel = GetShaderChannelFromName(Text(channelName));
  FreeShaderTokenText(channelName);
  if (!ParserChannelBindings::IsValidBinding(channel, component)) {
    const EngineString message = FormatString("Invalid channel binding (%d to %d)", channel, component);
    P().errors->AddError(message.view(), 0, false, false);
    return;
  }
  P().bindings.Bind(channel, component);
}

// Adds the collected bindings to those inherited from the enclosing scope, then starts an empty
// set for the next block.
void MergeBindings() {
  Top().channels.Merge(P().bindings);
  P().bindings = ParserChannelBindings();
}

void SetBlend(ParserValue src, ParserValue dst, ParserValue srcAlpha, ParserValue dstAlpha) {
  ParserState& state = Top();
  state.srcBlend = src;
  state.dstBlend = dst;
  state.srcBlendAlpha = srcAlpha;
  state.dstBlendAlpha = dstAlpha;
}

// Makes a value that refers to a property by ID, with 0 as its constant part. The ID is looked up
// before the token is freed.
ParserValue PropertyValue(char* name) {
  const ParserValue value = MakeParserValue(0, GetPropertyNameID(name));
  FreeShaderTokenText(name);
  return value;
}

// Leaves the colour in the parse state, where Colour or SetStageConstantColor picks it up before
// the next colour replaces it.
void SetColour(ParserValue x, ParserValue y, ParserValue z, ParserValue w, int32_t vectorPropertyID) {
  P().colour = ParserVector{x, y, z, w, vectorPropertyID};
}

void SetVectorPropertyColour(char* name) {
  P().colour = MakeParserVector(0, 0, 0, 0);
  P().colour.vectorPropertyID = GetPropertyNameID(name);
  FreeShaderTokenText(name);
}

const ParserVector& Colour() { return P().colour; }

// Closes a stage: the combiners, constant colour and matrix flag set earlier are joined with the
// texture name and appended.
void AddTextureStage(char* name) {
  ParserTextureStage& stage = P().stage;
  stage.texturePropertyID = GetPropertyNameID(name);
  FreeShaderTokenText(name);
  P().stages.push_back(stage);
  // The stage is a reference into the parse state, so this resets the shared record and the next
  // stage starts from defaults.
  stage = ParserTextureStage();
}

void SetStageConstantColor() {
  P().stage.constantColor = P().colour;
  P().stage.hasConstantColor = true;
}

void SetStageCombiners(uint32_t color, uint32_t alpha) {
  P().stage.colorCombiner = color;
  P().stage.alphaCombiner = alpha;
}

void SetStageMatrix(char* name) {
  // Only the lightmap matrix means anything to a stage, and only in this spelling.
  if (std::strcmp(name, "orvex_LightmapMatrix") == 0) {
    P().stage.usesLightmapMatrix = true;
    FreeShaderTokenText(name);
    return;
  }
  // This call frees the token, which is why the branch above frees it separately and returns.
  WarnTextureMatrix(name);
}

// Packs the three codes into one byte each: 1, 2 and 3 give 0x010203. Each must lie in 0 to 255,
// or it spills into its neighbour.
uint32_t CombinerCode(int32_t a, int32_t operation, int32_t b) {
  return (static_cast<uint32_t>(a) << 16) | (static_cast<uint32_t>(operation) << 8) | static_cast<uint32_t>(b);
}

void BeginProgram() { P().program = NewObjectWithLabel<ParserProgram>(kMemShader, __FILE__, __LINE__); }

void EndProgram(char* kindText) {
  static constexpr const char* kKinds[kParserProgramSlotCount] = {nullptr, "vp", "fp", "gp", "hp", "dp"};
  ParserProgram* program = P().program;
  // Takes the program out of the parse state first, since each path below either deletes it or
  // stores it in a slot.
  P().program = nullptr;
  int kind = 0;
  // Starts at 1 because entry 0 is null. The slot number is the position in the table, so "fp"
  // goes to slot 2.
  for (int k = 1; k < kParserProgramSlotCount; ++k)
    if (std::strcmp(kindText, kKinds[k]) == 0) kind = k;
  if (kind == 0) {
    P().errors->AddError("Shader program had errors", GetShaderScanLine(), false, false);
    DeleteObjectWithLabel(program, kMemShader);
  } else {
    ParserProgram*& slot = P().pendingPrograms[kind];
    // A second program of one kind is an error, yet the parse goes on: the earlier one is deleted
    // and the later one takes the slot.
    if (slot != nullptr) {
      const EngineString message = FormatString("Shader program of type '%s' already exists", kindText);
      P().errors->AddError(message.view(), GetShaderScanLine(), false, false);
      DeleteObjectWithLabel(slot, kMemShader);
    }
    slot = program;
  }
  // Freed last because the duplicate message above still prints it.
  FreeShaderTokenText(kindText);
}

// The scanner's tokens still flow through a skipped sub-program; with no record allocated, the
// item actions free their texts and store nothing.
void BeginSubProgram(char* platformDescription) {
  const bool keep = KeepSubProgram(P().platform, platformDescription);
  FreeShaderTokenText(platformDescription);
  P().skipSubProgram = !keep;
  if (keep) P().subProgram = NewObjectWithLabel<ParserSubProgram>(kMemShader, __FILE__, __LINE__);
}

void EndSubProgram() {
  // Null for a skipped sub-program, which therefore leaves no entry in the program.
  if (P().subProgram != nullptr) P().program->subPrograms.push_back(P().subProgram);
  P().subProgram = nullptr;
  P().skipSubProgram = false;
}

namespace {
// The sub-program the items fill, or null while a skipped one is read. The text is freed either way.
ParserSubProgram* Current() { return P().subProgram; }

// Serves every record with a name field. It frees the token, so callers must not read the name
// after this.
template <class Param>
void NameParam(Param& param, char* name) {
  param.name.assign(Text(name));
  FreeShaderTokenText(name);
}
}  // namespace

void SetProgramText(char* text) {
  // Stores the bytes without the terminating zero.
  if (ParserSubProgram* sub = Current()) sub->text.assign(reinterpret_cast<uint8_t*>(text), reinterpret_cast<uint8_t*>(text) + std::strlen(text));
  FreeShaderTokenText(text);
}

// The value is kept as the bits of an unsigned number: 3000000000 is stored as -1294967296 and
// reads back unchanged as uint32_t.
void SetGpuProgramIndex(float number) {
  ParserSubProgram* sub = Current();
  if (sub == nullptr) return;
  // An unsigned index: a negative one leaves "no index", a huge one saturates.
  if (number < 0 || std::isnan(number))
    sub->gpuProgramIndex = -1;
  else if (number >= 4294967295.0f)
    sub->gpuProgramIndex = static_cast<int32_t>(UINT32_MAX);
  else
    sub->gpuProgramIndex = static_cast<int32_t>(static_cast<uint32_t>(number));
}

void AddProgramBinding(char* channelName, int32_t component) {
  const int32_t channel = GetShaderChannelFromName(Text(channelName));
  FreeShaderTokenText(channelName);
  if (ParserSubProgram* sub = Current()) sub->channels.Bind(channel, component);
}

void AddValueParam(char* name, int32_t type, float index, float count) {
  ParserSubProgram* sub = Current();
  // Even a skipped item has to free its token.
  if (sub == nullptr) return FreeShaderTokenText(name);
  ParserValueParam param;
  NameParam(param, name);
  param.type = type;
  param.index = ToInt32(index);
  param.count = ToInt32(count);
  // Parameters belong to the constant buffer declared last, or to the sub-program itself before
  // the first one. With A, then buffer B, then C, A lands in the sub-program and C in B.
  auto& list = sub->constantBuffers.empty() ? sub->valueParams : sub->constantBuffers.back().valueParams;
  list.push_back(std::move(param));
}

void AddMatrixParam(char* name, int32_t type, float index, float rows) {
  ParserSubProgram* sub = Current();
  if (sub == nullptr) return FreeShaderTokenText(name);
  ParserMatrixParam param;
  NameParam(param, name);
  param.type = type;
  param.index = ToInt32(index);
  param.rows = ToInt32(rows);
  // Follows the same placement rule as AddValueParam.
  auto& list = sub->constantBuffers.empty() ? sub->matrixParams : sub->constantBuffers.back().matrixParams;
  list.push_back(std::move(param));
}

void AddTextureParam(char* name, float index, int32_t dimension, float samplerIndex) {
  ParserSubProgram* sub = Current();
  if (sub == nullptr) return FreeShaderTokenText(name);
  ParserTextureParam& param = sub->textureParams.emplace_back();
  NameParam(param, name);
  param.index = ToInt32(index);
  param.samplerIndex = ToInt32(samplerIndex);
  param.dimension = dimension;
}

void AddNextTextureParam(char* name, int32_t dimension) {
  ParserSubProgram* sub = Current();
  if (sub == nullptr) return FreeShaderTokenText(name);
  // Uses the number of textures so far for both texture and sampler index: after two textures the
  // next gets 2 and 2. It counts entries and does not look at the indices they were given.
  const float next = static_cast<float>(sub->textureParams.size());
  AddTextureParam(name, next, dimension, next);
}

void ClearProgramKeywords() {
  if (ParserSubProgram* sub = Current()) sub->keywords.Reset();
}

void AddProgramKeyword(char* name) {
  // The keyword index is looked up only when the sub-program is kept.
  if (ParserSubProgram* sub = Current()) sub->keywords.Enable(GetShaderKeywordIndex(Text(name)));
  FreeShaderTokenText(name);
}

// Also redirects the value and matrix parameters that follow into this buffer, so the order of
// declarations matters.
void AddConstantBuffer(char* name, float size) {
  ParserSubProgram* sub = Current();
  if (sub == nullptr) return FreeShaderTokenText(name);
  ParserConstantBuffer& buffer = sub->constantBuffers.emplace_back();
  NameParam(buffer, name);
  buffer.size = ToInt32(size);
}

void AddConstantBufferBinding(char* name, float index) {
  ParserSubProgram* sub = Current();
  if (sub == nullptr) return FreeShaderTokenText(name);
  ParserConstantBufferBinding& binding = sub->constantBufferBindings.emplace_back();
  NameParam(binding, name);
  binding.index = ToInt32(index);
}

void AddBufferParam(char* name, float index) {
  ParserSubProgram* sub = Current();
  if (sub == nullptr) return FreeShaderTokenText(name);
  ParserBufferParam& param = sub->bufferParams.emplace_back();
  NameParam(param, name);
  param.index = ToInt32(index);
}

}  // namespace shader_parser

// Returns a tree the caller owns, or null when the text is too long or the grammar fails. Errors
// added by actions do not by themselves make it null, so the caller must check the error list as
// well.
ParserShader* ParseShaderSource(const char* text, size_t length, int32_t platform, ShaderErrors& errors) {
  // The scanner, the driver and the scope stack are process-wide: one parse at a time, on one thread.
  assert(Thread::CurrentThreadIsMainThread());
  assert(gParse == nullptr);
  // Skips a UTF-8 byte order mark, which would otherwise reach the scanner as text.
  if (length > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF) {
    text += 3;
    length -= 3;
  }
  // The scanner's buffer counts bytes in an int: a longer text is refused before it is copied.
  if (length > static_cast<size_t>(INT32_MAX) - 2) {
    errors.AddError("Parse error: memory exhausted", 1, false, false);
    return nullptr;
  }
  ParseState state;
  state.platform = platform;
  // The default state has to be in place before the grammar runs, because PushScope copies Top.
  gScopes.push_back(NewObjectWithLabel<ParserState>(kMemShader, __FILE__, __LINE__));
  gCurrentShaderName.clear();
  gCurrentShaderName.reserve(99);
  state.errors = &errors;
  state.shader = NewObjectWithLabel<ParserShader>(kMemShader, __FILE__, __LINE__);
  gParse = &state;

  StackAllocator* texts = NewObjectWithLabel<StackAllocator>(kMemShader, __FILE__, __LINE__, size_t{32768}, kMemShader,
                                                             "ALLOC_TEMP_STRINGS");
  // Installed before scanning starts and removed before it is deleted, so no token is taken from a
  // dead allocator.
  SetShaderTokenTextAllocator(texts);
  ScanShaderBegin(text, length);
  const bool failed = RunShaderParser() != 0;
  ScanShaderEnd();
  SetShaderTokenTextAllocator(nullptr);
  DeleteObjectWithLabel(texts, kMemShader);

  // What the actions had not attached to the tree when the parse stopped.
  DeletePendingPrograms();
  // These are null after a complete parse. After a failed one they hold the blocks still open,
  // which nothing in the tree owns yet.
  DeleteObjectWithLabel(state.program, kMemShader);
  DeleteObjectWithLabel(state.subProgram, kMemShader);
  DeleteObjectWithLabel(state.grabPass, kMemShader);
  DeleteObjectWithLabel(state.subShader, kMemShader);
  ParserShader* shader = state.shader;
  // Cleared only after DeletePendingPrograms, which reaches the state through it; from here a new
  // parse may start.
  gParse = nullptr;
  // One default state remains after a complete parse, and more if it stopped inside nested blocks.
  for (ParserState* scope : gScopes) DeleteObjectWithLabel(scope, kMemShader);
  gScopes = dynamic_array<ParserState*>(kMemShader);

  if (failed) {
    // Frees the partial tree together with the subshaders already attached to it.
    DeleteParserShader(shader);
    return nullptr;
  }
  return shader;
}
