// Opening addresses: the scheme check, and the opener started with the address as its one argument,
// never through a shell. The opener here is a stand-in on PATH that records the arguments it was given
// (each ended by a NUL) and exits with the status the test sets; no real browser is ever started.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/iOS/OpenURL.h"

namespace {

// The tests run OpenURL with a fake xdg-open placed first on PATH, then read back the files it
// wrote to see which arguments arrived. Control passes through the process environment: PATH
// selects the opener, and two FAKE_OPENER variables tell it where to record and which status to
// exit with. OpenURL does not wait for the opener, so WaitForURLOpeners has to come before any
// look at the recorded calls or at a failure message. The scheme check is tested separately,
// without a process.
class OpenURLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvex-open-url-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_Dir = pattern;
    m_Bin = m_Dir + "/bin";
    m_Calls = m_Dir + "/calls";
    ASSERT_EQ(0, mkdir(m_Bin.c_str(), 0700));
    ASSERT_EQ(0, mkdir(m_Calls.c_str(), 0700));
    // A command substitution that ran would leave this file behind.
    m_Marker = m_Dir + "/ran";
    // printf repeats its format for each argument, so "a" and "b" are recorded as a, NUL, b, NUL.
    // The file name ends in the shell's process id, which keeps openers that run at the same time
    // apart.
    WriteOpener("printf '%s\\0' \"$@\" > \"$FAKE_OPENER_CALLS/call.$$\"\nexit \"${FAKE_OPENER_STATUS:-0}\"\n");
    const char* path = getenv("PATH");
    m_OldPath = path != nullptr ? path : "";
    // The old PATH stays behind the fake folder, so other commands are still found.
    setenv("PATH", (m_Bin + ":" + m_OldPath).c_str(), 1);
    setenv("FAKE_OPENER_CALLS", m_Calls.c_str(), 1);
    unsetenv("FAKE_OPENER_STATUS");
  }
  void TearDown() override {
    // An opener still running could write into the folder while it is being removed.
    WaitForURLOpeners();
    // Has to come before the rm below: one test leaves PATH pointing at a folder without any
    // commands.
    setenv("PATH", m_OldPath.c_str(), 1);
    unsetenv("FAKE_OPENER_CALLS");
    unsetenv("FAKE_OPENER_STATUS");
    ASSERT_EQ(0, system(("rm -rf '" + m_Dir + "'").c_str()));
  }
  void WriteOpener(const std::string& body) {
    const std::string file = m_Bin + "/xdg-open";
    std::ofstream(file) << "#!/bin/sh\n" << body;
    ASSERT_EQ(0, chmod(file.c_str(), 0700));
  }
  // The argument lists of every opener run so far, each argument as it arrived.
  std::vector<std::vector<std::string>> Calls() {
    std::vector<std::vector<std::string>> calls;
    DIR* dir = opendir(m_Calls.c_str());
    if (dir == nullptr) return calls;
    while (dirent* entry = readdir(dir)) {
      // Matches only names that begin with "call.", which also skips the "." and ".." entries.
      if (std::string(entry->d_name).rfind("call.", 0) != 0) continue;
      std::ifstream in(m_Calls + "/" + entry->d_name, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      std::vector<std::string> arguments;
      std::string argument;
      // Splitting at NUL keeps spaces, quotes and newlines within an argument, so an address
      // broken into several arguments would be seen as such.
      for (char c : bytes.str()) {
        if (c == '\0') {
          arguments.push_back(argument);
          argument.clear();
        } else {
          argument += c;
        }
      }
      calls.push_back(arguments);
    }
    closedir(dir);
    return calls;
  }
  void ClearCalls() { ASSERT_EQ(0, system(("rm -f '" + m_Calls + "'/call.*").c_str())); }

  std::string m_Dir, m_Bin, m_Calls, m_Marker, m_OldPath;
};

