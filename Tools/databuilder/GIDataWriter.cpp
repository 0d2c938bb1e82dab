/*
 * Turns a line-based text description of systems and probe sets into binary files, stored in a
 * folder under names made from their hashes. WriteGIDataFiles first reads the whole text into
 * lists of System and ProbeSet, so a mistake in the description is reported before any file is
 * written. Detail lines add to the latest entry of their list, which makes their order matter. A
 * second pass then builds each file in memory, partly through Block, and hands it to WriteFile.
 * The first write that fails ends the run, and files written before it stay.
 */
#include "Tools/databuilder/GIDataWriter.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "Platform/GI/EnlightenData.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the bytes of value as they lie in memory, in the byte order of the machine that runs
// this. The deduced type T decides how many bytes go out, so the casts and typed zeros at the
// calls are part of the file layout: uint16_t{0} adds two bytes, a plain 0 would add an int. T
// must be trivially copyable.
template <class T>
void Put(Bytes& out, T value) {
  uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
}

void PutBytes(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Tag, version, the header padded to its size, then the sections (empty ones where none is given).
Bytes Block(uint32_t version, Bytes header, size_t headerSize, std::vector<Bytes> sections, size_t sectionCount) {
  Bytes out;
  Put(out, Enlighten::DataBlockTag);
  Put(out, version);
  // Fills the header with zeros up to its fixed size. The fields passed in must not be longer than
  // headerSize, because resize would cut them off.
  header.resize(headerSize, 0);
  PutBytes(out, header);
  // Sections that were not passed become empty ones, so the number of section entries is fixed for
  // each kind of file.
  sections.resize(sectionCount);
  for (size_t i = 0; i < sections.size(); ++i) {
    // Each section starts with eight bytes: a 16-bit index, a 16-bit zero and a 32-bit size. The
    // size counts the data alone, so an empty section still takes eight bytes, with size 0.
    Put(out, static_cast<uint16_t>(i));
    Put(out, static_cast<uint16_t>(0));
    Put(out, static_cast<uint32_t>(sections[i].size()));
    PutBytes(out, sections[i]);
  }
  return out;
}

// Reads exactly the given number of bytes, two characters each: a 16-byte hash needs 32
// characters, and "a3" becomes 163. Another length is refused at once. On a bad pair, out is left
// partly filled, so callers use it only on true.
bool ParseHex(const std::string& text, size_t bytes, Bytes& out) {
  if (text.size() != bytes * 2) return false;
  out.clear();
  for (size_t i = 0; i < bytes; ++i) {
    const std::string pair = text.substr(i * 2, 2);
    char* end = nullptr;
    const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
    // strtoul stops at the first character it cannot use, so an end short of two characters means
    // the pair is not a number.
    if (end != pair.c_str() + 2) return false;
    out.push_back(static_cast<uint8_t>(value));
  }
  return true;
}

// Collects one system while its lines are read. The byte vectors already hold the data in file
// form, so the writing pass only wraps them in headers.
struct System {
  Bytes radiosity, guid;
  uint32_t width = 0, height = 0;
  bool directional = false;
  Bytes points, visibility, keys, pointMaterials, rgb, charts;
  // Counts the entries in keys, which holds 32 bytes for each; both must grow together, as the
  // count goes into the header of the caw file.
  uint32_t materialCount = 0;
};

struct ProbeSet {
  Bytes hash, guid;
  // Four floats for each probe, x y z and 1, so the number of probes is the size divided by 4.
  std::vector<float> positions;
};

// The first two hex digits also name a subfolder: a hash starting a3 ff with extension "vis" gives
// "a3/a3ff....vis". The hash must not be empty, though the parser only lets 16-byte ones through.
std::string FileName(const Bytes& hash, const std::string& extension) {
  static const char* kDigits = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : hash) hex += kDigits[b >> 4], hex += kDigits[b & 15];
  return hex.substr(0, 2) + "/" + hex + "." + extension;
}

