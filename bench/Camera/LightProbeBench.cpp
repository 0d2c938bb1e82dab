// 100,000 light-probe lookups along a path through a grid of probes (16 x 16 x 16 cubes of six
// tetrahedra each), each walk started at the cell the previous lookup found, against the same walk
// started at cell 0 every time. Both blends must agree before anything is timed. Prints lookups per
// microsecond for each and the ratio; aim 3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "bench/Common/RatioReporter.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

// Builds a cube grid of probes, links its tetrahedra through shared faces and looks up a path of
// points in it, with or without a carried-over starting cell. The grid is built once and shared by
// the check and both timings. One walk routine serves both cases, so they differ in nothing but
// the hint. Its summed result gives main a value to compare before the benchmarks are registered.
constexpr int kCubes = 16;
constexpr size_t kLookups = 100000;

// Numbers the probes with x running fastest and 17 to a side, one more than the cubes. ProbeAt(1,
// 2, 3) is (3 * 17 + 2) * 17 + 1 = 902. The loops that fill the positions must keep this order,
// since cells refer to probes by this number.
int ProbeAt(int x, int y, int z) { return (z * (kCubes + 1) + y) * (kCubes + 1) + x; }

struct Grid {
  LightProbes* probes = nullptr;
  std::vector<Vector3f> path;

  Grid() {
    probes = new LightProbes(kMemDefault, CreationMode::Deferred);
    LightProbeData& data = probes->m_Data;
    for (int z = 0; z <= kCubes; ++z)
      for (int y = 0; y <= kCubes; ++y)
        for (int x = 0; x <= kCubes; ++x) {
          data.m_Positions.push_back(Vector3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
          StoredProbeCoefficients c;
          for (int i = 0; i < 27; ++i) c.value.sh[i] = std::sin(static_cast<float>(x + 2 * y + 3 * z + i));
          probes->m_BakedCoefficients.push_back(c);
        }
    // Each cube splits into the six tetrahedra around its main diagonal, one per ordering of the axes.
    static const int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    // Maps a face, given by its three probe numbers, to the cells that have it. Each owner is
    // stored with the number of the corner opposite the face.
    std::map<std::array<int, 3>, std::vector<std::pair<int, int>>> faces;
    dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    for (int z = 0; z < kCubes; ++z)
      for (int y = 0; y < kCubes; ++y)
        for (int x = 0; x < kCubes; ++x)
          for (const auto& order : kOrders) {
            int corner[3] = {x, y, z};
            int v[4];
            v[0] = ProbeAt(corner[0], corner[1], corner[2]);
            // Walks from the cube's low corner to its high corner, one axis at a time. In the
            // first cube, order {1, 0, 2} visits probes 0, 17, 18 and 307.
            for (int k = 0; k < 3; ++k) {
              ++corner[order[k]];
              v[k + 1] = ProbeAt(corner[0], corner[1], corner[2]);
            }
            Tetrahedron cell;
            for (int i = 0; i < 4; ++i) cell.indices[i] = v[i];
            // Inverse of the columns p_i - p_3, by the adjugate.
            const Vector3f p3 = data.m_Positions[v[3]];
            const Vector3f a = data.m_Positions[v[0]] - p3, b = data.m_Positions[v[1]] - p3,
                           c = data.m_Positions[v[2]] - p3;
            const Vector3f r0 = Cross(b, c), r1 = Cross(c, a), r2 = Cross(a, b);
            // The three edges are independent, so the determinant is never zero; it is 1 or -1
            // depending on the axis order. Dividing by it gives the inverse the right sign in both
            // cases.
            const float det = Dot(a, r0);
            const Vector3f rows[3] = {r0 / det, r1 / det, r2 / det};
            // The matrix is stored column by column, so element (row r, column c) is at c * 3 + r.
            // Multiplied by a point minus p3, it yields the weights of the first three corners;
            // the fourth is one minus their sum.
            for (int r = 0; r < 3; ++r) {
              cell.matrix.m[0 * 3 + r] = rows[r].x;
              cell.matrix.m[1 * 3 + r] = rows[r].y;
              cell.matrix.m[2 * 3 + r] = rows[r].z;
            }
            const int index = static_cast<int>(cells.size());
            for (int i = 0; i < 4; ++i) {
              std::array<int, 3> face;
              for (int j = 0, k = 0; j < 4; ++j)
                if (j != i) face[k++] = v[j];
              // Sorting makes the key independent of corner order, so two cells that list the same
              // face differently still meet in one entry.
              std::sort(face.begin(), face.end());
              faces[face].push_back({index, i});
            }
            cells.push_back(cell);
          }
    // Neighbour slot i is the cell across the face opposite corner i. Adjoining cubes cut their
    // common side along the same diagonal, so inner faces find two owners. A face with one owner
    // lies on the outside of the grid and is left as the cell was constructed.
    for (const auto& [face, owners] : faces)
      if (owners.size() == 2) {
        cells[owners[0].first].neighbors[owners[0].second] = owners[1].first;
        cells[owners[1].first].neighbors[owners[1].second] = owners[0].first;
      }
    // A slow helix through the middle of the grid: consecutive points a few hundredths of a cube apart.
    for (size_t i = 0; i < kLookups; ++i) {
      // The angle runs from 0 to just under 50, about eight turns. x and y stay within 2 to 14 and
      // z within 1 to 15, so the whole path lies inside the 0 to 16 grid.
      const float s = static_cast<float>(i) * 0.0005f;
      path.push_back(Vector3f(8.0f + 6.0f * std::cos(s), 8.0f + 6.0f * std::sin(s), 1.0f + 14.0f * (s / 50.0f)));
    }
  }
};

Grid& TheGrid() {
  static Grid grid;
  return grid;
}

// The lookup takes the hint by name and the same variable is passed again for the next point,
// which is how a found cell carries over. The hinted walk starts with -1, as no cell is known yet.
float Walk(const Grid& grid, bool hinted) {
  int32_t hint = -1;
  float sum = 0.0f, weights[4], t = 0.0f;
  SphericalHarmonicsL2 blend;
  for (const Vector3f& p : grid.path) {
    // Resetting before each lookup throws away the cell found last and forces the search to begin
    // at cell 0.
    if (!hinted) hint = 0;
    grid.probes->GetInterpolatedLightProbe(p, hint, weights, t, blend, 1.0f);
    // Summing one coefficient keeps the lookups' results in use and gives main a single number to
    // compare.
    sum += blend.sh[4];
  }
  return sum;
}

void Hinted(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Walk(TheGrid(), true));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLookups));
}