TEST(OpenableURLTest, OnlyWebAndMailSchemesPass) {
  struct Case {
    std::string url;
    bool openable;
  };
  // The scheme is compared whole and without regard to case, and must start at the first character
  // and end in a colon: "https+x:" and "httpss:" fail, as does "https" alone. The two cases with a
  // NUL give their lengths, 11 and 10, so that the string does not end at it.
  const Case cases[] = {
      {"http://example.com/", true},
      {"https://example.com/a?b=c#d", true},
      {"mailto:someone@example.com", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"MailTo:x@y", true},
      {"http:", true},  // the opener decides what an empty address means
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/", false},
      {"https", false},
      {"", false},
      {":https://x", false},
      {"-https://x", false},
      {" https://x", false},
      {"ht tp://x", false},
      {"https+x://x", false},
      {"httpss://x", false},
      {"1http://x", false},
      {"/usr/bin/https://x", false},
      {std::string("https://x\0y", 11), false},
      {std::string("\0https://x", 10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.openable, IsOpenableURL(c.url));
  }
}

TEST_F(OpenURLTest, TheOpenerGetsTheAddressVerbatimAsItsOnlyArgument) {
  const std::string marker = m_Marker;
  // Several of these would create the marker file if a shell interpreted them. The others would
  // lose spaces or quotes, or have $HOME and * expanded.
  const std::string urls[] = {
      "https://example.com/",
      "http://example.com/a b  c",
      "https://example.com/?q=\"quoted\"&r='single'",
      "https://example.com/;touch " + marker + ";",
      "https://example.com/$(touch " + marker + ")",
      "https://example.com/`touch " + marker + "`",
      "https://example.com/|touch " + marker,
      "https://example.com/\ntouch " + marker,
      "mailto:a@example.com?subject=hi there&body=$HOME *",
      "https://example.com/\xE2\x9A\xBD",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    // Leaves only the current address's call in the folder, so the comparison below expects
    // exactly one run with one argument.
    ClearCalls();
    LogCapture log;
    EXPECT_TRUE(OpenURL(url));
    WaitForURLOpeners();
    EXPECT_EQ((std::vector<std::vector<std::string>>{{url}}), Calls());
    EXPECT_NE(0, access(marker.c_str(), F_OK)) << "the address ran as a command";
    EXPECT_EQ("", log.All());
  }
}

TEST_F(OpenURLTest, ARefusedAddressStartsNothingAndIsLogged) {
  for (const std::string url : {"file:///etc/passwd", "javascript:alert(1)", "-h", "xdg-open"}) {
    SCOPED_TRACE(url);
    LogCapture log;
    EXPECT_FALSE(OpenURL(url));
    WaitForURLOpeners();
    EXPECT_TRUE(log.Contains("Refused to open the URL \"" + url + "\": only http, https and mailto addresses are opened."))
        << log.All();
  }
  // Nothing is cleared inside the loop, so this covers all four addresses.
  EXPECT_TRUE(Calls().empty());
}

TEST_F(OpenURLTest, AnOpenerThatFailsOrIsMissingIsLogged) {
  setenv("FAKE_OPENER_STATUS", "3", 1);
  {
    LogCapture log;
    // Starting the opener counts as success. Its exit status is known only later, so the failure
    // shows up in the log and not in the result.
    EXPECT_TRUE(OpenURL("https://example.com/broken"));
    WaitForURLOpeners();
    EXPECT_TRUE(log.Contains("Opening the URL \"https://example.com/broken\" failed: xdg-open exited with status 3."))
        << log.All();
  }
  // Replaces PATH entirely, so a real xdg-open on the machine cannot be found either.
  setenv("PATH", m_Calls.c_str(), 1);  // a folder without any opener
  LogCapture log;
  // Here the start itself fails, so the result is false and the message is there without waiting.
  EXPECT_FALSE(OpenURL("https://example.com/nowhere"));
  EXPECT_TRUE(log.Contains("Could not open the URL \"https://example.com/nowhere\": xdg-open did not start")) << log.All();
}

}  // namespace
