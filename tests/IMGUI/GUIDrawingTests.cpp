// The vertices of the GUI's textured quads: edges snapped to whole pixels (halves up, towards minus
// infinity below zero), texture coordinates that show the image upright in GUI space, and the 3 x 3
// grid that keeps bordered cells at the texture's pixel size.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/IMGUI/GUIDrawing.h"

namespace {

using gui_drawing::BuildGUITextureMesh;
using gui_drawing::GUIVertex;

TEST(GUIDrawing, EdgesSnapToWholePixelsAndTheImageStandsUpright) {
  struct Case {
    Rectf screen;
    float left, right, top, bottom;
  };
  const Case cases[] = {
      {{8.3f, 10.2f, 30, 20}, 8, 38, 10, 30},
      {{0.5f, 0.5f, 1, 1}, 1, 2, 1, 2},      // halves round up
      {{-0.5f, -0.5f, 1, 1}, 0, 1, 0, 1},    // also below zero
      {{-0.7f, -1.6f, 1, 2}, -1, 0, -2, 0},  // towards minus infinity
  };
  const ColorRGBA32 colour(1, 2, 3, 4);
  for (const Case& c : cases) {
    GUIVertex v[16];
    uint16_t indices[54];
    int indexCount = 0;
    ASSERT_EQ(BuildGUITextureMesh(c.screen, Rectf(0.25f, 0.5f, 0.5f, 0.25f), 0, 0, 0, 0, 8, 8, colour, v, indices,
                                  &indexCount),
              4);
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + indexCount), (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    // The bottom edge (the larger GUI y) takes the source rectangle's lower v.
    const float expected[4][4] = {{c.left, c.bottom, 0.25f, 0.5f},
                                  {c.right, c.bottom, 0.75f, 0.5f},
                                  {c.left, c.top, 0.25f, 0.75f},
                                  {c.right, c.top, 0.75f, 0.75f}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(v[i].x, expected[i][0]) << c.screen.x << " vertex " << i;
      EXPECT_EQ(v[i].y, expected[i][1]) << c.screen.y << " vertex " << i;
      EXPECT_EQ(v[i].u, expected[i][2]);
      EXPECT_EQ(v[i].v, expected[i][3]);
      EXPECT_EQ(v[i].z, 0.0f);
      EXPECT_EQ(v[i].color, colour);
    }
  }
}

TEST(GUIDrawing, AnyBorderMakesANineCellGridWithBordersInTexturePixels) {
  GUIVertex v[16];
  uint16_t indices[54];
  int indexCount = 0;
  // Only a top border: still the full grid. A 16 x 8 texture, left 4, right 2, top 1, bottom 3.
  ASSERT_EQ(BuildGUITextureMesh(Rectf(0, 0, 10, 10), Rectf(0, 0, 1, 1), 0, 0, 1, 0, 16, 8, ColorRGBA32(0, 0, 0, 0), v,
                                indices, &indexCount),
            16);
  ASSERT_EQ(BuildGUITextureMesh(Rectf(10, 20, 40, 30), Rectf(0, 0, 1, 1), 4, 2, 1, 3, 16, 8, ColorRGBA32(9, 9, 9, 9), v,
                                indices, &indexCount),
            16);
  ASSERT_EQ(indexCount, 54);
  const float xs[4] = {10, 14, 48, 50}, us[4] = {0, 4.0f / 16, 1 - 2.0f / 16, 1};
  const float ys[4] = {50, 47, 21, 20}, vs[4] = {0, 3.0f / 8, 1 - 1.0f / 8, 1};  // rows from the bottom up
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      const GUIVertex& vertex = v[row * 4 + column];
      EXPECT_EQ(vertex.x, xs[column]) << row << "," << column;
      EXPECT_EQ(vertex.y, ys[row]) << row << "," << column;
      EXPECT_FLOAT_EQ(vertex.u, us[column]);
      EXPECT_FLOAT_EQ(vertex.v, vs[row]);
    }
  // Cells row by row, each (i, i + 4, i + 1) and (i + 1, i + 4, i + 5).
  EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 4, 1, 1, 4, 5}));
  EXPECT_EQ(std::vector<uint16_t>(indices + 18, indices + 24), (std::vector<uint16_t>{4, 8, 5, 5, 8, 9}));
  EXPECT_EQ(std::vector<uint16_t>(indices + 48, indices + 54), (std::vector<uint16_t>{10, 14, 11, 11, 14, 15}));
}

}  // namespace
