// The layout run of a behaviour's pass over 200 entries in nested groups (a column of 20 rows of 10
// entries with margins, the rows sharing stretch), through the managed layout utility with its virtual
// dispatch, style reads and rounding, against a plain C++ pass doing the same arithmetic on plain
// records, in the same run (aim: at most 4x). Both start each run from fresh group sizes, as a new tree
// of the layout event does, and must give the same rectangles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BridgeBenchSupport.h"
#include "BridgeEngine.h"
#include "BuildPaths.h"
#include "OrvexEngine.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Settings/ScreenManager.h"
#include "TravikApi.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "mscorlib.h"

namespace {

// Both trees, the item counts and the row-major index in SameRectangles are built from these
// numbers, so a change here reaches both sides together.
constexpr int kRows = 20;
constexpr int kColumns = 10;
constexpr int kMargin = 4;
constexpr float kScreenWidth = 800, kScreenHeight = 600;

// Whole numbers from 20 to 36: row 0, column 1 gives 20 + 3 % 17 = 23. Row sums therefore differ,
// and the narrower rows have slack to share when the column takes the widest row's width.
float EntryWidth(int row, int column) { return 20.0f + static_cast<float>((row * 7 + column * 3) % 17); }
// Ten columns run through all five remainders twice, so every row holds heights from 16 to 20 and
// its tallest entry is 20.
float EntryHeight(int row, int column) { return 16.0f + static_cast<float>((row + column) % 5); }
// Columns 0, 3, 6 and 9, so four entries of a row divide its slack.
bool EntryStretches(int column) { return column % 3 == 0; }

// Reports the same size that PlainLayout caps its root with, so a change to the constants reaches
// both passes.
class BenchScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return static_cast<int32_t>(kScreenWidth); }
  int32_t GetHeight() const override { return static_cast<int32_t>(kScreenHeight); }
};

// --- The plain pass: the same rules on plain records, for this tree's shape ---

struct PlainEntry {
  float minWidth, maxWidth, minHeight, maxHeight;
  int stretchWidth, stretchHeight;
  float x, y, width, height;
};

// The child values are sums or maxima over the entries and self is the row as its parent sees it.
// Placing needs both: the child totals tell how much slack the entries share.
struct PlainRow {
  std::vector<PlainEntry> entries;
  PlainEntry self;
  float childMinWidth, childMaxWidth, childMinHeight, childMaxHeight;
  int stretchX, stretchY;
  int marginLeft, marginRight, marginTop, marginBottom;
};

struct PlainTree {
  std::vector<PlainRow> rows;
  PlainEntry root;
  float childMinWidth, childMaxWidth, childMinHeight, childMaxHeight;
  int stretchX, stretchY;
};

// With the default rounding mode halves go to the even neighbour, 26.5 to 26 and 27.5 to 28. The
// comparison with the managed rectangles is exact, so another rule for halves would show up as a
// mismatch.
float RoundEven(float v) { return static_cast<float>(std::nearbyint(static_cast<double>(v))); }
float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Needed before every run, because PlainLayout takes maxima with the old sizes and adds to the old
// stretch. Without the reset the stretch counts would grow from run to run. Position and size are
// left alone, since placing overwrites them.
void FreshGroup(PlainEntry& e) {
  e.minWidth = e.maxWidth = e.minHeight = e.maxHeight = 0;
  e.stretchWidth = 1;
  e.stretchHeight = 0;
}

