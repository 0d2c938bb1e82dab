/*
 * Checks the parameter tables behind a GPU program, the text helpers used on shader source, and
 * the choice of back-end class for a program type. Packed buffers are compared either with bytes
 * that a Python script builds from a text description or with a second, fresh preparation.
 * Positions are read from the value lists after the parameters have been made ready, because that
 * step reorders the lists. The creation tests go through stub hooks that count their calls. Hooks,
 * graphics caps and default textures outlive a single test, so the tests put them back afterwards.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"

namespace {

// The packed parameter buffer, written by Python's struct module from a description of what each
// section must hold: "v <position> <four floats>", "m <position> <sixteen floats>", "s <position>
// <float>" (a scalar, widened to four), "end" (a list's -1), "t <unit> <sampler> <texture>" (counted
// into the texture section), "tend", "b <position> <id>", "bend".
constexpr const char kPackerScript[] = R"PY(
import struct, sys
out = bytearray()
textures = []
for line in sys.stdin:
    f = line.split()
    if not f:
        continue
    kind = f[0]
    if kind == 'v':
        out += struct.pack('<i4f', int(f[1]), *map(float, f[2:6]))
    elif kind == 'm':
        out += struct.pack('<i16f', int(f[1]), *map(float, f[2:18]))
    elif kind == 's':
        out += struct.pack('<i4f', int(f[1]), float(f[2]), 0.0, 0.0, 0.0)
    elif kind == 'end' or kind == 'bend':
        out += struct.pack('<i', -1)
    elif kind == 't':
        textures.append(struct.pack('<iiI', int(f[1]), int(f[2]), int(f[3])))
    elif kind == 'tend':
        out += struct.pack('<i', len(textures)) + b''.join(textures)
        textures = []
    elif kind == 'b':
        out += struct.pack('<ii', int(f[1]), int(f[2]))
print(out.hex())
)PY";

// Feeds the description to the script on stdin and takes its first output line, which is the whole
// buffer as hex because the script prints once, at the end. A failed run is recorded by the
// non-fatal EXPECT_TRUE, and the function still returns, with an empty string if there was no
// output.
std::string Packed(const std::string& description) {
  std::vector<std::string> lines;
  EXPECT_TRUE(python_reference::Run(kPackerScript, description, &lines));  // a missing peer fails
  return lines.empty() ? std::string() : lines[0];
}

// Gives the bytes in the same form as the script's hex output, so that a mismatch shows up as two
// readable strings. An empty array becomes the empty string without its data pointer being passed
// on.
std::string Hex(const dynamic_array<uint8_t>& bytes) {
  return bytes.empty() ? std::string() : python_reference::ToHex(bytes.data(), bytes.size());
}

// Covers each source a value can come from: the local sheet, the global sheet, the built-in
// values, the default texture, and nothing at all. The expected buffer is 244 bytes long: 152 for
// the global values and their -1, 44 for the constant buffer, 28 for the textures and 20 for the
// buffers.
TEST(GpuProgramParameters, PrepareValuesEqualsAnIndependentPacking) {
  GpuProgramParameters parameters;
  parameters.AddVectorParam("_Color", 0, 0, 4, -1, nullptr);
  parameters.AddVectorParam("_Cutoff", 16, 0, 1, -1, nullptr);
  parameters.AddMatrixParam("_Transform", 32, 0, 4, 4, -1, nullptr);
  // Neither sheet sets this one. It still takes up an entry, with four zeros, so a missing value
  // does not shift the entries after it.
  parameters.AddVectorParam("_Missing", 96, 0, 4, -1, nullptr);
  parameters.AddVectorParam("_Time", 112, 0, 4, -1, nullptr);  // a built-in: from the device's values
  const int32_t buffer = parameters.AddConstantBuffer(GetPropertyNameID("PerDraw"), 32);
  parameters.AddVectorParam("_Tint", 0, 0, 4, buffer, nullptr);
  parameters.AddVectorParam("_Global", 16, 0, 3, buffer, nullptr);
  parameters.AddTextureParam("_MainTex", 0, 1, 2, nullptr);
  // Absent from both sheets, so the default texture registered below under the same 4 that is
  // passed here must appear in its place: unit 3, sampler 3, texture 555.
  parameters.AddTextureParam("_NoTex", 3, 3, 4, nullptr);
  parameters.AddBufferParam(0, "_Particles", 0, 0, nullptr, 4);
  // Set in neither sheet. Its binding is packed all the same, with the ID 0.
  parameters.AddBufferParam(1, "_Absent", 0, 0, nullptr, 4);

  ShaderPropertySheet local(kMemMaterial);
  local.SetVector(GetPropertyNameID("_Color"), Vector4f(0.5f, 0.25f, -1, 2), false);
  local.SetFloat(GetPropertyNameID("_Cutoff"), false, 0.75f);
  Matrix4x4f transform;
  // Elements run from -3 to 19.5 in steps of 1.5. They are all different, so a transposed or
  // shifted matrix would not compare equal, and a float holds each of them exactly.
  for (int i = 0; i < 16; ++i) transform[i] = static_cast<float>(i) * 1.5f - 3;
  local.SetMatrix(GetPropertyNameID("_Transform"), transform);
  local.SetVector(GetPropertyNameID("_Tint"), Vector4f(1, 2, 3, 4), false);
  local.SetTextureID(GetPropertyNameID("_MainTex"), 77, 2);
  local.SetBuffer(GetPropertyNameID("_Particles"), 901);
  ShaderPropertySheet global(kMemMaterial);
  global.SetVector(GetPropertyNameID("_Global"), Vector4f(9, 8, 7, 6), false);
  global.SetVector(GetPropertyNameID("_Color"), Vector4f(100, 100, 100, 100), false);  // the local one wins
  BuiltinShaderParamValues builtins;
  InitBuiltinShaderParamValues(builtins);
  // Slot 70 has to be the one that _Time resolves to, since the description below expects these
  // four numbers under that name. The next test looks the slot up by name instead.
  builtins.vectors[70] = Vector4f(0.05f, 1, 2, 3);
  SetDefaultTextureID(4, 555);

  dynamic_array<uint8_t> packed(kMemTempAlloc);
  parameters.PrepareValues(&local, &global, packed, &builtins);
  // The default is needed just while PrepareValues runs. It is shared state, so it goes back to 0
  // before any check is made.
  SetDefaultTextureID(4, 0);

  // The global list is sorted by name ID when it is made ready; positions follow that order.
  std::ostringstream description;
  // Nine significant digits are enough for any float to survive being written as text and read
  // back.
  description.precision(9);
  // Read after PrepareValues, which puts the list in its final order. The number written for each
  // entry is its index in this list and not the offset given when it was added: _Transform was
  // added with 32 but is described by its index i.
  const dynamic_array<ValueParameter>& values = parameters.GetValueParams();
  for (size_t i = 0; i < values.size(); ++i) {
    // IDs are turned back into names because the order of the IDs depends on which names were
    // registered first. The loop emits its lines in list order, whatever that order turns out to
    // be.
    const char* name = FastPropertyName::GetName(values[i].nameID);
    if (std::strcmp(name, "_Color") == 0) description << "v " << i << " 0.5 0.25 -1 2\n";
    if (std::strcmp(name, "_Cutoff") == 0) description << "s " << i << " 0.75\n";
    if (std::strcmp(name, "_Missing") == 0) description << "v " << i << " 0 0 0 0\n";
    if (std::strcmp(name, "_Time") == 0) description << "v " << i << " 0.05 1 2 3\n";
    if (std::strcmp(name, "_Transform") == 0) {
      description << "m " << i;
      for (int e = 0; e < 16; ++e) description << " " << transform[e];
      description << "\n";
    }
  }
  description << "end\n";
  // Each constant buffer has a list of its own, so positions start again at 0 here and the list is
  // closed by its own -1.
  const dynamic_array<ValueParameter>& buffered = parameters.GetConstantBuffers()[0].values;
  for (size_t i = 0; i < buffered.size(); ++i) {
    const char* name = FastPropertyName::GetName(buffered[i].nameID);
    if (std::strcmp(name, "_Tint") == 0) description << "v " << i << " 1 2 3 4\n";
    // Declared three components wide, yet all four floats of the sheet's vector are expected,
    // because a vector entry has a fixed size in the packed form.
    if (std::strcmp(name, "_Global") == 0) description << "v " << i << " 9 8 7 6\n";
  }
  // The two tables end differently: textures are preceded by their count, here 2, while buffers
  // run until a -1.
  description << "end\nt 0 1 77\nt 3 3 555\ntend\nb 0 901\nb 1 0\nbend\n";
  EXPECT_EQ(Hex(packed), Packed(description.str()));
  // MakeReady was never called here, so PrepareValues must have done that step itself.
  EXPECT_EQ(parameters.GetStatus(), GpuProgramParameters::kStatusReady);
}

// A buffer prepared once with its patches, brought up to date with other sheet and built-in values,
// equals the buffer prepared afresh from those values; a matrix the sheet lacks becomes the identity.
TEST(GpuProgramParameters, PatchedBuffersEqualBuffersPreparedAfresh) {
  GpuProgramParameters parameters;
  parameters.AddVectorParam("_Color", 0, 0, 4, -1, nullptr);
  parameters.AddVectorParam("_Cutoff", 16, 0, 1, -1, nullptr);
  parameters.AddMatrixParam("_Transform", 32, 0, 4, 4, -1, nullptr);
  parameters.AddVectorParam("_Time", 96, 0, 4, -1, nullptr);            // a built-in vector
  parameters.AddVectorParam("_WorldSpaceLightPos0", 112, 0, 1, -1, nullptr);  // its first component only
  parameters.AddMatrixParam("_LightMatrix0", 128, 0, 4, 4, -1, nullptr);  // a built-in matrix
  const int32_t buffer = parameters.AddConstantBuffer(GetPropertyNameID("PerDraw"), 32);
  parameters.AddVectorParam("_Tint", 0, 0, 4, buffer, nullptr);
  parameters.AddTextureParam("_MainTex", 0, 1, 2, nullptr);
  parameters.AddTextureParam("_MaskTex", 3, 3, 4, nullptr);
  parameters.AddBufferParam(0, "_Particles", 0, 0, nullptr, 4);

  // Derives every input from one number, so that two calls with the same base agree and calls with
  // different bases differ in each parameter. Going from base 1 to base 20 moves _Cutoff from 0.5
  // to 10, _MainTex from 71 to 90 and _Particles from 901 to 920. The flags leave out the matrix
  // or the texture to reach the fallbacks.
  auto fill = [](ShaderPropertySheet& sheet, BuiltinShaderParamValues& builtins, float base, bool withMatrix,
                 bool withTexture) {
    sheet.SetVector(GetPropertyNameID("_Color"), Vector4f(base, base + 1, base + 2, base + 3), false);
    sheet.SetFloat(GetPropertyNameID("_Cutoff"), false, base * 0.5f);
    if (withMatrix) {
      Matrix4x4f transform;
      for (int i = 0; i < 16; ++i) transform[i] = base + static_cast<float>(i);
      sheet.SetMatrix(GetPropertyNameID("_Transform"), transform);
    }
    sheet.SetVector(GetPropertyNameID("_Tint"), Vector4f(-base, 2, 3, 4), false);
    if (withTexture) sheet.SetTextureID(GetPropertyNameID("_MainTex"), static_cast<TextureID>(70 + base), 2);
    sheet.SetTextureID(GetPropertyNameID("_MaskTex"), static_cast<TextureID>(90 + base), 4);
    sheet.SetBuffer(GetPropertyNameID("_Particles"), static_cast<int32_t>(900 + base));
    InitBuiltinShaderParamValues(builtins);
    int slot = -1;
    // An ASSERT inside a lambda leaves the lambda and not the test, so a failed lookup is recorded
    // while the test body carries on.
    ASSERT_TRUE(FindBuiltinVectorParam("_Time", &slot));
    builtins.vectors[slot] = Vector4f(base * 3, 1, 2, 3);
    ASSERT_TRUE(FindBuiltinVectorParam("_WorldSpaceLightPos0", &slot));
    builtins.vectors[slot] = Vector4f(base * 5, 7, 8, 9);
    ASSERT_TRUE(FindBuiltinMatrixParam("_LightMatrix0", &slot));
    for (int i = 0; i < 16; ++i) builtins.matrices[slot][i] = base * 7 - static_cast<float>(i);
  };
  // Stays in force until the end of the test, because both the patching and the fresh preparation
  // must see the same default when _MainTex is missing.
  SetDefaultTextureID(2, 555);
  ShaderPropertySheet recorded(kMemMaterial);
  BuiltinShaderParamValues recordedBuiltins;
  // The recording sheet has every value, so the patches also cover the matrix and the texture that
  // later cases leave out.
  fill(recorded, recordedBuiltins, 1, true, true);
  dynamic_array<uint8_t> packed(kMemTempAlloc);
  GfxPatchInfo patches;
  parameters.PrepareValues(&recorded, nullptr, packed, &recordedBuiltins, &patches);
  // Six values, one in a constant buffer, two textures, one buffer.
  EXPECT_EQ(patches.GetCount(kGfxPatchVector), 3u);
  // The floats are _Cutoff and _WorldSpaceLightPos0: a parameter one component wide is patched as
  // a float even when its source is a built-in vector. That leaves _Color, _Time and _Tint as the
  // three vectors.
  EXPECT_EQ(patches.GetCount(kGfxPatchFloat), 2u);
  // One matrix comes from the sheet, _Transform, and one from the built-ins, _LightMatrix0.
  EXPECT_EQ(patches.GetCount(kGfxPatchMatrix), 2u);
  EXPECT_EQ(patches.GetCount(kGfxPatchTexture), 2u);
  EXPECT_EQ(patches.GetCount(kGfxPatchBuffer), 1u);

  struct Case {
    const char* what;
    bool withMatrix;
    bool withTexture;
  };
  const Case cases[] = {{"every value changed", true, true},
                        {"the matrix missing: the identity", false, true},
                        {"the texture missing: the default texture", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShaderPropertySheet now(kMemMaterial);
    BuiltinShaderParamValues nowBuiltins;
    fill(now, nowBuiltins, 20, c.withMatrix, c.withTexture);
    // Every case starts from a new copy of the recorded bytes, so values patched in by one case
    // cannot hide a missing patch in the next.
    dynamic_array<uint8_t> patched(packed);
    // Room for sixteen floats of four bytes, which is what a matrix occupies in the packed buffer.
    uint8_t value[64];
    for (int kind = 0; kind < kGfxPatchKindCount; ++kind)
      for (const GfxPatch& patch : patches.Get(static_cast<GfxPatchKind>(kind))) {
        // Checked before the copy below. A patch reaching past the end stops the test instead of
        // overwriting memory. The offset is widened first so that the sum is formed in size_t.
        ASSERT_LE(static_cast<size_t>(patch.offset) + kGfxPatchValueSize[kind], patched.size());
        ResolvePatchValue(static_cast<GfxPatchKind>(kind), patch, &now, nowBuiltins, value);
        std::memcpy(patched.data() + patch.offset, value, kGfxPatchValueSize[kind]);
      }
    ShaderPropertySheet expectedSheet(kMemMaterial);
    BuiltinShaderParamValues expectedBuiltins;
    fill(expectedSheet, expectedBuiltins, 20, true, c.withTexture);
    // The reference sheet states the identity outright. The comparison therefore does not depend
    // on what PrepareValues does with an absent matrix.
    if (!c.withMatrix) expectedSheet.SetMatrix(GetPropertyNameID("_Transform"), Matrix4x4f::identity);
    dynamic_array<uint8_t> afresh(kMemTempAlloc);
    parameters.PrepareValues(&expectedSheet, nullptr, afresh, &expectedBuiltins);
    EXPECT_EQ(Hex(patched), Hex(afresh));
  }
  SetDefaultTextureID(2, 0);
}

// In contrast to PrepareValues, a parameter missing from the sheet is left out rather than filled
// with zeros or a default. Buffers are not packed even when the sheet has them: _Buffer is set to
// 5, yet the buffer table is just its closing -1.
TEST(GpuProgramParameters, ValuesFromASheetTakeOnlyWhatItHas) {
  GpuProgramParameters parameters;
  parameters.AddVectorParam("_OnlyInSheet", 0, 0, 4, -1, nullptr);
  parameters.AddVectorParam("_NotInSheet", 16, 0, 4, -1, nullptr);
  parameters.AddTextureParam("_SheetTex", 2, 2, 2, nullptr);
  parameters.AddTextureParam("_OtherTex", 5, 5, 2, nullptr);
  parameters.AddBufferParam(0, "_Buffer", 0, 0, nullptr, 4);
  ShaderPropertySheet sheet(kMemMaterial);
  sheet.SetVector(GetPropertyNameID("_OnlyInSheet"), Vector4f(1, -2, 3, -4), false);
  sheet.SetTextureID(GetPropertyNameID("_SheetTex"), 12, 2);
  sheet.SetBuffer(GetPropertyNameID("_Buffer"), 5);
  dynamic_array<uint8_t> packed(kMemTempAlloc);
  parameters.SetValuesFromSheet(sheet, packed);
  // The index after sorting may be 0 or 1, depending on the name IDs, so it is looked up. If the
  // name were not found, the -1 would reach the description and the comparison would fail.
  int position = -1;
  const dynamic_array<ValueParameter>& values = parameters.GetValueParams();
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i].nameID == GetPropertyNameID("_OnlyInSheet")) position = static_cast<int>(i);
  // That makes 44 bytes: 20 for the vector, 4 for the end of the list, 4 for the texture count, 12
  // for the one texture and 4 for the end of the buffers.
  EXPECT_EQ(Hex(packed), Packed("v " + std::to_string(position) + " 1 -2 3 -4\nend\nt 2 2 12\ntend\nbend\n"));
}

// A lookup key packs three fields: the name ID in bits 0 to 31, the list in bits 32 to 47 and the
// position in that list in bits 48 to 63. List 0xFFFF means the global values; any other number is
// an index into the constant buffers. For _KeyC, in list 0 at position 0, the key is simply its
// name ID.
TEST(GpuProgramParameters, LookupKeysAreSortedByNameAcrossEveryList) {
  GpuProgramParameters parameters;
  parameters.AddVectorParam("_KeyB", 0, 0, 4, -1, nullptr);
  parameters.AddVectorParam("_KeyA", 16, 0, 4, -1, nullptr);
  const int32_t buffer = parameters.AddConstantBuffer(GetPropertyNameID("Keys"), 16);
  parameters.AddVectorParam("_KeyC", 0, 0, 4, buffer, nullptr);
  EXPECT_EQ(parameters.GetStatus(), GpuProgramParameters::kStatusChanged);
  parameters.MakeReady();
  const dynamic_array<uint64_t>& keys = parameters.GetNameLookup();
  ASSERT_EQ(keys.size(), 3u);
  // Just the low halves are compared, because the order is by name ID. The whole 64-bit keys need
  // not ascend, since the position and list sit in the higher bits.
  for (size_t i = 1; i < keys.size(); ++i) EXPECT_LE(static_cast<uint32_t>(keys[i - 1]), static_cast<uint32_t>(keys[i]));
  for (uint64_t key : keys) {
    const int32_t nameID = static_cast<int32_t>(static_cast<uint32_t>(key));
    const uint16_t list = static_cast<uint16_t>(key >> 32);
    const uint16_t position = static_cast<uint16_t>(key >> 48);
    const dynamic_array<ValueParameter>& values =
        list == 0xFFFF ? parameters.GetValueParams() : parameters.GetConstantBuffers()[list].values;
    // Following the key back must lead to the same name. This fails if keys are built before the
    // lists are sorted, as the positions would then be out of date.
    EXPECT_EQ(values[position].nameID, nameID);
    EXPECT_EQ(list == 0xFFFF, nameID != GetPropertyNameID("_KeyC"));
  }
}

TEST(GpuProgramParameters, BuiltinMatricesUsedNamesAndBufferPositions) {
  GpuProgramParameters parameters;
  dynamic_array<int32_t> used(kMemTempAlloc);
  // Recognised by its name and kept in a table of built-in matrices, so the value list stays empty
  // and the 40 passed here comes back as that entry's index.
  parameters.AddMatrixParam("glstate_matrix_mvp", 40, 0, 4, 4, -1, &used);
  EXPECT_TRUE(parameters.GetValueParams().empty());
  EXPECT_EQ(parameters.GetBuiltinMatrix(0).index, 40);
  EXPECT_EQ(parameters.GetBuiltinMatrix(0).rowCount, 4);
  parameters.AddVectorParam("_Zeta", 0, 0, 4, -1, &used);
  parameters.AddVectorParam("_Alpha", 0, 0, 4, -1, &used);
  parameters.AddVectorParam("_Zeta", 16, 0, 4, -1, &used);
  parameters.AddVectorParam("_Time", 32, 0, 4, -1, &used);  // built-in: not a used property
  // Four vectors were added, but _Zeta counts once and _Time not at all. The built-in matrix
  // above, given the same list, left no entry either.
  ASSERT_EQ(used.size(), 2u);
  // Ascending by ID whichever name was added first.
  EXPECT_LT(used[0], used[1]);
  // The OpenGL renderers place buffers at their binding index; others append.
  GpuProgramParameters gl;
  // The last argument is the renderer. With 11, binding 2 goes to index 2, and entries 0 and 1 are
  // created as fillers whose name and value1 are -1.
  gl.AddBufferParam(2, "_B2", 7, 8, nullptr, 11);
  ASSERT_EQ(gl.GetBufferParams().size(), 3u);
  EXPECT_EQ(gl.GetBufferParams()[0].nameID, -1);
  EXPECT_EQ(gl.GetBufferParams()[0].value1, -1);
  EXPECT_EQ(gl.GetBufferParams()[2].value2, 8);
  gl.AddBufferParam(1 << 30, "_Far", 0, 0, nullptr, 11);  // an absurd binding is appended, not a huge gap
  EXPECT_EQ(gl.GetBufferParams().size(), 4u);
  GpuProgramParameters metal;
  metal.AddBufferParam(2, "_B2", 0, 0, nullptr, 16);
  EXPECT_EQ(metal.GetBufferParams().size(), 1u);
}

// A uniform counts as an array if its size is above 1 or its name ends in "[0]" with something in
// front of it. So "a[0]" of size 1 is one, while a bare "[0]" and "weights[1]" are not.
TEST(GpuProgramText, ArrayUniformNames) {
  struct Case {
    const char* name;
    int32_t arraySize;
    bool array, endsWithZero;
  };
  const Case cases[] = {
      {"a[0]", 1, true, true}, {"[0]", 1, false, false}, {"abc", 2, true, false},
      {"weights[0]", 8, true, true}, {"weights[1]", 1, false, false}, {"", 1, false, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so the check below passes only if the
    // function writes the flag, also when the answer is false.
    bool endsWithZero = !c.endsWithZero;
    EXPECT_EQ(IsArrayUniformName(c.name, std::strlen(c.name), c.arraySize, &endsWithZero), c.array) << c.name;
    EXPECT_EQ(endsWithZero, c.endsWithZero) << c.name;
  }
  EXPECT_FALSE(IsArrayUniformName(nullptr, 0, 1, nullptr));
}

// The block's text starts right after the define, with its newline, and stops before the matching
// #endif. The newline after that #endif goes with the directive, which is why the first case
// leaves "x\ny\n" with no blank line. An inner #if raises the depth, so its #endif does not close
// the block. Several blocks for the same define are joined in order.
TEST(GpuProgramText, IfdefBlocksNestAndLeaveTheRest) {
  struct Case {
    const char* source;
    const char* block;
    const char* rest;
  };
  const Case cases[] = {
      {"x\n#ifdef VERTEX\nv\n#if A\na\n#endif\n#endif\ny\n", "\nv\n#if A\na\n#endif\n", "x\ny\n"},
      {"x\n#ifdef VERTEXFOO\nv\n#endif\n", "", "x\n#ifdef VERTEXFOO\nv\n#endif\n"},
      {"#ifdef VERTEX\na\n#endif\nb\n#ifdef VERTEX\nc\n#endif\n", "\na\n\nc\n", "b\n"},
      {"no blocks at all", "", "no blocks at all"},
      // The closing directive at the very end: nothing is read past it.
      {"p\n#ifdef VERTEX\nv\n#endif", "\nv\n", "p\n"},
      // Never closed: the block runs to the end of the text.
      {"p\n#ifdef VERTEX\nv\n#if B\nw\n", "\nv\n#if B\nw\n", "p\n"},
      // The define as the last token, with no white space after it: no block.
      {"q\n#ifdef VERTEX", "", "q\n#ifdef VERTEX"},
  };
  for (const Case& c : cases) {
    // An exact-size copy, so that a read past the end is the address sanitizer's to see.
    const std::vector<char> bytes(c.source, c.source + std::strlen(c.source));
    // Filled beforehand to show that the output is replaced and not appended to.
    EngineString rest("stale");
    const EngineString block = ExtractIfdefBlocks("VERTEX", bytes.data(), bytes.size(), &rest);
    EXPECT_EQ(std::string(block.c_str()), c.block) << c.source;
    EXPECT_EQ(std::string(rest.c_str()), c.rest) << c.source;
  }
}

GpuProgram* gLastStubProgram = nullptr;
// Raised by both stubs and reset in SetUp. Create takes the difference across one call, so several
// calls in one test do not disturb each other.
int gStubPrograms = 0;

// The least that can be instantiated: it records a stage and applies nothing, so no real graphics
// API is needed.
class StubProgram : public GpuProgram {
 public:
  explicit StubProgram(int stage) { m_StageKind = stage; }
  void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

// Stands in for the GLSL back end and ignores level, source and parameters. The program comes from
// new and belongs to the caller; Create deletes it.
GpuProgram* MakeGlslStub(int, const EngineString&, GpuProgramParameters&) {
  ++gStubPrograms;
  return gLastStubProgram = new StubProgram(6);
}
GpuProgram* MakeMetalStub(const EngineString&, GpuProgramParameters&) {
  ++gStubPrograms;
  return gLastStubProgram = new StubProgram(1);
}

// Installs the stub hooks for each test and removes them again, so that the choice of back end can
// be observed without building a real program.
class GpuProgramCreation : public ::testing::Test {
 protected:
  void SetUp() override {
    GfxBackEndHooks hooks;
    hooks.createGlslProgram = &MakeGlslStub;
    hooks.createMetalProgram = &MakeMetalStub;
    SetGfxBackEndHooks(hooks);
    gStubPrograms = 0;
  }
  void TearDown() override {
    SetGfxBackEndHooks({});
    // Undoes the level that Create sets and the capability flag that one of the tests turns on.
    GetGraphicsCaps().InitDefaults();
  }
  // How many programs one call made (0 or 1), deleting what it made.
  int Create(int type, int renderer, int level) {
    GetGraphicsCaps().glLevel = level;
    GpuProgramParameters parameters;
    const int before = gStubPrograms;
    GpuProgram* program = CreateBackEndGpuProgram(type, EngineString("src"), parameters, renderer);
    // A program is returned exactly when a stub ran, so a call that creates nothing has to return
    // null.
    EXPECT_EQ(program != nullptr, gStubPrograms > before);
    delete program;
    return gStubPrograms - before;
  }
};

TEST_F(GpuProgramCreation, TypeAndLevelPickTheBackEndClass) {
  struct Case {
    int type, renderer, level, made;
  };
  // Each row reads type, renderer, level, programs made. Pairs of rows mark the edges: with
  // renderer 11, type 3 gives nothing at level 2 and one program at level 3; at level 1, type 5
  // works with renderer 8 but not with 16.
  const Case cases[] = {
      {3, 11, 2, 0}, {3, 11, 3, 1}, {2, 11, 4, 1}, {2, 11, 3, 0}, {4, 11, 2, 1}, {4, 8, 1, 0},
      {5, 8, 1, 1},  {6, 17, 6, 1}, {7, 17, 8, 0}, {8, 17, 11, 1}, {5, 16, 1, 0}, {23, 16, 0, 1},
      {24, 11, 2, 0}, {12, 11, 2, 0}, {1, 8, 1, 0}, {3, 4, 3, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Create(c.type, c.renderer, c.level), c.made) << c.type << "/" << c.renderer << "/" << c.level;
}

// With the flag set, types 2 and 3 are made at levels that the table above refuses. The first
// check uses a level that type 2 meets anyway, and must still make one program, not two. Type 4
// gains nothing from the flag.
TEST_F(GpuProgramCreation, TheCapabilityFlagAdmitsTypesTwoAndThreeOnce) {
  GetGraphicsCaps().runsGlslTypes2And3BeyondLevel = true;
  EXPECT_EQ(Create(2, 11, 4), 1);
  EXPECT_EQ(Create(2, 11, 2), 1);
  EXPECT_EQ(Create(3, 11, 1), 1);
  EXPECT_EQ(Create(4, 11, 1), 0);
}

TEST_F(GpuProgramCreation, UnknownTypesAreReportedOtherAPIsAreSilent) {
  for (int type : {0, 25, 30, -1}) {
    // A new capture for every type, so a message logged for one cannot satisfy the check for the
    // next.
    LogCapture log;
    EXPECT_EQ(Create(type, 11, 2), 0);
    EXPECT_TRUE(log.Contains("GpuProgram creation error: shader program type is unrecognised.")) << type;
  }
  LogCapture log;
  // Type 12 is a known type that this renderer does not make: the result is null, as for an
  // unknown type, but nothing is logged.
  EXPECT_EQ(Create(12, 11, 2), 0);
  EXPECT_FALSE(log.Contains("unrecognised"));
}

// The hooks are installed, so the null comes from the device's renderer and not from a missing
// back end.
TEST_F(GpuProgramCreation, TheDeviceOperationUsesItsRenderer) {
  RecordingGfxDevice device;  // renderer 4: no program of any type
  GpuProgramParameters parameters;
  EXPECT_EQ(device.CreateGpuProgram(3, EngineString("src"), parameters), nullptr);
  EXPECT_EQ(gStubPrograms, 0);
}

// A false answer does not promise that creation succeeds. Type 3 with renderer 4 is not called
// unsupported here, although the creation table makes nothing for it, and the unknown type 30 is
// not called unsupported either.
TEST(GpuProgramSupport, UnsupportedTypesPerRendererAndLevel) {
  struct Case {
    int type, renderer, level;
    bool unsupported;
  };
  const Case cases[] = {
      {23, 11, 2, true}, {23, 16, 0, false}, {23, 4, 0, false}, {30, 11, 2, false}, {3, 4, 3, false},
      {3, 11, 3, false}, {3, 11, 2, true},  {5, 8, 1, false},  {1, 8, 1, true},    {12, 16, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsProgramTypeUnsupported(c.type, c.renderer, c.level), c.unsupported) << c.type << "/" << c.renderer;
}

// The section is a four-byte count followed by twelve bytes per texture. The result points just
// past what was read, so a caller can go on from there, and is null when the count does not fit. A
// count of zero is valid: it uses up four bytes and makes no device call.
TEST(GpuProgramText, TextureSectionBindsItsTextures) {
  RecordingGfxDevice device;
  const uint8_t empty[4] = {0, 0, 0, 0};
  EXPECT_EQ(ApplyTextureSection(empty, empty + 4, device, kShaderFragment), empty + 4);
  EXPECT_TRUE(device.GetCallNames().empty());
  uint8_t one[4 + 12] = {1, 0, 0, 0};
  const GfxTextureParam binding{2, 3, 44};
  std::memcpy(one + 4, &binding, 12);
  EXPECT_EQ(ApplyTextureSection(one, one + sizeof(one), device, kShaderFragment), one + sizeof(one));
  EXPECT_EQ(device.GetCalls(), (std::vector<std::string>{"SetTextures(2, 1, ptr)"}));
  // A count that runs past the buffer binds nothing.
  one[0] = 9;
  // Nine textures would need 4 + 9 * 12 = 112 bytes, and the buffer has 16.
  EXPECT_EQ(ApplyTextureSection(one, one + sizeof(one), device, kShaderFragment), nullptr);
}

}  // namespace
