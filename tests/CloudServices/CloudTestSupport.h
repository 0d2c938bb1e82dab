#pragma once
// A handler over a fresh persistent data folder, pumped like the frame pumps it, and the tests' service.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Runtime/CloudServices/CloudServiceHandler.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Web/WebServer.h"

namespace cloud_test {

using namespace OrvexEngine::CloudWebService;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Lines the service has logged so far (each post one line, written whole).
inline size_t CountPosts(const std::string& log) {
  const std::string text = ReadFile(log);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// Pumps until the condition holds or a generous limit passes; the limit only stops a hung test.
inline bool PumpUntil(CloudServiceHandler& handler, const std::function<bool()>& done, double seconds = 60.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    handler.Update();
    std::this_thread::yield();
  }
  return true;
}

// The standard output of a Python snippet run with one argument.
inline std::string RunPython(const std::string& code, const std::string& argument) {
  const std::string command = std::string(build_paths::kPython) + " -B -c \"" + code + "\" '" + argument + "' 2>&1";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
    pclose(pipe);
  }
  return output;
}

inline std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class CloudHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Folder.IsValid());
    SetDocumentsPath(m_Folder.Path().c_str());
  }
  void TearDown() override {
    for (CloudServiceHandler* handler : m_Handlers) handler->Release();
    m_Server.reset();
    SetDocumentsPath("");
  }
  CloudServiceHandler& NewHandler(const char* project = "proj") {
    CloudServiceHandler* handler = CloudServiceHandler::Create();
    handler->SetServiceType(kCloudAnalytics);
    EXPECT_TRUE(handler->Initialize(project));
    m_Handlers.push_back(handler);
    return *handler;
  }
  void StartServer(const std::string& codes = "") {
    m_Log = m_Folder / "posts.log";
    std::vector<std::string> args = {"--log", m_Log};
    if (!codes.empty()) args.insert(args.end(), {"--codes", codes});
    m_Server = std::make_unique<web_test::WebServer>(args);
    ASSERT_GT(m_Server->Port(), 0);
  }
  // The model's verdict over the logged posts.
  std::string Check(const std::string& scenario) {
    const std::string path = m_Folder / "scenario.json";
    std::ofstream(path) << scenario;
    const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kCloudModel + " check '" +
                                m_Log + "' '" + path + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      while (fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
      pclose(pipe);
    }
    return output;
  }

  TemporaryFolder m_Folder{"orvex_cloud_"};
  std::unique_ptr<web_test::WebServer> m_Server;
  std::string m_Log;
  std::vector<CloudServiceHandler*> m_Handlers;
};

}  // namespace cloud_test
