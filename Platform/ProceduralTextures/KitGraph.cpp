/*
 * Parses and writes the little-endian bytes of graph packages and linked data, and renders a
 * graph's nodes on the CPU into float images, RGBA8 outputs and mip chains. The read functions
 * check counts, operation codes and argument indices, and the renderer indexes by these without
 * checking again, so a graph built by other means must keep the same rules. Rendering starts at an
 * output's node and pulls in its arguments recursively, each node computed once and kept. Reader
 * and writer mirror each other field by field, so a change of layout has to be made on both sides.
 */
#include "Platform/ProceduralTextures/KitGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ptk {
namespace {

// A bounds-checked cursor over bytes it does not own, which must outlive it. A read moves m_At
// only after its size check succeeded, so m_At stays at or below m_Size and the subtraction m_Size
// - m_At cannot wrap. Values are put together from single bytes, so neither the alignment of the
// data nor the byte order of the machine matters.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
  bool U8(uint8_t* v) {
    if (m_Size - m_At < 1) return Fail();
    *v = m_Data[m_At++];
    return true;
  }
  bool U16(uint16_t* v) {
    if (m_Size - m_At < 2) return Fail();
    *v = static_cast<uint16_t>(m_Data[m_At] | (m_Data[m_At + 1] << 8));
    m_At += 2;
    return true;
  }
  bool U32(uint32_t* v) {
    if (m_Size - m_At < 4) return Fail();
    *v = static_cast<uint32_t>(m_Data[m_At]) | (static_cast<uint32_t>(m_Data[m_At + 1]) << 8) |
         (static_cast<uint32_t>(m_Data[m_At + 2]) << 16) | (static_cast<uint32_t>(m_Data[m_At + 3]) << 24);
    m_At += 4;
    return true;
  }
  // The bits are copied, not converted, so NaN and infinities pass through; code that uses a float
  // read here has to cope with them.
  bool F32(float* v) {
    uint32_t bits;
    if (!U32(&bits)) return false;
    std::memcpy(v, &bits, 4);
    return true;
  }
  bool I32(int32_t* v) {
    uint32_t bits;
    if (!U32(&bits)) return false;
    *v = static_cast<int32_t>(bits);
    return true;
  }
  // The length is tested against the limit and the bytes left before anything is copied. If the
  // length itself was read, a refusal leaves the cursor just after it, so a failed read cannot be
  // resumed.
  bool String(std::string* s) {
    uint32_t length;
    if (!U32(&length) || length > kMaxStringLength || m_Size - m_At < length) return Fail();
    s->assign(reinterpret_cast<const char*>(m_Data + m_At), length);
    m_At += length;
    return true;
  }
  // Tests a count before the caller resizes a vector by it, which bounds the memory that damaged
  // data can ask for. A count past the limit is still stored in n, so n is only meaningful when
  // this answers true.
  bool Count(uint32_t limit, uint32_t* n) { return U32(n) && (*n <= limit || Fail()); }
  size_t At() const { return m_At; }

 private:
  bool Fail() { return false; }
  const uint8_t* m_Data;
  size_t m_Size;
  size_t m_At = 0;
};

