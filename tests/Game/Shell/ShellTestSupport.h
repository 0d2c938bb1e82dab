#pragma once
// The game's shell on the program's own metadata set: the runtime once per process, a scripting manager
// over the engine's and the game's assemblies, a delayed-call queue the shell's coroutines run on, a
// temporary persistent data folder, the start-up configuration the shell reads, and the Python peers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "Game.h"
#include "OrvexEngine.h"
#include "System.h"
#include "mscorlib.h"

class DelayedCallManager;
class MonoManager;

namespace shell_test {

using Dict = Game_Shell_PlistDictionary_o;

class ShellWorld {
 public:
  ShellWorld();
  ~ShellWorld();

  // The start-up configuration the shell reads (a fresh one per world).
  Game_Shell_AppConfig_o* Config() const { return m_Config; }
  const TemporaryFolder& Folder() const { return m_Folder; }
  // One frame of the player loop's delayed calls.
  void RunFrame();
  // Frames until the condition holds; false after a minute of real time.
  bool RunUntil(const std::function<bool()>& condition);
  // The singleton of the class, found or made as the game's code makes it.
  template <class T>
  T* Instance(const char* className) {
    return reinterpret_cast<T*>(InstanceOf(className));
  }
  TravikObject* InstanceOf(const char* className);
  // Destroys the singleton's object, so that the next access makes a new one.
  void DestroyInstance(const char* className);

 private:
  TemporaryFolder m_Folder{"orvex_shell_"};
  MonoManager* m_Manager = nullptr;
  DelayedCallManager* m_Calls = nullptr;
  bool m_OwnsBehaviourManagers = false;
  Game_Shell_AppConfig_o* m_Config = nullptr;
};

TravikClass* GameClass(const char* namespaceName, const char* name);
TravikString* Text(const std::string& utf8);
std::string Utf8(TravikString* text);
Dict* NewDictionary();
// A usage slot's text by the method's symbol, e.g. Slot(Game_Shell_SaveManager_Load_use_saveKey).
#define SHELL_SLOT(symbol, name) (symbol##_ResolveUsages(), symbol##_use_##name)

// Runs the peer (shell_peer.py) with the arguments; its standard output, and its exit status in `status`.
std::string RunPeer(const std::vector<std::string>& arguments, int* status, const std::string& input = "");
// The same for another Python script of the tests.
std::string RunPython(const std::string& script, const std::vector<std::string>& arguments, int* status, const std::string& input = "");

// The shell server (shell_server.py) in a process of its own on 127.0.0.1 with a port the system picks.
class ShellServer {
 public:
  ShellServer();
  ~ShellServer();
  // Host text for AppConfig.ServerHost whose answers follow `variant` (see shell_server.py).
  std::string Host(const std::string& variant) const { return "127.0.0.1:" + std::to_string(m_Port) + "/" + variant; }
  int Requests(const std::string& variant) const;

 private:
  int m_Pid = -1;
  int m_Input = -1;
  int m_Port = 0;
};

}  // namespace shell_test