bool WriteFile(const std::string& folder, const Bytes& hash, const std::string& extension, const Bytes& data,
               std::string& error) {
  const std::filesystem::path path = std::filesystem::path(folder) / FileName(hash, extension);
  std::error_code ignored;
  // The error code is not examined, because a folder that could not be made shows up as a stream
  // that fails to open, and the test after the write reports that. Using this overload also keeps
  // the call from throwing on a file system error.
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace

bool WriteGIDataFiles(const std::string& description, const std::string& folder, std::string& error) {
  std::vector<System> systems;
  std::vector<ProbeSet> probeSets;
  std::istringstream lines(description);
  std::string line;
  int number = 0;
  // Captures number by reference, so the message starts with the line being read at the time. It
  // returns false so that callers can write return fail(...).
  const auto fail = [&](const std::string& reason) {
    error = std::to_string(number) + ": " + reason;
    return false;
  };
  while (std::getline(lines, line)) {
    // Counted before blank lines and comments are skipped, so the numbers match the description as
    // an editor shows it.
    ++number;
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword) || keyword[0] == '#') continue;
    if (keyword == "system") {
      System s;
      std::string radiosity, guid;
      int directional = 0;
      if (!(words >> radiosity >> guid >> s.width >> s.height >> directional) || !ParseHex(radiosity, 16, s.radiosity) ||
          !ParseHex(guid, 16, s.guid) || s.width == 0 || s.height == 0 || s.width > 8192 || s.height > 8192)
        return fail("system <radiosity hash> <GUID> <width> <height> <directional>");
      s.directional = directional != 0;
      systems.push_back(std::move(s));
      continue;
    }
    if (keyword == "probeset") {
      ProbeSet p;
      std::string hash, guid;
      if (!(words >> hash >> guid) || !ParseHex(hash, 16, p.hash) || !ParseHex(guid, 16, p.guid))
        return fail("probeset <hash> <GUID>");
      probeSets.push_back(std::move(p));
      continue;
    }
    if (keyword == "probe") {
      float q[3];
      if (probeSets.empty() || !(words >> q[0] >> q[1] >> q[2])) return fail("probe x y z, inside a probeset");
      // The fourth float is a constant 1 that keeps four floats to a probe; the counts below
      // divide by 4 and rely on it.
      probeSets.back().positions.insert(probeSets.back().positions.end(), {q[0], q[1], q[2], 1.0f});
      continue;
    }
    // From here on the keywords belong to the latest system. A probeset in between does not end
    // that system, as the two lists are separate.
    if (systems.empty()) return fail("'" + keyword + "' outside a system");
    System& s = systems.back();
    if (keyword == "point") {
      float v[6];
      uint32_t x = 0, y = 0;
      for (float& f : v)
        if (!(words >> f)) return fail("point px py pz nx ny nz x y");
      // Texel coordinates start at 0, so with a width of 64 the largest x is 63. As width and
      // height are at most 8192, both also fit the 16-bit fields below.
      if (!(words >> x >> y) || x >= s.width || y >= s.height) return fail("point texel outside the output");
      for (float f : v) Put(s.points, f);
      Put(s.points, static_cast<uint16_t>(x));
      Put(s.points, static_cast<uint16_t>(y));
      // Completes a record of 32 bytes: six floats (24), two 16-bit coordinates (4) and this
      // 32-bit zero (4).
      Put(s.points, uint32_t{0});
    } else if (keyword == "visibility") {
      unsigned v;
      // Reads until the line runs out of numbers, and several visibility lines add up to one list.
      while (words >> v) {
        if (v > 255) return fail("visibility values are bytes");
        s.visibility.push_back(static_cast<uint8_t>(v));
      }
    } else if (keyword == "material") {
      std::string key;
      Bytes bytes;
      if (!(words >> key) || !ParseHex(key, 32, bytes)) return fail("material <64 hex digits>");
      PutBytes(s.keys, bytes);
      ++s.materialCount;
    } else if (keyword == "pointmaterials") {
      uint32_t m;
      while (words >> m) Put(s.pointMaterials, m);
    } else if (keyword == "rgb" || keyword == "charts") {
      uint32_t w = 0, h = 0;
      if (!(words >> w >> h) || w > 8192 || h > 8192) return fail(keyword + " <width> <height> values...");
      Bytes& out = keyword == "rgb" ? s.rgb : s.charts;
      // A later rgb or charts line replaces the earlier one, unlike the point and material lines,
      // which accumulate.
      out.clear();
      Put(out, w);
      Put(out, h);
      // rgb has four values to a texel, stored as single bytes; charts has one, stored as 32 bits.
      // For 2 by 1 texels that is 8 values or 2, and either way 16 bytes with the two sizes in
      // front.
      const size_t values = static_cast<size_t>(w) * h * (keyword == "rgb" ? 4 : 1);
      for (size_t i = 0; i < values; ++i) {
        long v;
        if (!(words >> v)) return fail(keyword + ": fewer values than its size");
        if (keyword == "rgb")
          out.push_back(static_cast<uint8_t>(v));
        else
          Put(out, static_cast<int32_t>(v));
      }
    } else {
      return fail("unknown keyword '" + keyword + "'");
    }
  }
  for (const System& s : systems) {
    Bytes iwsHeader;
    Put(iwsHeader, uint32_t{0});
    Put(iwsHeader, uint16_t{0});
    // The fields come to 28 bytes: the 16-byte GUID, two 32-bit sizes and two 16-bit values. Block
    // pads them to the 48 asked for below.
    Bytes rscHeader = s.guid;
    Put(rscHeader, s.width);
    Put(rscHeader, s.height);
    Put(rscHeader, uint16_t{0});
    Put(rscHeader, static_cast<uint16_t>(s.directional ? 1 : 0));
    Bytes cawHeader;
    Put(cawHeader, s.materialCount);
    Bytes vis;
    Put(vis, static_cast<uint32_t>(s.visibility.size()));
    PutBytes(vis, s.visibility);
    Bytes rgb = s.rgb, charts = s.charts;
    // Eight zero bytes are the same as a width and a height of 0, so a system without this data
    // still gets a well-formed file.
    if (rgb.empty()) Put(rgb, uint64_t{0});
    if (charts.empty()) Put(charts, uint64_t{0});
    // Every system gets all six files, even where its description gave no data for some. They
    // share the radiosity hash as name and differ in extension, so two systems with the same hash
    // would write to the same paths.
    const std::pair<const char*, Bytes> files[] = {
        {"iws.neo", Block(Enlighten::kInputWorkspaceVersion, iwsHeader, 16, {s.points}, 5)},
        {"vis", vis},
        {"caw", Block(Enlighten::kClusterAlbedoWorkspaceMaterialDataVersion, cawHeader, 16,
                      {Bytes(), s.keys, s.pointMaterials}, 3)},
        {"rsc.neo", Block(Enlighten::kRadSystemCoreVersion, rscHeader, 48, {}, 4)},
        {"rgb", rgb},
        {"ecm", charts},
    };
    for (const auto& [extension, data] : files)
      if (!WriteFile(folder, s.radiosity, extension, data, error)) return false;
  }
  for (const ProbeSet& p : probeSets) {
    Bytes header = p.guid;
    // The same probe count goes into this header and to the front of the pos file, so the two must
    // be derived alike. Eight floats give 2.
    Put(header, static_cast<uint32_t>(p.positions.size() / 4));
    Put(header, uint16_t{0});
    Bytes pos;
    Put(pos, static_cast<uint32_t>(p.positions.size() / 4));
    for (float f : p.positions) Put(pos, f);
    if (!WriteFile(folder, p.hash, "rpc.neo", Block(Enlighten::kRadProbeSetCoreVersion, header, 128, {}, 6), error) ||
        !WriteFile(folder, p.hash, "pos", pos, error))
      return false;
  }
  return true;
}
