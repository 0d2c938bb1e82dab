// Vertex formats: one shared format per byte-identical layout, declarations cached per requested mask and
// second format, and what a pass reads for channels the mesh lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

namespace {

// Looks up vertex formats by channel layout and checks the declarations they obtain from the
// device. Layout zeroes the key before filling in the channels of a mask, because keys are matched
// byte for byte and absent channels must not differ. A format turns a requested mask, with an
// optional second format, into a declaration and caches it. Masks have one bit per channel, so
// 0x09 is the position and the first UV.
ChannelLayoutKey Layout(uint32_t mask) {
  ChannelLayoutKey key = {};
  BuildDefaultChannelLayout(mask, kDefaultChannelFormats, key.channels);
  return key;
}

// Each test has its own device and manager, so format IDs start at 1 and no cached declaration
// carries over from another test.
class MeshVertexFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGfxDevice(&device);
    savedAlwaysNeeded = GetGraphicsCaps().alwaysNeededVertexChannels;
  }
  void TearDown() override {
    GetGraphicsCaps().alwaysNeededVertexChannels = savedAlwaysNeeded;
    // The device is a member and dies with the fixture, so the global pointer is cleared first.
    SetGfxDevice(nullptr);
  }
  size_t DeclarationRequests() const {
    const std::vector<std::string> names = device.GetCallNames();
    return static_cast<size_t>(std::count(names.begin(), names.end(), "GetVertexDeclaration"));
  }

  RecordingGfxDevice device;
  MeshVertexFormatManager manager;
  uint32_t savedAlwaysNeeded = 0;
};

TEST_F(MeshVertexFormatTest, ByteIdenticalLayoutsShareOneFormatAndAnotherByteMakesTheNext) {
  MeshVertexFormat* a = manager.GetVertexFormat(Layout(0x09));
  EXPECT_EQ(manager.GetVertexFormat(Layout(0x09)), a);
  EXPECT_EQ(a->GetID(), 1);
  ChannelLayoutKey other = Layout(0x09);
  // The default offset is 12, after the three position floats; changing it alone must be enough
  // for a new format.
  other.channels[kShaderChannelTexCoord0].offset = 16;
  MeshVertexFormat* b = manager.GetVertexFormat(other);
  EXPECT_NE(b, a);
  EXPECT_EQ(b->GetID(), 2);
  EXPECT_EQ(manager.GetDefaultVertexFormat(0x09), a);
  EXPECT_NE(GetMeshVertexFormatManager(), nullptr);
}

TEST_F(MeshVertexFormatTest, AMissingTextureCoordinateReadsTheLastPresentLowerOne) {
  GetGraphicsCaps().alwaysNeededVertexChannels = 0;
  MeshVertexFormat* format = manager.GetVertexFormat(Layout(0x09));
  // 0x19 adds channel 4, the second UV, which this layout lacks. Its four-byte entry must equal
  // that of channel 3.
  const VertexDeclaration* declaration = format->GetVertexDeclaration(0x19);
  ASSERT_NE(declaration, nullptr);
  EXPECT_EQ(std::memcmp(&declaration->channels.channels[kShaderChannelTexCoord1],
                        &declaration->channels.channels[kShaderChannelTexCoord0], 4),
            0);
  EXPECT_EQ(declaration->channels.channels[kShaderChannelTexCoord0].offset, 12u);
}

TEST_F(MeshVertexFormatTest, AnAlwaysNeededColourReadsTheWhiteDefaultStreamAfterTheMeshs) {
  // The mask is normal, colour and tangent, bits 1, 2 and 7. Default streams are numbered as the
  // channels are met in that order: the normal opens stream 1, the colour stream 2, and the
  // tangent shares the normal's stream at offset 4.
  GetGraphicsCaps().alwaysNeededVertexChannels = 0x86;
  MeshVertexFormat* format = manager.GetVertexFormat(Layout(0x01));
  const VertexDeclaration* declaration = format->GetVertexDeclaration(0x87);
  const ChannelInfo& color = declaration->channels.channels[kShaderChannelColor];
  EXPECT_EQ(color.stream, 2u);  // kind 1 (for the normal) took stream 1 first
  EXPECT_EQ(color.offset, 0u);
  EXPECT_EQ(color.format, kChannelFormatColor);
  EXPECT_EQ(color.dimension, 4u);
  const ChannelInfo& tangent = declaration->channels.channels[kShaderChannelTangent];
  EXPECT_EQ(tangent.stream, 1u);
  EXPECT_EQ(tangent.offset, 4u);

  VertexStream streams[4] = {};
  int count = 1;
  // The streams must be appended in the declaration's order, kind 1 before kind 0. The mesh's own
  // stream already takes one of the four slots, so the count goes from 1 to 3.
  ASSERT_TRUE(AddDefaultVertexStreams(device, streams, count, 4, 10, 0x87, 0x01));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(streams[1].stride, 8u);
  EXPECT_EQ(streams[1].buffer, device.GetDefaultVertexStream(1, 10));
  EXPECT_EQ(streams[2].buffer, device.GetDefaultVertexStream(0, 10));
  // Two more streams after three would pass the limit of four; the call must fail and leave the
  // count as it was.
  count = 3;
  EXPECT_FALSE(AddDefaultVertexStreams(device, streams, count, 4, 10, 0x87, 0x01));
  EXPECT_EQ(count, 3);
}