// Appends to a vector it does not own, lowest byte first, as Reader expects. It applies no limits:
// a string longer than kMaxStringLength is written whole but refused when read back.
class Writer {
 public:
  explicit Writer(std::vector<uint8_t>* out) : m_Out(out) {}
  void U8(uint8_t v) { m_Out->push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  void String(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    m_Out->insert(m_Out->end(), s.begin(), s.end());
  }

 private:
  std::vector<uint8_t>* m_Out;
};

// Fills g as it goes and stops at the first fault, so after false g is partly filled and must not
// be used. Inputs come before nodes and nodes before outputs because each later part is checked
// against the sizes of the earlier ones.
bool ReadGraph(Reader& r, Graph* g) {
  uint32_t n;
  if (!r.String(&g->name) || !r.Count(kMaxInputs, &n)) return false;
  g->inputs.resize(n);
  for (Input& in : g->inputs) {
    if (!r.U32(&in.uid) || !r.String(&in.identifier) || !r.U32(&in.type)) return false;
    if (in.type > 10) return false;
    for (uint32_t& v : in.defaultValue)
      if (!r.U32(&v)) return false;
  }
  if (!r.Count(kMaxNodes, &n)) return false;
  g->nodes.resize(n);
  for (uint32_t k = 0; k < n; ++k) {
    Node& node = g->nodes[k];
    uint8_t argCount;
    uint16_t reserved;
    if (!r.U8(&node.op) || !r.U8(&argCount) || !r.U16(&reserved)) return false;
    if (node.op >= kOpCount || argCount > kMaxNodeArgs) return false;
    node.args.resize(argCount);
    for (uint32_t& a : node.args) {
      if (!r.U32(&a)) return false;
      // Arguments name earlier nodes, so every graph is acyclic by construction; an input node names
      // an input of its graph instead.
      if (node.op == kOpInput ? a >= g->inputs.size() : a >= k) return false;
    }
    for (float& p : node.params)
      if (!r.F32(&p)) return false;
    // These minimums match the arguments Evaluate takes without looking at their number. A third
    // argument of a blend (its mask) and a second one of a levels node stay optional.
    if (node.op == kOpInput && argCount != 1) return false;
    if ((node.op == kOpGradient || node.op == kOpBlend) && argCount < 2) return false;
    if (node.op == kOpLevels && argCount < 1) return false;
  }
  if (!r.Count(kMaxOutputs, &n)) return false;
  g->outputs.resize(n);
  for (Output& out : g->outputs) {
    if (!r.U32(&out.uid) || !r.String(&out.identifier) || !r.U32(&out.node)) return false;
    if (out.node >= g->nodes.size()) return false;
  }
  return true;
}

// The order and widths have to match ReadGraph exactly, including the 16 reserved bits after the
// argument count, which the reader skips without looking at them.
void WriteGraph(Writer& w, const Graph& g) {
  w.String(g.name);
  w.U32(static_cast<uint32_t>(g.inputs.size()));
  for (const Input& in : g.inputs) {
    w.U32(in.uid);
    w.String(in.identifier);
    w.U32(in.type);
    for (uint32_t v : in.defaultValue) w.U32(v);
  }
  w.U32(static_cast<uint32_t>(g.nodes.size()));
  for (const Node& node : g.nodes) {
    w.U8(node.op);
    w.U8(static_cast<uint8_t>(node.args.size()));
    w.U16(0);
    for (uint32_t a : node.args) w.U32(a);
    for (float p : node.params) w.F32(p);
  }
  w.U32(static_cast<uint32_t>(g.outputs.size()));
  for (const Output& out : g.outputs) {
    w.U32(out.uid);
    w.String(out.identifier);
    w.U32(out.node);
  }
}

bool ReadGraphs(Reader& r, std::vector<Graph>* graphs) {
  uint32_t n;
  if (!r.Count(kMaxGraphs, &n)) return false;
  graphs->resize(n);
  for (Graph& g : *graphs)
    if (!ReadGraph(r, &g)) return false;
  return true;
}

// Mixes four integers into 32 bits. The casts to unsigned make the products wrap, where signed
// overflow would be undefined. Changing a constant or shift changes the noise of every graph that
// uses it.
uint32_t Hash(int32_t i, int32_t j, int32_t seed, int32_t salt) {
  uint32_t h = static_cast<uint32_t>(i) * 0x8da6b343u ^ static_cast<uint32_t>(j) * 0xd8163841u ^
               static_cast<uint32_t>(seed) * 0xcb1ab31fu ^ static_cast<uint32_t>(salt) * 0x165667b1u;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return h;
}

// Keeps the top 24 bits, which a float holds exactly, and divides by 2 to the 24th, so the result
// lies in [0, 1) and cannot round up to 1.
float LatticeValue(int32_t i, int32_t j, int32_t seed, int32_t salt) {
  return static_cast<float>(Hash(i, j, seed, salt) >> 8) / 16777216.0f;
}

// Texel centre x of size n as a fraction: (2x + 1) / 2n, rounded once.
float Centre(int32_t x, int32_t n) { return static_cast<float>(2 * x + 1) / static_cast<float>(2 * n); }

// Both bounds are tested before the cast, since converting a float outside the int range is
// undefined. Values between them are cut towards zero: 3.9 gives 3.
int32_t ClampInt(float v, int32_t lo, int32_t hi) {
  if (!(v >= static_cast<float>(lo))) return lo;  // NaN too
  if (v >= static_cast<float>(hi)) return hi;
  return static_cast<int32_t>(v);
}

}  // namespace