// Works in four steps: widths gathered upwards, x placed downwards, heights gathered upwards, y
// placed downwards. It writes into the tree in place but only reads the entries' minimum, maximum
// and stretch, so repeated runs give the same result. The steps rely on exactly two levels of
// groups and one margin for all entries.
void PlainLayout(PlainTree& tree) {
  FreshGroup(tree.root);
  // Widths: each row stacks its entries, collapsing margins; its outer margins become its own.
  tree.childMinWidth = tree.childMaxWidth = 0;
  tree.stretchX = 0;
  int left = 0, right = 0;
  for (size_t r = 0; r < tree.rows.size(); ++r) {
    PlainRow& row = tree.rows[r];
    FreshGroup(row.self);
    row.childMinWidth = row.childMaxWidth = 0;
    row.stretchX = 0;
    int last = 0;
    for (size_t i = 0; i < row.entries.size(); ++i) {
      const PlainEntry& e = row.entries[i];
      // Neighbouring margins collapse to the larger one instead of adding up, and the first entry
      // gets no gap because its left margin becomes the row's. Row 0 has entry widths of 267 and
      // nine gaps of 4, so 303.
      const int gap = i == 0 ? 0 : std::max(last, kMargin);
      row.childMinWidth += static_cast<float>(gap) + e.minWidth;
      row.childMaxWidth += static_cast<float>(gap) + e.maxWidth;
      last = kMargin;
      row.stretchX += e.stretchWidth;
    }
    row.marginLeft = kMargin;
    row.marginRight = last;
    row.self.minWidth = std::max(row.self.minWidth, row.childMinWidth);
    // The fresh value 1, four stretching entries and the added 1 make 6 for each row here.
    row.self.stretchWidth += row.stretchX + 1;
    row.self.maxWidth = std::max(row.childMaxWidth, row.self.minWidth);
    if (r == 0) {
      left = row.marginLeft;
      right = row.marginRight;
    } else {
      // The column keeps the smallest margin found on each side; the first row sets the starting
      // value, since a start of 0 would always win.
      left = std::min(row.marginLeft, left);
      right = std::min(row.marginRight, right);
    }
    // Rows are compared with their margins included, and the column's own margins come off after
    // the loop. The widest is row 13: 329 + 8 = 337, then 337 - 8 = 329.
    tree.childMinWidth = std::max(row.self.minWidth + static_cast<float>(row.marginLeft + row.marginRight), tree.childMinWidth);
    tree.childMaxWidth = std::max(row.self.maxWidth + static_cast<float>(row.marginLeft + row.marginRight), tree.childMaxWidth);
    tree.stretchX += row.self.stretchWidth;
  }
  tree.childMinWidth -= static_cast<float>(left + right);
  tree.childMaxWidth -= static_cast<float>(left + right);
  tree.root.minWidth = std::max(tree.root.minWidth, tree.childMinWidth);
  tree.root.stretchWidth += tree.stretchX + 1;
  tree.root.maxWidth = std::max(tree.childMaxWidth, tree.root.minWidth);
  const int rootLeft = left, rootRight = right;
  // Placing across the column, then along each row.
  const float width = std::min(kScreenWidth, tree.root.maxWidth);
  tree.root.x = 0;
  tree.root.width = width;
  for (PlainRow& row : tree.rows) {
    // Steps out by the column's margin and back in by the row's. With 4 on both sides the row
    // starts at 0 and takes the full width.
    const float cx = 0 - static_cast<float>(rootLeft) + static_cast<float>(row.marginLeft);
    const float cw = width + static_cast<float>(rootLeft + rootRight) - static_cast<float>(row.marginLeft + row.marginRight);
    row.self.x = cx;
    row.self.width = cw;
    // The share of the way from minimum to maximum size. Equal totals would divide by zero, so
    // they give 0; that is the case for every row here, as each entry has equal minimum and
    // maximum.
    const float t = row.childMinWidth == row.childMaxWidth ? 0 : Clamp01((cw - row.childMinWidth) / (row.childMaxWidth - row.childMinWidth));
    // Only width beyond the row's maximum is shared out, and only if something stretches, which
    // also avoids a division by zero. Row 0 in a column of 329 gets (329 - 303) / 4 = 6.5 for each
    // stretching entry.
    const float extra = cw > row.childMaxWidth && row.stretchX > 0 ? (cw - row.childMaxWidth) / static_cast<float>(row.stretchX) : 0;
    float x = cx;
    int last = 0;
    for (size_t i = 0; i < row.entries.size(); ++i) {
      PlainEntry& e = row.entries[i];
      const float w = Lerp(e.minWidth, e.maxWidth, t) + extra * static_cast<float>(e.stretchWidth);
      x += static_cast<float>(std::max(last, i == 0 ? 0 : kMargin));
      last = kMargin;
      // Only the stored values are rounded; x runs on unrounded so that errors don't add up along
      // the row. In row 0 the first entry is 26.5 wide and stored as 26, and the next starts at
      // 26.5 + 4 = 30.5, stored as 30.
      e.x = RoundEven(x);
      e.width = RoundEven(w);
      x += w;
    }
  }
  // Heights: rows take their tallest entry; the column stacks the rows.
  tree.childMinHeight = tree.childMaxHeight = 0;
  tree.stretchY = 0;
  int lastBottom = 0;
  for (size_t r = 0; r < tree.rows.size(); ++r) {
    PlainRow& row = tree.rows[r];
    row.childMinHeight = row.childMaxHeight = 0;
    row.stretchY = 0;
    for (const PlainEntry& e : row.entries) {
      row.childMinHeight = std::max(e.minHeight, row.childMinHeight);
      row.childMaxHeight = std::max(e.maxHeight, row.childMaxHeight);
      row.stretchY += e.stretchHeight;
    }
    row.marginTop = row.marginBottom = kMargin;
    row.self.minHeight = std::max(row.self.minHeight, row.childMinHeight);
    row.self.stretchHeight += row.stretchY;
    row.self.maxHeight = std::max(row.childMaxHeight, row.self.minHeight);
    const int gap = r == 0 ? 0 : std::max(lastBottom, row.marginTop);
    // Twenty rows of 20 with nineteen gaps of 4 make 476, which is under the screen's 600, so the
    // column keeps its natural height.
    tree.childMinHeight += static_cast<float>(gap) + row.self.minHeight;
    tree.childMaxHeight += static_cast<float>(gap) + row.self.maxHeight;
    lastBottom = row.marginBottom;
    tree.stretchY += row.self.stretchHeight;
  }
  tree.root.minHeight = std::max(tree.root.minHeight, tree.childMinHeight);
  tree.root.stretchHeight += tree.stretchY;
  tree.root.maxHeight = std::max(tree.childMaxHeight, tree.root.minHeight);
  const float height = std::min(kScreenHeight, tree.root.maxHeight);
  tree.root.y = 0;
  tree.root.height = height;
  // Minimum and maximum are both 476 here, so this takes the guarded 0, and no extra height is
  // shared out below either.
  const float t = tree.childMinHeight == tree.childMaxHeight
                      ? 0
                      : Clamp01((height - tree.childMinHeight) / (tree.childMaxHeight - tree.childMinHeight));
  const float extra =
      height > tree.childMaxHeight && tree.stretchY > 0 ? (height - tree.childMaxHeight) / static_cast<float>(tree.stretchY) : 0;
  float y = 0;
  int last = 0;
  for (size_t r = 0; r < tree.rows.size(); ++r) {
    PlainRow& row = tree.rows[r];
    const float h = Lerp(row.self.minHeight, row.self.maxHeight, t) + extra * static_cast<float>(row.self.stretchHeight);
    y += static_cast<float>(std::max(last, r == 0 ? 0 : row.marginTop));
    last = row.marginBottom;
    row.self.y = RoundEven(y);
    row.self.height = RoundEven(h);
    // Taken from the rounded row, so the entries line up with the stored row rectangle. The row's
    // margins go on here and the entry's come off below: row 1 at 24 gives 20, then 24 again.
    const float ry = row.self.y - static_cast<float>(row.marginTop);
    const float rh = row.self.height + static_cast<float>(row.marginTop + row.marginBottom);
    for (PlainEntry& e : row.entries) {
      e.y = ry + static_cast<float>(kMargin);
      const float ch = rh - static_cast<float>(2 * kMargin);
      // An entry without vertical stretch keeps within its own limits: one 16 tall stays 16 in a
      // row of 20, at the row's top.
      e.height = e.stretchHeight != 0 ? ch : Clamp(ch, e.minHeight, e.maxHeight);
    }
    y += h;
  }
}