void FromCellZero(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Walk(TheGrid(), false));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLookups));
}

void PrintRatios(const RatioReporter& r) {
  const double ours = r.NsPerItem("probes/hinted_walk", "", 1);
  const double peer = r.NsPerItem("probes/walk_from_cell_zero", "", 1);
  // Skips the report when either benchmark has no usable time, for instance when it was filtered
  // out on the command line.
  if (ours <= 0 || peer <= 0) return;
  std::printf("\nLight-probe lookups along a path: %.2f lookups/us hinted, %.2f from cell 0; speed-up %.2f; aim 3\n",
              1e3 / ours, 1e3 / peer, peer / ours);
  PrintRatioSpreadLine(r, "hinted walk against the walk from cell 0 (time)", "probes/hinted_walk",
                       "probes/walk_from_cell_zero");
  RecordAim(r, "light-probe lookups, hinted", "3", "probes/hinted_walk", "probes/walk_from_cell_zero",
            "the same walk from cell 0", AimKind::kSpeed);
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  // Builds the grid here, after memory set-up and before timing.
  const Grid& grid = TheGrid();
  const float hinted = Walk(grid, true), fromZero = Walk(grid, false);
  // Allows a relative and an absolute error of 0.001, since the weights may differ by rounding:
  // for a sum of 50 the limit is 0.051. The absolute part keeps the limit above zero when the sum
  // is close to 0.
  if (std::fabs(hinted - fromZero) > 1e-3f * std::fabs(fromZero) + 1e-3f) {
    std::fprintf(stderr, "the hinted walk blends %g, the walk from cell 0 %g\n", hinted, fromZero);
    return 1;
  }
  benchmark::RegisterBenchmark("probes/hinted_walk", Hinted)->UseRealTime();
  benchmark::RegisterBenchmark("probes/walk_from_cell_zero", FromCellZero)->UseRealTime();
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