bool IsIntegerType(uint32_t type) { return type == 4 || (type >= 8 && type <= 10); }
bool IsValueType(uint32_t type) { return type <= 4 || (type >= 8 && type <= 10); }
// Types 0 to 3 are one to four floats, 4 is one integer, and 8 to 10 are two to four integers (8 -
// 6 = 2). Types 5 to 7 have no components and answer 0.
uint32_t ComponentCount(uint32_t type) {
  if (type <= 3) return type + 1;
  if (type == 4) return 1;
  if (type >= 8 && type <= 10) return type - 6;
  return 0;
}

// Requires the graphs to end exactly at size, so trailing bytes are refused too. On false the
// vector may already hold some of the graphs.
bool ReadPackage(const uint8_t* data, size_t size, std::vector<Graph>* graphs) {
  if (data == nullptr) return false;
  Reader r(data, size);
  uint32_t magic, version;
  if (!r.U32(&magic) || magic != kPackageMagic || !r.U32(&version) || version != kFormatVersion) return false;
  return ReadGraphs(r, graphs) && r.At() == size;
}

void WritePackage(const std::vector<Graph>& graphs, std::vector<uint8_t>* out) {
  out->clear();
  Writer w(out);
  w.U32(kPackageMagic);
  w.U32(kFormatVersion);
  w.U32(static_cast<uint32_t>(graphs.size()));
  for (const Graph& g : graphs) WriteGraph(w, g);
}

// Reads the 12-byte header (magic, version, total length) first, then the body with a second
// reader limited to that length. With size 0 the caller vouches that the header, and then as many
// bytes as it states, can be read. On false linked may be partly filled.
bool ReadLinked(const uint8_t* data, size_t size, Linked* linked) {
  if (data == nullptr) return false;
  uint32_t total;
  {
    Reader head(data, size == 0 ? 12 : size);
    uint32_t magic, version;
    if (!head.U32(&magic) || magic != kLinkedMagic || !head.U32(&version) || version != kFormatVersion ||
        !head.U32(&total))
      return false;
  }
  // The stated length counts the header as well, so it has to equal the whole size given.
  if (size != 0 && total != size) return false;
  // The minimum keeps the subtraction from wrapping when the stated length is below 12; the next
  // line then refuses such data before the reader is used.
  Reader r(data + 12, total - std::min<uint32_t>(total, 12));
  if (total < 12 || !ReadGraphs(r, &linked->graphs)) return false;
  uint32_t n;
  // The limits per graph times the number of graphs: at most 256 * 64 = 16384 fixed inputs, and 64
  // * 64 = 4096 outputs below.
  if (!r.Count(kMaxInputs * kMaxGraphs, &n)) return false;
  linked->fixed.resize(n);
  for (FixedInput& f : linked->fixed) {
    if (!r.U32(&f.uid)) return false;
    for (int32_t& v : f.value)
      if (!r.I32(&v)) return false;
  }
  if (!r.Count(kMaxOutputs * kMaxGraphs, &n)) return false;
  linked->outputs.resize(n);
  for (LinkedOutput& o : linked->outputs) {
    if (!r.U32(&o.uid) || !r.U32(&o.format) || !r.U32(&o.mipmaps)) return false;
    // The channel must be 0 to 3, while sourceUID is taken as it is and not looked up among the
    // graphs' outputs.
    for (ChannelSource& c : o.channels)
      if (!r.U32(&c.sourceUID) || !r.U32(&c.sourceChannel) || !r.F32(&c.levelAt0) || !r.F32(&c.levelAt1) ||
          c.sourceChannel > 3)
        return false;
    if (!r.U32(&o.levelsApply)) return false;
  }
  // The body reader starts after the header, so its position is compared with the total less 12.
  return r.At() == total - 12;
}

