#pragma once
// A scene's baked light probes: positions, their order-2 spherical-harmonics lighting, and the cells of
// a tetrahedralization of the positions (inner tetrahedra and outer cells swept out of the hull) that
// find, for any point, the three or four probes around it. Renderers keep the last found cell as a hint.
// Realtime global illumination may attach a second coefficient array added to the baked one. Main
// thread only.
#include <cstdint>
#include <cstring>
#include <map>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Objects/NamedObject.h"

// Probe-set keys order by their bytes read as two little-endian 64-bit words, the first word first.
struct ProbeSetHashLess {
  static uint64_t Word(const Hash128& h, int i) {
    uint64_t word = 0;
    for (int b = 7; b >= 0; --b) word = (word << 8) | h.bytes[i * 8 + b];
    return word;
  }
  bool operator()(const Hash128& a, const Hash128& b) const {
    const uint64_t a0 = Word(a, 0), b0 = Word(b, 0);
    return a0 != b0 ? a0 < b0 : Word(a, 1) < Word(b, 1);
  }
};

// Three rows of four, kept column by column and stored row by row.
struct Matrix3x4f {
  float m[12] = {};  // column c, row r at c * 3 + r
  float Get(int row, int column) const { return m[column * 3 + row]; }

  static const char* GetTypeString() { return "Matrix3x4f"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    static constexpr const char* kNames[12] = {"e00", "e01", "e02", "e03", "e10", "e11",
                                               "e12", "e13", "e20", "e21", "e22", "e23"};
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 4; ++column) transfer.Transfer(m[column * 3 + row], kNames[row * 4 + column]);
  }
};

struct Tetrahedron {
  int32_t indices[4] = {0, 0, 0, 0};
  int32_t neighbors[4] = {-1, -1, -1, -1};
  Matrix3x4f matrix;

  bool IsOuterCell() const { return indices[3] < 0; }

  static const char* GetTypeString() { return "Tetrahedron"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    static constexpr const char* kIndices[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
    static constexpr const char* kNeighbors[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
    for (int i = 0; i < 4; ++i) transfer.Transfer(indices[i], kIndices[i]);
    for (int i = 0; i < 4; ++i) transfer.Transfer(neighbors[i], kNeighbors[i]);
    transfer.Transfer(matrix, "matrix");
  }
};

struct ProbeSetTetrahedralization {
  dynamic_array<Tetrahedron> m_Tetrahedra;
  dynamic_array<Vector3f> m_HullRays;

  static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
    transfer.Transfer(m_HullRays, "m_HullRays");
  }
};

struct ProbeSetIndex {
  Hash128 m_Hash;
  int32_t m_Offset = 0;
  int32_t m_Size = 0;

  static const char* GetTypeString() { return "ProbeSetIndex"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Hash, "m_Hash");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Size, "m_Size");
  }
};

struct LightProbeData {
  ProbeSetTetrahedralization m_Tetrahedralization;
  dynamic_array<ProbeSetIndex> m_ProbeSets;
  dynamic_array<Vector3f> m_Positions;
  std::map<Hash128, int32_t, ProbeSetHashLess> m_NonTetrahedralizedProbeSetIndexMap;

  static const char* GetTypeString() { return "LightProbeData"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
    transfer.Transfer(m_ProbeSets, "m_ProbeSets");
    transfer.Transfer(m_Positions, "m_Positions");
    transfer.Transfer(m_NonTetrahedralizedProbeSetIndexMap, "m_NonTetrahedralizedProbeSetIndexMap");
  }
};

// The coefficients as stored: "sh[ 0]" to "sh[26]".
struct StoredProbeCoefficients {
  SphericalHarmonicsL2 value;
  static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    static constexpr const char* kNames[27] = {
        "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
        "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
        "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
    for (int i = 0; i < 27; ++i) transfer.Transfer(value.sh[i], kNames[i]);
  }
};
static_assert(sizeof(StoredProbeCoefficients) == sizeof(SphericalHarmonicsL2));

// The weights of p for the corners a, b and c of a triangle it lies in the plane of, computed in the two
// axes the triangle's normal leaves largest (ties drop x, then y). Collinear corners give the corner
// nearest to p the weight 1.
void TriangleWeights(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p, float out[3]);

class LightProbes : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDLightProbes;

  LightProbes(MemLabel label, CreationMode mode);
  ~LightProbes() override;

  int GetClassID() const override { return kStaticClassID; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  uint32_t GetProbeCount() const { return static_cast<uint32_t>(m_Data.m_Positions.size()); }
  size_t GetTetrahedronCount() const { return m_Data.m_Tetrahedralization.m_Tetrahedra.size(); }

  // Clears result, finds the cell around position starting at hint (updated to the cell whose weights
  // are returned, -1 without cells or probes) and blends its probes.
  void GetInterpolatedLightProbe(const Vector3f& position, int32_t& hint, float weights[4], float& t,
                                 SphericalHarmonicsL2& result, float realtimeWeight) const;
  // The baked coefficients of probe k (zero past them) plus the realtime ones times realtimeWeight.
  bool GetProbeCoefficients(uint32_t k, SphericalHarmonicsL2& result, float realtimeWeight) const;
  void FindTetrahedron(const Vector3f& position, int32_t& hint, float weights[4], float& t, int& steps) const;
  void InterpolateTetrahedron(int32_t cell, const float weights[4], SphericalHarmonicsL2& result,
                              float realtimeWeight) const;
  // The sweep parameter t and the weights of position in an outer cell: (0, 0, 0, -1) on the inner
  // side of its hull triangle.
  void CalculateOuterCellWeights(const Tetrahedron& cell, const Vector3f& position, float weights[4], float& t) const;

  void RebuildProbeSetMap();
  int32_t FindProbeSetOffset(const Hash128& hash) const;
  // Attaches an array of GetProbeCount() coefficient sets (owned by the caller), or detaches with null;
  // an array of another size changes nothing.
  void SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients);

  // Every cell's probe indices (and an outer cell's hull rays), its neighbours (or -1, none) and the
  // probe sets stay inside their arrays; a walk over anything else would read past them.
  bool IsConsistent() const;

  LightProbeData m_Data;
  dynamic_array<StoredProbeCoefficients> m_BakedCoefficients;

 private:
  // Empties everything after a read that fails IsConsistent: the asset then lights nothing.
  void RejectInconsistentData();

  dynamic_array<std::pair<Hash128, ProbeSetIndex>> m_ProbeSetMap;
  const dynamic_array<SphericalHarmonicsL2>* m_RealtimeCoefficients = nullptr;
};

template <class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_Data, "m_Data");
  transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
  if constexpr (TransferFunction::IsReading())
    if (!IsConsistent()) RejectInconsistentData();
}

// The active scene's probes: its lightmap settings' reference resolved; null without either.
LightProbes* GetLightProbes();