PlainTree MakePlainTree() {
  PlainTree tree{};
  tree.rows.resize(kRows);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      // Value-initialised, so stretchHeight stays 0 and the entries take the clamped height in
      // PlainLayout.
      PlainEntry e{};
      e.minWidth = e.maxWidth = EntryWidth(r, c);
      e.minHeight = e.maxHeight = EntryHeight(r, c);
      e.stretchWidth = EntryStretches(c) ? 1 : 0;
      tree.rows[r].entries.push_back(e);
    }
  return tree;
}

// --- The managed tree ---

struct ManagedTree {
  OrvexEngine_GUILayoutGroup_o* root;
  std::vector<OrvexEngine_GUILayoutGroup_o*> rows;
  std::vector<OrvexEngine_GUILayoutEntry_o*> entries;
  std::vector<uint32_t> handles;
};

// Looks the class up by name on every call, so it belongs in building the tree, not in a timed
// loop.
TravikClass* EngineClass(const char* name) {
  const TravikAssemblyDefinition* engine = travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine");
  return reinterpret_cast<TravikClass*>(ScriptingClassFromName(travik_assembly_get_image(engine), "OrvexEngine", name));
}

OrvexEngine_GUILayoutGroup_o* NewManagedGroup(ManagedTree& tree, bool vertical) {
  auto* group = reinterpret_cast<OrvexEngine_GUILayoutGroup_o*>(travik_object_new(EngineClass("GUILayoutGroup")));
  OrvexEngine_GUILayoutGroup_ctor(group, nullptr);
  group->isVertical = vertical;
  tree.handles.push_back(travik_gchandle_new(reinterpret_cast<TravikObject*>(group), 1));
  return group;
}