void WriteLinked(const Linked& linked, std::vector<uint8_t>* out) {
  out->clear();
  Writer w(out);
  w.U32(kLinkedMagic);
  w.U32(kFormatVersion);
  w.U32(0);  // total length, patched below
  w.U32(static_cast<uint32_t>(linked.graphs.size()));
  for (const Graph& g : linked.graphs) WriteGraph(w, g);
  w.U32(static_cast<uint32_t>(linked.fixed.size()));
  for (const FixedInput& f : linked.fixed) {
    w.U32(f.uid);
    for (int32_t v : f.value) w.U32(static_cast<uint32_t>(v));
  }
  w.U32(static_cast<uint32_t>(linked.outputs.size()));
  for (const LinkedOutput& o : linked.outputs) {
    w.U32(o.uid);
    w.U32(o.format);
    w.U32(o.mipmaps);
    for (const ChannelSource& c : o.channels) {
      w.U32(c.sourceUID);
      w.U32(c.sourceChannel);
      w.F32(c.levelAt0);
      w.F32(c.levelAt1);
    }
    w.U32(o.levelsApply);
  }
  // The length is known only now; it goes into bytes 8 to 11, after the magic and the version,
  // lowest byte first as U32 writes it.
  const uint32_t total = static_cast<uint32_t>(out->size());
  for (int i = 0; i < 4; ++i) (*out)[8 + i] = static_cast<uint8_t>(total >> (8 * i));
}

// The state must hold one entry per graph input, in the same order. The first integer input with
// the name decides; a single component gives a square. Raw values 9 and 13 become 9 and 11 after
// clamping, an image of 512 x 2048.
void GraphSizeLog2(const Graph& graph, const std::vector<InputState>& state, int32_t* w, int32_t* h) {
  *w = *h = kDefaultSizeLog2;
  for (size_t i = 0; i < graph.inputs.size(); ++i) {
    if (graph.inputs[i].identifier != "$outputsize" || !IsIntegerType(graph.inputs[i].type)) continue;
    const int32_t a = static_cast<int32_t>(state[i].raw[0]);
    const int32_t b = ComponentCount(graph.inputs[i].type) >= 2 ? static_cast<int32_t>(state[i].raw[1]) : a;
    *w = std::clamp(a, 0, kMaxSizeLog2);
    *h = std::clamp(b, 0, kMaxSizeLog2);
    return;
  }
}

// Keeps references to the graph and the state, so both must outlive the renderer, and neither may
// change once nodes are evaluated, since the memo would not notice. The memo gets its full size
// here and is never resized, which keeps the references Evaluate returns valid while other nodes
// are computed.
GraphRenderer::GraphRenderer(const Graph& graph, const std::vector<InputState>& state)
    : m_Graph(graph), m_State(state), m_Memo(graph.nodes.size()), m_Done(graph.nodes.size(), false) {
  int32_t lw, lh;
  GraphSizeLog2(graph, state, &lw, &lh);
  m_Width = 1 << lw;
  m_Height = 1 << lh;
  // Without a break, the last matching input sets the seed, unlike the size above, where the first
  // one counts.
  for (size_t i = 0; i < graph.inputs.size(); ++i)
    if (graph.inputs[i].identifier == "$randomseed" && IsIntegerType(graph.inputs[i].type))
      m_Seed = static_cast<int32_t>(state[i].raw[0]);
}

