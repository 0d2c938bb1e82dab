// Writes the GI kit's data files of a scene from a text description (see GIDataWriter.h).
//
//   orvex-gi-databuilder <description> <scene GI folder>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Tools/databuilder/GIDataWriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orvex-gi-databuilder <description> <scene GI folder>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "%s: error: cannot read the description\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  if (!WriteGIDataFiles(text.str(), argv[2], error)) {
    std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
    return 1;
  }
  return 0;
}
