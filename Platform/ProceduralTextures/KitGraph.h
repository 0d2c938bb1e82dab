#pragma once
// The kit's graphs: reading and writing packages and linked data (the byte layouts are in README.md) and
// rendering an output of a graph. Internal to the kit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ptk {

constexpr uint32_t kPackageMagic = 0x47585450;  // "PTXG"
constexpr uint32_t kLinkedMagic = 0x4C585450;   // "PTXL"
constexpr uint32_t kFormatVersion = 1;

constexpr uint32_t kMaxGraphs = 64;
constexpr uint32_t kMaxInputs = 256;
constexpr uint32_t kMaxNodes = 1024;
constexpr uint32_t kMaxOutputs = 64;
constexpr uint32_t kMaxNodeArgs = 4;
constexpr uint32_t kMaxStringLength = 1024;
constexpr int32_t kMaxSizeLog2 = 11;
constexpr int32_t kDefaultSizeLog2 = 8;
// The most working memory one graph may hold while it renders.
constexpr uint64_t kMaxWorkingBytes = 512ull << 20;

enum NodeOp : uint8_t {
  kOpConstant = 0,
  kOpInput = 1,
  kOpNoise = 2,
  kOpGradient = 3,
  kOpBlend = 4,
  kOpLevels = 5,
  kOpCount
};

struct Input {
  uint32_t uid = 0;
  std::string identifier;
  uint32_t type = 0;
  uint32_t defaultValue[4] = {0, 0, 0, 0};  // float bits or int32, by type
};

struct Node {
  uint8_t op = kOpConstant;
  std::vector<uint32_t> args;
  float params[4] = {0, 0, 0, 0};
};

struct Output {
  uint32_t uid = 0;
  std::string identifier;
  uint32_t node = 0;
};

struct Graph {
  std::string name;
  std::vector<Input> inputs;
  std::vector<Node> nodes;
  std::vector<Output> outputs;
};

struct FixedInput {
  uint32_t uid = 0;
  int32_t value[4] = {0, 0, 0, 0};
};

struct ChannelSource {
  uint32_t sourceUID = 0;
  uint32_t sourceChannel = 0;
  float levelAt0 = 0;
  float levelAt1 = 1;
};

// An output made by the linker from the graphs' outputs.
struct LinkedOutput {
  uint32_t uid = 0;
  uint32_t format = 0;
  uint32_t mipmaps = 0;
  ChannelSource channels[4];
  uint32_t levelsApply = 0;
};

struct Linked {
  std::vector<Graph> graphs;
  std::vector<FixedInput> fixed;
  std::vector<LinkedOutput> outputs;
};

// False on any fault of the bytes: short data, a bad magic or version, counts past the limits, a node whose
// arguments are not earlier nodes (or, for an input node, an input of its graph), an output past the nodes.
bool ReadPackage(const uint8_t* data, size_t size, std::vector<Graph>* graphs);
void WritePackage(const std::vector<Graph>& graphs, std::vector<uint8_t>* out);
// Linked data carries its own length after the magic, so a reader given size 0 takes that length.
bool ReadLinked(const uint8_t* data, size_t size, Linked* linked);
void WriteLinked(const Linked& linked, std::vector<uint8_t>* out);

bool IsIntegerType(uint32_t type);
bool IsValueType(uint32_t type);
uint32_t ComponentCount(uint32_t type);

// The current value of every input of a graph while it renders.
struct InputState {
  uint32_t raw[4] = {0, 0, 0, 0};
  uint32_t imageWidth = 0, imageHeight = 0;
  std::vector<uint8_t> image;
};

// Log2 of a graph's output size from its "$outputsize" input, else 256 x 256.
void GraphSizeLog2(const Graph& graph, const std::vector<InputState>& state, int32_t* w, int32_t* h);

// Renders one node of a graph into width x height x 4 floats, rows top down, keeping every node it
// evaluates in the memo.
class GraphRenderer {
 public:
  GraphRenderer(const Graph& graph, const std::vector<InputState>& state);
  int32_t Width() const { return m_Width; }
  int32_t Height() const { return m_Height; }
  const std::vector<float>& Evaluate(uint32_t node);
  // An output's pixels as RGBA8.
  void RenderOutput(uint32_t outputIndex, std::vector<uint8_t>* rgba);

 private:
  const Graph& m_Graph;
  const std::vector<InputState>& m_State;
  int32_t m_Width = 0, m_Height = 0;
  int32_t m_Seed = 0;
  std::vector<std::vector<float>> m_Memo;
  std::vector<bool> m_Done;
};

uint8_t ToByte(float v);
// Texels of every level of a w x h image with mipCount levels, RGBA8.
size_t MipChainBytes(uint32_t w, uint32_t h, uint32_t mipCount);
uint32_t FullMipCount(uint32_t w, uint32_t h);
// Appends levels 1 .. mipCount-1, each texel the rounded mean of its 2 x 2 parents (clamped at the edge).
void BuildMips(uint32_t w, uint32_t h, uint32_t mipCount, std::vector<uint8_t>* pixels);

}  // namespace ptk