// Computes a node on first use and returns the kept buffer afterwards, so a node shared by several
// others or by several outputs costs one evaluation. The buffers stay until the renderer goes: at
// 2048 x 2048 each takes 64 MiB (4194304 texels of 16 bytes). The index must be below the node
// count.
const std::vector<float>& GraphRenderer::Evaluate(uint32_t index) {
  if (m_Done[index]) return m_Memo[index];
  const Node& node = m_Graph.nodes[index];
  const size_t texels = static_cast<size_t>(m_Width) * m_Height;
  // The zeros are the result where a case writes nothing, as for an image input without an image:
  // black with alpha 0.
  std::vector<float> out(texels * 4, 0.0f);
  switch (node.op) {
    case kOpConstant:
      for (size_t t = 0; t < texels; ++t)
        for (int c = 0; c < 4; ++c) out[t * 4 + c] = node.params[c];
      break;
    case kOpInput: {
      const Input& in = m_Graph.inputs[node.args[0]];
      const InputState& s = m_State[node.args[0]];
      if (in.type == 5) {
        if (s.imageWidth == 0 || s.imageHeight == 0) break;
        for (int32_t y = 0; y < m_Height; ++y)
          for (int32_t x = 0; x < m_Width; ++x) {
            // Takes the image texel under the centre of the output texel, without filtering. For
            // an image 4 wide and an output 8 wide, x = 5 gives 11 * 4 / 16 = 2.
            const size_t sx = std::min<size_t>(s.imageWidth - 1, static_cast<size_t>(2 * x + 1) * s.imageWidth / (2 * m_Width));
            const size_t sy =
                std::min<size_t>(s.imageHeight - 1, static_cast<size_t>(2 * y + 1) * s.imageHeight / (2 * m_Height));
            const uint8_t* p = &s.image[(sy * s.imageWidth + sx) * 4];
            for (int c = 0; c < 4; ++c) out[(static_cast<size_t>(y) * m_Width + x) * 4 + c] = p[c] / 255.0f;
          }
        break;
      }
      const uint32_t count = ComponentCount(in.type);
      // Components the type lacks keep these values, so alpha is 1 unless the type has four
      // components.
      float v[4] = {0, 0, 0, 1};
      for (uint32_t c = 0; c < count; ++c) {
        // Integers are converted by value, so 3 becomes 3.0; for the float types raw already holds
        // the float's bits, which are copied.
        if (IsIntegerType(in.type)) {
          v[c] = static_cast<float>(static_cast<int32_t>(s.raw[c]));
        } else {
          std::memcpy(&v[c], &s.raw[c], 4);
        }
      }
      // A single value is spread to grey, with alpha left at 1.
      if (count == 1) v[1] = v[2] = v[0];
      for (size_t t = 0; t < texels; ++t)
        for (int c = 0; c < 4; ++c) out[t * 4 + c] = v[c];
      break;
    }
    case kOpNoise: {
      const int32_t cells = ClampInt(node.params[0], 1, 256);
      const int32_t salt = ClampInt(node.params[1], -(1 << 24), 1 << 24);
      // The corner values are hashed once per node, so the loop over the texels only interpolates.
      std::vector<float> lattice(static_cast<size_t>(cells) * cells);
      for (int32_t j = 0; j < cells; ++j)
        for (int32_t i = 0; i < cells; ++i) lattice[static_cast<size_t>(j) * cells + i] = LatticeValue(i, j, m_Seed, salt);
      for (int32_t y = 0; y < m_Height; ++y) {
        // The texel centre in lattice cells. With 4 cells and a height of 8, row 3 gives 7 * 4 /
        // 16 = 1.75: cell 1, fraction 0.75, which the smoothing below turns into 0.84375.
        const float v = static_cast<float>((2 * y + 1) * cells) / static_cast<float>(2 * m_Height);
        const int32_t j0 = std::min(cells - 1, static_cast<int32_t>(std::floor(v)));
        const float fy = v - static_cast<float>(j0);
        const float sy = fy * fy * (3.0f - 2.0f * fy);
        // The last cell interpolates back to the first row of the lattice, and likewise for
        // columns, so the noise tiles. With one cell both corners coincide and the image is flat.
        const int32_t j1 = (j0 + 1) % cells;
        for (int32_t x = 0; x < m_Width; ++x) {
          const float u = static_cast<float>((2 * x + 1) * cells) / static_cast<float>(2 * m_Width);
          const int32_t i0 = std::min(cells - 1, static_cast<int32_t>(std::floor(u)));
          const float fx = u - static_cast<float>(i0);
          const float sx = fx * fx * (3.0f - 2.0f * fx);
          const int32_t i1 = (i0 + 1) % cells;
          const float v00 = lattice[static_cast<size_t>(j0) * cells + i0];
          const float v10 = lattice[static_cast<size_t>(j0) * cells + i1];
          const float v01 = lattice[static_cast<size_t>(j1) * cells + i0];
          const float v11 = lattice[static_cast<size_t>(j1) * cells + i1];
          const float top = v00 + (v10 - v00) * sx;
          const float bottom = v01 + (v11 - v01) * sx;
          const float value = top + (bottom - top) * sy;
          float* p = &out[(static_cast<size_t>(y) * m_Width + x) * 4];
          p[0] = p[1] = p[2] = value;
          p[3] = 1.0f;
        }
      }
      break;
    }
    case kOpGradient: {
      // Holding this reference across the next Evaluate works only because the memo vector is
      // never resized.
      const std::vector<float>& a = Evaluate(node.args[0]);
      const std::vector<float>& b = Evaluate(node.args[1]);
      const bool vertical = node.params[0] >= 0.5f;
      for (int32_t y = 0; y < m_Height; ++y)
        for (int32_t x = 0; x < m_Width; ++x) {
          // Centres do not reach the ends: a width of 4 gives 0.125, 0.375, 0.625 and 0.875, so
          // neither a nor b appears pure at the border.
          const float t = vertical ? Centre(y, m_Height) : Centre(x, m_Width);
          const size_t at = (static_cast<size_t>(y) * m_Width + x) * 4;
          for (int c = 0; c < 4; ++c) out[at + c] = a[at + c] + (b[at + c] - a[at + c]) * t;
        }
      break;
    }
    case kOpBlend: {
      const std::vector<float>& a = Evaluate(node.args[0]);
      const std::vector<float>& b = Evaluate(node.args[1]);
      const std::vector<float>* mask = node.args.size() >= 3 ? &Evaluate(node.args[2]) : nullptr;
      const int32_t mode = ClampInt(node.params[0], 0, 3);
      for (size_t t = 0; t < texels; ++t) {
        // Only the first channel of the mask is used; without a mask the second parameter is the
        // opacity of the whole image.
        const float m = mask != nullptr ? (*mask)[t * 4] : node.params[1];
        for (int c = 0; c < 4; ++c) {
          const float av = a[t * 4 + c], bv = b[t * 4 + c];
          // Modes 0 to 3 replace, multiply, add and subtract, on alpha as well. With a and b at
          // 0.5, multiply at opacity 0.5 gives 0.5 + (0.25 - 0.5) * 0.5 = 0.375. Nothing is
          // clamped, so later nodes can see values outside 0 to 1.
          const float op = mode == 0 ? bv : mode == 1 ? av * bv : mode == 2 ? av + bv : av - bv;
          out[t * 4 + c] = av + (op - av) * m;
        }
      }
      break;
    }
    case kOpLevels: {
      const std::vector<float>& src = Evaluate(node.args[0]);
      const std::vector<float>* lv = node.args.size() >= 2 ? &Evaluate(node.args[1]) : nullptr;
      for (size_t t = 0; t < texels; ++t) {
        // With a second argument the four levels come from that node's RGBA at the same texel, so
        // they may vary over the image.
        const float* l = lv != nullptr ? &(*lv)[t * 4] : node.params;
        const float inLow = l[0], inHigh = l[1], outLow = l[2], outHigh = l[3];
        for (int c = 0; c < 3; ++c) {
          const float v = src[t * 4 + c];
          // Equal input levels would divide by zero, so they act as a threshold instead. An inLow
          // above inHigh is allowed and reverses the ramp.
          float f = inHigh == inLow ? (v >= inLow ? 1.0f : 0.0f) : (v - inLow) / (inHigh - inLow);
          f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;  // NaN stays and becomes 0 at the byte
          out[t * 4 + c] = outLow + (outHigh - outLow) * f;
        }
        out[t * 4 + 3] = src[t * 4 + 3];
      }
      break;
    }
    default:
      break;
  }
  // Stored only when complete; a and b of the cases above refer to other entries, which this
  // assignment does not touch.
  m_Memo[index] = std::move(out);
  m_Done[index] = true;
  return m_Memo[index];
}

