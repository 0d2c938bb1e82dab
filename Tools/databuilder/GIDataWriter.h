#pragma once
// The GI kit's data files from a text description: every system's "iws", "vis", "caw", "rsc", "rgb"
// and "ecm" files and every probe set's "rpc" and "pos" files, named by hash under a scene's GI folder.
//
//   system <radiosity hash> <GUID> <output width> <output height> <directional 0|1>
//     point px py pz nx ny nz x y          one per input sample
//     visibility v0 v1 ...                 one byte per point
//     material <64 hex digits>             one per material, in order
//     pointmaterials m0 m1 ...             one material index per point
//     rgb <width> <height> bytes...        the directionality image (RGBX)
//     charts <width> <height> ids...       the chart map of the double-resolution albedo
//   probeset <hash> <GUID>
//     probe x y z
//
// Hashes and GUIDs are 32 hex digits in byte order; '#' starts a comment line.
#include <string>

// False with a message "<line>: <reason>" when the description is malformed or a file cannot be written.
bool WriteGIDataFiles(const std::string& description, const std::string& folder, std::string& error);
