#pragma once
// Triangle strips of 16-bit indices turned into plain triangle lists, for code that cannot take strips
// (collision meshes, particle meshes). Count first to size the output: three indices per triangle.
#include <cstdint>

// Windows of the strip whose three indices are pairwise different; degenerate windows (joins and
// restarts) yield nothing. Fewer than three indices yield nothing.
int CountStripTriangles(const uint16_t* indices, int count);

// Writes each non-degenerate window as a triangle with the strip's winding. out must hold
// 3 * CountStripTriangles(indices, count) entries.
void ConvertStripToTriangles(const uint16_t* indices, int count, uint16_t* out);