// The negated test sends NaN to 0 along with negative values, and both ends are settled before the
// cast. Between them it rounds to nearest: 0.5 gives 128.
uint8_t ToByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<uint8_t>(std::floor(v * 255.0f + 0.5f));
}

void GraphRenderer::RenderOutput(uint32_t outputIndex, std::vector<uint8_t>* rgba) {
  const std::vector<float>& v = Evaluate(m_Graph.outputs[outputIndex].node);
  rgba->resize(v.size());
  for (size_t i = 0; i < v.size(); ++i) (*rgba)[i] = ToByte(v[i]);
}

// Halves the larger side down to 1: 256 x 64 has 9 levels.
uint32_t FullMipCount(uint32_t w, uint32_t h) {
  uint32_t n = 1;
  for (uint32_t m = std::max(w, h); m > 1; m >>= 1) ++n;
  return n;
}

// A side stops at 1 while the other still shrinks: 4 x 2 with 3 levels takes 32 + 8 + 4 = 44
// bytes. mipCount must not exceed 32, as a shift by 32 or more is undefined.
size_t MipChainBytes(uint32_t w, uint32_t h, uint32_t mipCount) {
  size_t bytes = 0;
  for (uint32_t k = 0; k < mipCount; ++k) bytes += static_cast<size_t>(std::max(1u, w >> k)) * std::max(1u, h >> k) * 4;
  return bytes;
}