ManagedTree MakeManagedTree() {
  ManagedTree tree;
  // One style serves all 200 entries, so setting its margin once gives each the kMargin that the
  // plain pass uses as a constant.
  auto* style = reinterpret_cast<OrvexEngine_GUIStyle_o*>(travik_object_new(EngineClass("GUIStyle")));
  OrvexEngine_GUIStyle_ctor(style, nullptr);
  tree.handles.push_back(travik_gchandle_new(reinterpret_cast<TravikObject*>(style), 1));
  OrvexEngine_RectOffset_o* margin = OrvexEngine_GUIStyle_get_margin(style, nullptr);
  OrvexEngine_RectOffset_set_left(margin, kMargin, nullptr);
  OrvexEngine_RectOffset_set_right(margin, kMargin, nullptr);
  OrvexEngine_RectOffset_set_top(margin, kMargin, nullptr);
  OrvexEngine_RectOffset_set_bottom(margin, kMargin, nullptr);
  tree.root = NewManagedGroup(tree, true);
  for (int r = 0; r < kRows; ++r) {
    OrvexEngine_GUILayoutGroup_o* row = NewManagedGroup(tree, false);
    OrvexEngine_GUILayoutGroup_Add(tree.root, row, nullptr);
    tree.rows.push_back(row);
    for (int c = 0; c < kColumns; ++c) {
      auto* entry = reinterpret_cast<OrvexEngine_GUILayoutEntry_o*>(travik_object_new(EngineClass("GUILayoutEntry")));
      OrvexEngine_GUILayoutEntry_ctor(entry, EntryWidth(r, c), EntryWidth(r, c), EntryHeight(r, c), EntryHeight(r, c), style, nullptr);
      entry->stretchWidth = EntryStretches(c) ? 1 : 0;
      OrvexEngine_GUILayoutGroup_Add(row, entry, nullptr);
      // Row-major order, which SameRectangles counts on when it finds an entry by r * kColumns +
      // c.
      tree.entries.push_back(entry);
    }
  }
  // Selecting a behaviour's cache runs the utility's class initialiser; its tree is then replaced.
  OrvexEngine_GUILayoutUtility_SelectIDList(nullptr, 1, false, nullptr);
  auto* statics = static_cast<OrvexEngine_GUILayoutUtility_StaticFields*>(EngineClass("GUILayoutUtility")->staticFields);
  statics->current->topLevel = tree.root;
  // An empty group of its own, so that the run has just the benchmark's tree to lay out.
  statics->current->windows = NewManagedGroup(tree, true);
  return tree;
}

