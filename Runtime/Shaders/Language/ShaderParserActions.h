/*
 * Declares the steps by which the grammar builds a Shadeform parse tree while it reads one shader
 * text. Scopes, subshaders, passes, grab passes, programs and sub-programs each come as a pair of
 * calls that bracket the calls for their contents. Render-state values travel as ParserValue, so a
 * constant and a property reference take the same path. Results don't come back through these
 * calls, apart from a few helpers that return a value or a reference.
 */
#pragma once
// What the grammar's actions (ShaderParser.y) call; implemented in ShaderParser.cpp over the one
// process-wide parse state. Not for use outside the parser. Every function that takes a token text
// frees it.
#include <cstddef>
#include <cstdint>

#include "Runtime/Shaders/Language/ShaderParserTree.h"

int RunShaderParser();  // the generated driver: 0 accepted, else failed
void* ShaderParserStackAllocate(size_t size);
void ShaderParserStackFree(void* p);

namespace shader_parser {

// Returns a reference, so a write through it changes the parser's own state and not a copy.
Shadeform::ParserState& Top();
// Numbers reach the actions as float, while the tree stores indices and counts as int32_t. Float
// holds whole numbers exactly only up to 16777216.
int32_t ToInt32(float number);

void SetShaderName(const char* text);
void AddAttribute(char* text);
// Has the same four floats as ParserProperty::defaultValue; AddProperty has no parameter for a
// default value.
void SetLiteral(float x, float y, float z, float w);
void AddProperty(char* name, char* description, int32_t kind);
void AddTextureProperty(char* name, char* description, int32_t dimension, char* defaultTexture);
void AddWarning(const char* message);
void WarnTextureMatrix(char* name);

void SetFallback(char* text);
void SetFallbackOff();
void AddDependency(char* name, char* shaderName);
void SetCustomEditor(char* text);

void PushScope();
void PopScope();
void BeginSubShader();
void EndSubShader();
void BeginPass();
void EndPass();
void AddUsePass(char* text);
void BeginGrabPass();
void EndGrabPass();
void AddGrabPassTags();
void SetGrabPassName(char* text);
void SetGrabPassTexture(char* text);
void SetTag(char* name, char* value);

void SetStateName(char* text);
void AddStateTags();
void AddValidatedBinding(char* channelName, int32_t component);
void MergeBindings();
void SetBlend(Shadeform::ParserValue src, Shadeform::ParserValue dst, Shadeform::ParserValue srcAlpha,
              Shadeform::ParserValue dstAlpha);
Shadeform::ParserValue PropertyValue(char* name);
void SetColour(Shadeform::ParserValue x, Shadeform::ParserValue y, Shadeform::ParserValue z, Shadeform::ParserValue w,
               int32_t vectorPropertyID);
void SetVectorPropertyColour(char* name);
const Shadeform::ParserVector& Colour();

void AddTextureStage(char* name);
void SetStageConstantColor();
void SetStageCombiners(uint32_t color, uint32_t alpha);
void SetStageMatrix(char* name);
// In the byte layout of ShaderParserTree.h, kDefaultAlphaCombiner (0x1050004) reads as source B 4,
// operation 0, source A 5, scale 1.
uint32_t CombinerCode(int32_t a, int32_t operation, int32_t b);

void BeginProgram();
void EndProgram(char* kind);
void BeginSubProgram(char* platformDescription);
void EndSubProgram();
void SetProgramText(char* text);
void SetGpuProgramIndex(float number);
void AddProgramBinding(char* channelName, int32_t component);
void AddValueParam(char* name, int32_t type, float index, float count);
void AddMatrixParam(char* name, int32_t type, float index, float rows);
void AddTextureParam(char* name, float index, int32_t dimension, float samplerIndex);
void AddNextTextureParam(char* name, int32_t dimension);
void ClearProgramKeywords();
void AddProgramKeyword(char* name);
void AddConstantBuffer(char* name, float size);
void AddConstantBufferBinding(char* name, float index);
void AddBufferParam(char* name, float index);

}  // namespace shader_parser
