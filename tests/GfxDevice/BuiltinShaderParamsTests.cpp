/*
 * Checks the tables that map built-in shader names to numbered slots, the starting contents of the
 * value block those slots index, and the mapping from mesh channels to vertex inputs. The lookups
 * are tested in both directions, name to slot and slot to name, and through the property IDs that
 * pack a slot with its kind. Names are matched exactly for parameters but without regard to case
 * for channels. The tests share no state and can run in any order.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"

namespace {

// The top two bits hold the kind and the rest the slot, so _Time in slot 70 gives 0x40000000 | 70
// = 0x40000046.
TEST(BuiltinShaderParams, PropertyIDsCarryTheKindAndTheSlot) {
  struct Case {
    const char* name;
    uint32_t id;
  };
  for (const Case c : {Case{"_Time", 0x40000000u | 70}, Case{"orvex_MatrixVP", 0x80000000u | 2},
                       Case{"bump", 0xC0000000u | 7}, Case{"_ProjectionParams", 0x40000000u | 38},
                       Case{"orvex_LODFade", 0x40000000u | 60}})
    EXPECT_EQ(static_cast<uint32_t>(GetPropertyNameID(c.name)), c.id) << c.name;
  // A name that is not built in must leave the kind bits clear, or its ID would be taken for a
  // slot.
  EXPECT_LT(static_cast<uint32_t>(GetPropertyNameID("_MyColor")), 0x40000000u);
}

// Several names may lead to one slot, as three do to matrix slot 5. Case counts: "_time" is not
// found.
TEST(BuiltinShaderParams, ListsResolveExtraNamesToTheirSlots) {
  struct Case {
    bool (*find)(const char*, int*);
    const char* name;
    int slot;  // -1: not in the list
  };
  const Case cases[] = {
      {&FindBuiltinMatrixParam, "orvex_World2Shadow0", 5}, {&FindBuiltinMatrixParam, "_World2Shadow", 5},
      {&FindBuiltinMatrixParam, "orvex_World2Shadow", 5},  {&FindBuiltinMatrixParam, "orvex_World2Shadow3", 8},
      {&FindBuiltinVectorParam, "glstate_light2_position", 10}, {&FindBuiltinVectorParam, "glstate_light3_spotDirection", 19},
      {&FindBuiltinVectorParam, "orvex_BillboardCameraParams", 117}, {&FindBuiltinVectorParam, "_time", -1},
      {&FindBuiltinTexEnvParam, "_PlanarReflectionTex2", 23}, {&FindBuiltinTexEnvParam, "white", 0},
      {&FindBuiltinInstanceMatrixParam, "glstate_matrix_mvp", 0}, {&FindBuiltinInstanceMatrixParam, "_Object2World", 2},
      {&FindBuiltinInstanceMatrixParam, "orvex_MatrixV", -1},
  };
  for (const Case& c : cases) {
    int slot = -1;
    // One comparison covers hits and misses. The slot is looked at only after a hit.
    EXPECT_EQ(c.find(c.name, &slot), c.slot >= 0) << c.name;
    if (c.slot >= 0) {
      EXPECT_EQ(slot, c.slot) << c.name;
    }
  }
  int ignored;
  EXPECT_FALSE(FindBuiltinVectorParam(nullptr, &ignored));
}

// Two slots with the same name would fail here, as a lookup can return just one of them.
TEST(BuiltinShaderParams, EverySlotNameLooksUpToItsSlot) {
  for (int i = 0; i < kBuiltinVectorParamCount; ++i) {
    int slot = -1;
    ASSERT_TRUE(FindBuiltinVectorParam(GetBuiltinVectorParamName(i), &slot));
    EXPECT_EQ(slot, i);
  }
  for (int i = 0; i < kBuiltinMatrixParamCount; ++i) {
    int slot = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam(GetBuiltinMatrixParamName(i), &slot));
    EXPECT_EQ(slot, i);
  }
  for (int i = 0; i < kBuiltinTexEnvParamCount; ++i) {
    int slot = -1;
    ASSERT_TRUE(FindBuiltinTexEnvParam(GetBuiltinTexEnvParamName(i), &slot));
    EXPECT_EQ(slot, i);
  }
  // One past the end and -1 both give null, so callers can probe an index without checking it
  // first.
  EXPECT_EQ(GetBuiltinVectorParamName(kBuiltinVectorParamCount), nullptr);
  EXPECT_EQ(GetBuiltinMatrixParamName(-1), nullptr);
  EXPECT_STREQ(GetBuiltinMatrixParamName(1), "glstate_matrix_projection");
}

TEST(BuiltinShaderParams, InitialValuesAreZeroButTheLightPositionsW) {
  BuiltinShaderParamValues values;
  // Filled with a non-zero pattern first, so a field the initializer forgets does not pass as zero
  // by luck.
  std::memset(&values, 0x5A, sizeof(values));
  InitBuiltinShaderParamValues(values);
  for (int i = 0; i < kBuiltinVectorParamCount; ++i) {
    EXPECT_EQ(values.vectors[i].x, i >= 8 && i < 16 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(values.vectors[i].w, 0.0f);
  }
  for (const Matrix4x4f& m : values.matrices)
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], 0.0f);
  for (const BuiltinTexEnvValue& t : values.texEnvs) {
    // Zeroing the memory would not be enough for these entries: the dimension must be 5 and the
    // sampler unit -1.
    EXPECT_EQ(t.textureID, 0u);
    EXPECT_EQ(t.dimension, 5);
    EXPECT_EQ(t.samplerUnit, -1);
  }
}

// A plain "TEXCOORD" means the first set, channel 3, and a digit is added to that: texcoord2 gives
// 5. TEXCOORD4 would land on 7, which is TANGENT, so it is refused. The long name shows that a
// matching beginning is not enough.
TEST(ShaderChannels, NamesMatchIgnoringCase) {
  struct Case {
    const char* name;
    int channel;
  };
  for (const Case c : {Case{"VERTEX", 0}, Case{"normal", 1}, Case{"Color", 2}, Case{"TEXCOORD", 3},
                       Case{"texcoord2", 5}, Case{"TANGENT", 7}, Case{"TEXCOORD4", -1}, Case{"", -1},
                       Case{"TEXCOORD1TEXCOORD1TEXCOORD1", -1}})
    EXPECT_EQ(GetShaderChannelFromName(c.name), c.channel) << c.name;
  EXPECT_EQ(GetShaderChannelFromName(nullptr), -1);
}

TEST(ChannelAssigns, BindMarksTheChannelAndOnlyARealInput) {
  ChannelAssigns channels;
  EXPECT_EQ(channels.GetTargetMap(), 0u);
  EXPECT_EQ(channels.GetSourceMap(), 0u);
  // Input -1 still marks the channel as used in the source map, but no input is tied to it.
  channels.Bind(3, -1);
  EXPECT_EQ(channels.GetSourceMap(), 1u << 3);
  EXPECT_EQ(channels.GetTargetMap(), 0u);
  for (int input = 0; input < kVertexInputCount; ++input) EXPECT_EQ(channels.GetSourceForTarget(input), -1);
  // The source channel comes first, the input second: input 2 now reads channel 1, and the target
  // map becomes 1 << 2 = 4.
  channels.Bind(1, 2);
  EXPECT_EQ(channels.GetTargetMap(), 1u << 2);
  EXPECT_EQ(channels.GetSourceForTarget(2), 1);
  // Out of range on either side: nothing.
  const ChannelAssigns before = channels;
  channels.Bind(8, 0);
  channels.Bind(0, 28);
  // A negative channel is refused, while a negative input was accepted above.
  channels.Bind(-1, 0);
  EXPECT_TRUE(channels == before);
}

}  // namespace