TEST_F(MeshVertexFormatTest, AChannelNeitherPresentReusableNorAlwaysNeededIsLeftOut) {
  GetGraphicsCaps().alwaysNeededVertexChannels = 0;
  MeshVertexFormat* format = manager.GetVertexFormat(Layout(0x01));
  const VertexDeclaration* declaration = format->GetVertexDeclaration(0x03);
  // An all-zero entry, with dimension 0, marks a channel the declaration does not supply.
  const ChannelInfo zero = {0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&declaration->channels.channels[kShaderChannelNormal], &zero, 4), 0);
}

TEST_F(MeshVertexFormatTest, TheSecondFormatsChannelsWinFromShiftedStreams) {
  GetGraphicsCaps().alwaysNeededVertexChannels = 0;
  ChannelLayoutKey main = Layout(0x05);
  main.channels[kShaderChannelColor].stream = 1;  // two streams in the main mesh
  MeshVertexFormat* format = manager.GetVertexFormat(main);
  MeshVertexFormat* additional = manager.GetVertexFormat(Layout(0x14));
  // Both layouts have a colour, and the second one's is used. Its stream 0 is shifted by the main
  // format's two streams to 2, and the UV follows the 4-byte colour at offset 4.
  const VertexDeclaration* declaration = format->GetVertexDeclaration(0x15, additional);
  EXPECT_EQ(declaration->channels.channels[kShaderChannelColor].stream, 2u);
  EXPECT_EQ(declaration->channels.channels[kShaderChannelTexCoord1].stream, 2u);
  EXPECT_EQ(declaration->channels.channels[kShaderChannelTexCoord1].offset, 4u);
}

TEST_F(MeshVertexFormatTest, DeclarationsAreCachedByMaskAndSecondFormat) {
  MeshVertexFormat* format = manager.GetVertexFormat(Layout(0x0B));
  MeshVertexFormat* additional = manager.GetVertexFormat(Layout(0x10));
  device.ClearCalls();
  VertexDeclaration* first = format->GetVertexDeclaration(0x0B);
  EXPECT_EQ(format->GetVertexDeclaration(0x0B), first);
  EXPECT_EQ(DeclarationRequests(), 1u);
  // The mask does not ask for the second format's one channel, yet the pair still gets its own
  // entry and request.
  format->GetVertexDeclaration(0x0B, additional);
  format->GetVertexDeclaration(0x03);
  EXPECT_EQ(DeclarationRequests(), 3u);
  EXPECT_EQ(format->GetCachedDeclarationCount(), 3u);
  EXPECT_EQ(format->GetVertexDeclaration(0x03), format->GetVertexDeclaration(0x03));
  EXPECT_EQ(DeclarationRequests(), 3u);
}

// A destroyed device frees the declarations it made; a format that kept them would hand the next device's
// draws freed memory, however often the same address comes back for the new device.
TEST_F(MeshVertexFormatTest, AFormatAsksTheNextDeviceAgainOnceTheOneThatFilledItsCacheIsGone) {
  MeshVertexFormat* format = manager.GetVertexFormat(Layout(0x0B));
  format->GetVertexDeclaration(0x0B);
  // Two entries are cached, so the count of 1 below shows that a device change drops them all and
  // not just the mask asked for.
  format->GetVertexDeclaration(0x03);
  for (int round = 0; round < 3; ++round) {
    SetGfxDevice(nullptr);
    auto next = std::make_unique<RecordingGfxDevice>();
    SetGfxDevice(next.get());
    VertexDeclaration* declaration = format->GetVertexDeclaration(0x0B);
    // The names are taken before the direct request below, so they count what the format itself
    // asked for.
    const std::vector<std::string> names = next->GetCallNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "GetVertexDeclaration"), 1) << "round " << round;
    EXPECT_EQ(format->GetCachedDeclarationCount(), 1u) << "round " << round;
    EXPECT_EQ(format->GetVertexDeclaration(0x0B), declaration);
    // A device returns the same declaration for equal channels, so asking it directly tells
    // whether the format's pointer belongs to it.
    EXPECT_EQ(next->GetVertexDeclaration(declaration->channels), declaration)
        << "the declaration is not the new device's own";
    // The global pointer is cleared before the device is destroyed, so it never dangles.
    // Destroying the device in each round lets the next one land on the same address, where
    // comparing pointers would not notice the change.
    SetGfxDevice(nullptr);
    next.reset();
  }
  SetGfxDevice(&device);
}

}  // namespace
