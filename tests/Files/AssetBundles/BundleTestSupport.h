/*
 * Builds a small but complete bundle on disk and returns its path, checksum and bytes. Two objects
 * are tied to a file path in the persistent manager, written to an intermediate serialized file,
 * and then destroyed. That file's bytes are read back and packed as the single entry of an LZ4
 * archive. The objects must stay alive until the serialized file is written, and the archive is
 * read only after it is finalized.
 */
#pragma once
// A bundle archive made by the engine's own writers, shared by the tests that load, download and cache
// bundles. Needs a persistent manager.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Files/Archives/ArchiveWriter.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Files/SerializedFiles/SerializedFileWriter.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Settings/PreloadData.h"

namespace bundle_test {

// A file that cannot be opened gives an empty vector rather than an error.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct BuiltBundle {
  std::string path;
  uint32_t crc = 0;
  std::vector<uint8_t> bytes;
};

// A serialized file holding an AssetBundle (local ID 1) that names one PreloadData (local ID 2), written
// by the engine's serialized-file writer and packed by its archive writer under the entry name.
inline BuiltBundle WriteEngineBundle(const std::string& folder, const char* entry, uint32_t compatibility,
                                     uint32_t entryFlags = 4) {
  PersistentManager& manager = GetPersistentManager();
  std::string file = entry;
  // Slashes are replaced only in the file names on disk, so "CAB/x" becomes "CAB_x.serialized"
  // directly in the folder. The archive entry keeps the name as given.
  for (char& c : file)
    if (c == '/') c = '_';
  const std::string serialized = folder + "/" + file + ".serialized";
  auto* bundle = static_cast<AssetBundle*>(ProduceObject(kClassIDAssetBundle, 0, kMemBaseObject, CreationMode::Register));
  auto* asset = static_cast<PreloadData*>(ProduceObject(kClassIDPreloadData, 0, kMemBaseObject, CreationMode::Register));
  asset->SetName("engine-asset");
  // The local IDs 1 and 2 must match those passed to AddObject below.
  manager.MakeObjectPersistent(bundle->GetInstanceID(), serialized.c_str(), 1);
  manager.MakeObjectPersistent(asset->GetInstanceID(), serialized.c_str(), 2);
  bundle->m_PreloadTable.push_back(asset->GetInstanceID());
  AssetInfo info;
  info.preloadIndex = 0;
  info.preloadSize = 1;
  info.asset = PPtr<Object>(asset->GetInstanceID());
  bundle->m_Container.emplace("assets/engine-asset.asset", info);
  bundle->m_MainAsset = info;
  bundle->m_RuntimeCompatibility = compatibility;
  bundle->m_AssetBundleName.assign((std::string("name-") + entry).c_str(), kMemString);
  bundle->m_Dependencies.emplace_back().assign("other", kMemString);
  SerializedFileWriter writer;
  writer.AddObject(*bundle, 1);
  writer.AddObject(*asset, 2);
  // ASSERT macros need a void function, so the checks here are EXPECTs: after a failure the
  // function carries on and may return an incomplete bundle.
  EXPECT_TRUE(manager.WriteFile(serialized.c_str(), writer));
  manager.ForgetInstanceIDsOfFile(serialized.c_str());
  DestroySingleObject(bundle);
  DestroySingleObject(asset);

  BuiltBundle built;
  const std::vector<uint8_t> data = ReadFileBytes(serialized);
  built.path = folder + "/" + file + ".orvex";
  ArchiveStorageWriter archive;
  EXPECT_TRUE(archive.Initialize(built.path.c_str(), false, false));
  EXPECT_TRUE(archive.BeginBlock(false, kCompressionLz4, 1, 4096));
  EXPECT_TRUE(archive.AddData(data.data(), data.size()));
  // The entry spans all the data added, from offset 0 to its full size.
  EXPECT_TRUE(archive.AddNode(entry, entryFlags, 0, data.size()));
  EXPECT_TRUE(archive.Finalize(&built.crc));
  built.bytes = ReadFileBytes(built.path);
  return built;
}

}  // namespace bundle_test