// Must set the same values as FreshGroup, or the two passes would start from different sizes and
// stretch counts.
void Fresh(OrvexEngine_GUILayoutGroup_o* g) {
  g->minWidth = g->maxWidth = g->minHeight = g->maxHeight = 0;
  g->stretchWidth = 1;
  g->stretchHeight = 0;
}

// Points at a local of main, which outlives the benchmark runs.
ManagedTree* gManaged;
PlainTree gPlain;

// The reset is part of the timed work, as it is inside PlainLayout, so both sides pay for it.
void ManagedLayout(ManagedTree& tree) {
  Fresh(tree.root);
  for (auto* row : tree.rows) Fresh(row);
  OrvexEngine_GUILayoutUtility_Layout(nullptr, nullptr);
}

void LayoutManaged(benchmark::State& state) {
  for (auto _ : state) {
    ManagedLayout(*gManaged);
    benchmark::DoNotOptimize(gManaged->root->rect);
  }
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

void LayoutPlain(benchmark::State& state) {
  for (auto _ : state) {
    PlainLayout(gPlain);
    benchmark::DoNotOptimize(gPlain.root);
  }
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

// Compares exactly, without a tolerance, and stops at the first entry that differs. Group
// rectangles are not compared. It also runs each pass once before timing starts.
bool SameRectangles() {
  ManagedLayout(*gManaged);
  PlainLayout(gPlain);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const OrvexEngine_Rect_t& m = gManaged->entries[static_cast<size_t>(r * kColumns + c)]->rect;
      const PlainEntry& p = gPlain.rows[static_cast<size_t>(r)].entries[static_cast<size_t>(c)];
      if (m.m_XMin != p.x || m.m_YMin != p.y || m.m_Width != p.width || m.m_Height != p.height) {
        std::fprintf(stderr, "gui_layout_bench: entry %d,%d at %g %g %g %g against %g %g %g %g\n", r, c, m.m_XMin,
                     m.m_YMin, m.m_Width, m.m_Height, p.x, p.y, p.width, p.height);
        return false;
      }
    }
  return true;
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  // The last two names must match those registered in main, since the results are picked by name.
  PrintRatioSpreadLine(reporter, "GUI layout run of 200 entries vs a plain C++ pass (aim <= 4)", "GUILayoutManaged",
                       "GUILayoutPlain");
  RecordAim(reporter, "GUI layout run of 200 entries in nested groups", "<= 4", "GUILayoutManaged", "GUILayoutPlain",
            "plain C++ pass of the same arithmetic");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  static const char* const args[] = {"gui_layout_bench"};
  MonoManager* manager = StartBridgeScripting(build_paths::kBridgeTestDataDir, args);
  InitializeIMGUIModule(nullptr);
  SetScreenManager(new BenchScreen());
  ManagedTree tree = MakeManagedTree();
  gManaged = &tree;
  gPlain = MakePlainTree();
  // No timing is done if the passes disagree, as a ratio between different results would mean
  // nothing.
  if (!SameRectangles()) return 1;
  // Five repetitions unless the command line asks for its own count.
  const bool repetitionsGiven = BenchRepetitionsGiven(argc, argv);
  for (auto* b : {benchmark::RegisterBenchmark("GUILayoutManaged", LayoutManaged),
                  benchmark::RegisterBenchmark("GUILayoutPlain", LayoutPlain)})
    if (!repetitionsGiven) b->Repetitions(5);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  // The handles go while the scripting runtime is still up; the manager is destroyed last.
  for (uint32_t handle : tree.handles) travik_gchandle_free(handle);
  SetScreenManager(nullptr);
  CleanupIMGUIModule(nullptr);
  DestroySingleObject(manager);
  return result;
}
