/*
 * Starts an external opener for an address and tracks it until it ends. OpenURL runs IsOpenableURL
 * first, counts the opener, spawns it and leaves the wait to AwaitOpener on a detached thread,
 * which reaps the child, logs a failure and lowers the count. The mutex in Openers guards that
 * count, which WaitForURLOpeners watches.
 */
#include "Runtime/iOS/OpenURL.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "Platform/Kit/URL.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

extern char** environ;

namespace {

constexpr const char* kOpener = "xdg-open";
constexpr std::string_view kAllowedSchemes[] = {"http", "https", "mailto"};

// Only a is folded, and only its ASCII letters, so b must already be lower case: "HTTPS" matches
// "https".
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// Openers still running: their waiters are detached threads, so the count is what WaitForURLOpeners
// waits on. Kept in storage that is never destroyed, since a waiter may finish during static clean-up.
struct Openers {
  std::mutex lock;
  std::condition_variable done;
  int running = 0;
};
Openers& GetOpeners() {
  static Openers* openers = new Openers();
  return *openers;
}

void AwaitOpener(pid_t child, std::string url) {
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // When waitpid itself fails, status says nothing about the child, so no failure is logged.
  if (waited == child && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    const EngineString message =
        WIFEXITED(status)
            ? FormatString("Opening the URL \"%s\" failed: %s exited with status %d.", url.c_str(), kOpener, WEXITSTATUS(status))
            : FormatString("Opening the URL \"%s\" failed: %s was ended by a signal.", url.c_str(), kOpener);
    ORVEX_LOG_ERROR(message.c_str());
  }
  // Comes after the logging, so that a return from WaitForURLOpeners means the message is out.
  Openers& openers = GetOpeners();
  std::lock_guard<std::mutex> hold(openers.lock);
  --openers.running;
  openers.done.notify_all();
}

}  // namespace

bool IsOpenableURL(std::string_view url) {
  // A program argument ends at its first NUL, so the opener would get a shorter address than the
  // one checked.
  if (url.find('\0') != std::string_view::npos) return false;
  const std::string_view scheme = KitURLScheme(url);
  for (std::string_view allowed : kAllowedSchemes)
    if (EqualIgnoringCase(scheme, allowed)) return true;
  return false;
}

bool OpenURL(std::string_view url) {
  const std::string text(url);
  if (!IsOpenableURL(url)) {
    // The text stops at a NUL, which is one of the reasons to refuse.
    ORVEX_LOG_ERROR(FormatString("Refused to open the URL \"%s\": only http, https and mailto addresses are opened.",
                                 text.c_str())
                        .c_str());
    return false;
  }
  std::string program(kOpener);
  char* argv[] = {program.data(), const_cast<char*>(text.c_str()), nullptr};
  Openers& openers = GetOpeners();
  {
    // Counted before the spawn, so the waiter cannot lower the count first; a failed spawn takes
    // it back below.
    std::lock_guard<std::mutex> hold(openers.lock);
    ++openers.running;
  }
  pid_t child = 0;
  // posix_spawnp returns the error number itself, which is why strerror gets failure and not
  // errno.
  const int failure = posix_spawnp(&child, kOpener, nullptr, nullptr, argv, environ);
  if (failure != 0) {
    {
      std::lock_guard<std::mutex> hold(openers.lock);
      --openers.running;
      openers.done.notify_all();
    }
    ORVEX_LOG_ERROR(
        FormatString("Could not open the URL \"%s\": %s did not start (%s).", text.c_str(), kOpener, std::strerror(failure))
            .c_str());
    return false;
  }
  try {
    std::thread(&AwaitOpener, child, text).detach();
  } catch (const std::system_error&) {
    AwaitOpener(child, text);  // no thread to spare: wait here rather than leave the child unreaped
  }
  // True means only that the opener started; a later failure shows in the log alone.
  return true;
}

void WaitForURLOpeners() {
  Openers& openers = GetOpeners();
  std::unique_lock<std::mutex> hold(openers.lock);
  openers.done.wait(hold, [&] { return openers.running == 0; });
}
