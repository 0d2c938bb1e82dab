#pragma once
// The tests' own web server (web_server.py) in a process of its own, on 127.0.0.1 with a port the
// system picks: the constructor returns once it listens; the destructor closes its input and waits for it.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BuildPaths.h"

namespace web_test {

class WebServer {
 public:
  explicit WebServer(std::vector<std::string> extra = {}) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    std::vector<std::string> args = {build_paths::kPython, "-B", build_paths::kWebServer};
    for (auto& a : extra) args.push_back(a);
    m_Pid = fork();
    if (m_Pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    m_Input = in[1];
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    m_Port = std::atoi(line.c_str());
  }
  ~WebServer() {
    close(m_Input);
    int status = 0;
    waitpid(m_Pid, &status, 0);
  }
  int Port() const { return m_Port; }
  std::string URL(const std::string& path, const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_Port) + path;
  }

 private:
  pid_t m_Pid = -1;
  int m_Input = -1;
  int m_Port = 0;
};

// A port nothing listens on while this lives: bound, never listening, so connecting is refused.
class ClosedPort {
 public:
  ClosedPort() {
    m_Socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &size);
    m_Port = ntohs(address.sin_port);
  }
  ~ClosedPort() { close(m_Socket); }
  int Port() const { return m_Port; }

 private:
  int m_Socket = -1;
  int m_Port = 0;
};

}  // namespace web_test