// Expects level 0 at the front of pixels. The resize keeps it there and makes room for the whole
// chain at once, after which each level is made from the one just before it, so the levels must be
// built in order.
void BuildMips(uint32_t w, uint32_t h, uint32_t mipCount, std::vector<uint8_t>* pixels) {
  pixels->resize(MipChainBytes(w, h, mipCount));
  size_t srcAt = 0;
  uint32_t sw = w, sh = h;
  for (uint32_t k = 1; k < mipCount; ++k) {
    const uint32_t dw = std::max(1u, sw >> 1), dh = std::max(1u, sh >> 1);
    const size_t dstAt = srcAt + static_cast<size_t>(sw) * sh * 4;
    for (uint32_t y = 0; y < dh; ++y)
      for (uint32_t x = 0; x < dw; ++x) {
        // On a side already down to 1 both indices clamp to 0, so the same texel counts twice and
        // the sum still has four terms.
        const uint32_t x0 = std::min(2 * x, sw - 1), x1 = std::min(2 * x + 1, sw - 1);
        const uint32_t y0 = std::min(2 * y, sh - 1), y1 = std::min(2 * y + 1, sh - 1);
        for (int c = 0; c < 4; ++c) {
          const uint8_t* s = pixels->data() + srcAt;
          // Adding 2 before the shift rounds to nearest: 1, 2, 2 and 2 sum to 7, and 9 >> 2 gives
          // 2 where cutting would give 1.
          const uint32_t sum = s[(y0 * sw + x0) * 4 + c] + s[(y0 * sw + x1) * 4 + c] + s[(y1 * sw + x0) * 4 + c] +
                               s[(y1 * sw + x1) * 4 + c];
          (*pixels)[dstAt + (static_cast<size_t>(y) * dw + x) * 4 + c] = static_cast<uint8_t>((sum + 2) >> 2);
        }
      }
    srcAt = dstAt;
    sw = dw;
    sh = dh;
  }
}

}  // namespace ptk
