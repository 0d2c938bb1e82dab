// The connection delegate against the tests' own server: what reaches the engine's entry points, in
// which order, for each kind of answer. The entry points here record instead of the web request.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Orvex/WWWConnection.h"
#include "Foundation/Utilities/CommandRun.h"
#include "Web/WebServer.h"

namespace {

struct Recorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
  int status = 0;
  uint64_t estimated = 0;
  bool hasHeaders = false;
  std::string headers;
  std::string body;
  int failCode = 0;
  std::string failMessage;
  int64_t sent = 0, sentExpected = 0;
  bool finished = false;

  void Add(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex);
    if (events.empty() || events.back() != event) events.push_back(event);
    changed.notify_all();
  }
};

}  // namespace

void OrvexWWWConnectionReceivedResponse(void* udata, int32_t status, uint64_t estimated, const char* headers) {
  auto& r = *static_cast<Recorder*>(udata);
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    r.status = status;
    r.estimated = estimated;
    r.hasHeaders = headers != nullptr;
    r.headers = headers != nullptr ? headers : "";
  }
  r.Add("response");
}
void OrvexWWWConnectionReceivedData(void* udata, const void* bytes, uint32_t length, uint32_t) {
  auto& r = *static_cast<Recorder*>(udata);
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    r.body.append(static_cast<const char*>(bytes), length);
  }
  r.Add("data");
}
void OrvexWWWConnectionFailed(void* udata, int32_t code, const char* message) {
  auto& r = *static_cast<Recorder*>(udata);
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    r.failCode = code;
    r.failMessage = message != nullptr ? message : "";
  }
  r.Add("failed");
}
void OrvexWWWConnectionFinished(void* udata) {
  auto& r = *static_cast<Recorder*>(udata);
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    r.finished = true;
  }
  r.Add("finished");
}
void OrvexWWWConnectionSentBodyData(void* udata, int64_t written, int64_t expected) {
  auto& r = *static_cast<Recorder*>(udata);
  std::lock_guard<std::mutex> lock(r.mutex);
  r.sent = written;
  r.sentExpected = expected;
}

namespace {

using Events = std::vector<std::string>;

struct Request {
  Recorder r;
  OrvexWWWConnectionHandle handle = nullptr;
  Request(const std::string& url, const char* method = "GET", std::vector<OrvexWWWHeader> headers = {},
          const std::string& body = "", bool blocking = false) {
    handle = OrvexCreateWWWConnection(&r, method, headers.data(), headers.size(), url.c_str());
    OrvexStartWWWConnection(handle, body.empty() ? nullptr : body.data(), body.size(), blocking);
    OrvexWaitWWWConnection(handle);
    EXPECT_TRUE(OrvexWWWConnectionIsDone(handle));
  }
  ~Request() { OrvexDestroyWWWConnection(handle); }
};

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i & 255);
  return s;
}

class WWWConnectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new web_test::WebServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  static web_test::WebServer* server;
};
web_test::WebServer* WWWConnectionTest::server = nullptr;

TEST_F(WWWConnectionTest, AnswersReachTheEngineInOrderWithStatusLengthAndBody) {
  struct Case {
    const char* path;
    const char* method;
    int status;
    uint64_t estimated;
    std::string body;
    Events events;
  };
  const Events ok = {"response", "data", "finished"};
  const Case cases[] = {
      {"/len/1000", "GET", 200, 1000, Pattern(1000), ok},
      {"/nolen/300", "GET", 200, 0, Pattern(300), ok},
      {"/chunked/100", "GET", 200, 0, Pattern(100), ok},
      {"/drip/20", "GET", 200, 0, Pattern(20), ok},
      {"/redirect/301/3", "GET", 200, 10, Pattern(10), ok},
      {"/redirect/302/2", "GET", 200, 10, Pattern(10), ok},
      {"/status/304", "GET", 304, 0, "", {"response", "finished"}},
      {"/status/404", "GET", 404, 10, "status 404", {"failed", "response", "data", "finished"}},
      {"/status/500", "GET", 500, 10, "status 500", {"failed", "response", "data", "finished"}},
      // A status no class names fails with a message too.
      {"/status/650", "GET", 650, 10, "status 650", {"failed", "response", "data", "finished"}},
      {"/len/1000", "HEAD", 200, 1000, "", {"response", "finished"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    Request q(server->URL(c.path), c.method);
    EXPECT_EQ(q.r.events, c.events);
    EXPECT_EQ(q.r.status, c.status);
    EXPECT_EQ(q.r.estimated, c.estimated);
    EXPECT_EQ(q.r.body, c.body);
    if (c.status >= 400) {
      EXPECT_EQ(q.r.failCode, c.status);
      EXPECT_EQ(q.r.failMessage, OrvexHTTPStatusText(c.status));
      EXPECT_FALSE(q.r.failMessage.empty());
    }
    ASSERT_TRUE(q.r.hasHeaders);
    char line[64];
    std::snprintf(line, sizeof(line), "Status: HTTP/1.1 %d %s\n", c.status, OrvexHTTPStatusText(c.status));
    EXPECT_EQ(q.r.headers.rfind(line, 0), 0u) << q.r.headers;
  }
}

TEST_F(WWWConnectionTest, HeaderTextListsTheFieldsOfTheFinalResponse) {
  Request q(server->URL("/redirect/302/1"));
  EXPECT_NE(q.r.headers.find("\nContent-Length: 10\n"), std::string::npos) << q.r.headers;
  EXPECT_EQ(q.r.headers.find("Location"), std::string::npos) << q.r.headers;
  Request typed(server->URL("/len/4"));
  EXPECT_NE(typed.r.headers.find("\nContent-Type: application/octet-stream\n"), std::string::npos);
  EXPECT_EQ(typed.r.headers.back(), '\n');
}

TEST_F(WWWConnectionTest, FailuresBecomePlatformCodesWithoutResponse) {
  web_test::ClosedPort closed;
  struct Case {
    std::string url;
    int code;
  };
  const Case cases[] = {
      {server->URL("/loop"), kOrvexURLErrorTooManyRedirects},
      {"http://127.0.0.1:" + std::to_string(closed.Port()) + "/", kOrvexURLErrorCannotConnectToHost},
      {"not a url", kOrvexURLErrorBadURL},
      {"gopher://127.0.0.1/", kOrvexURLErrorUnsupportedURL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Request q(c.url);
    EXPECT_EQ(q.r.events, (Events{"failed", "finished"}));
    EXPECT_EQ(q.r.failCode, c.code);
    EXPECT_FALSE(q.r.failMessage.empty());
  }
}

TEST_F(WWWConnectionTest, UrlCredentialsAnswerTheFirstChallengeOnly) {
  const std::string base = "http://127.0.0.1:" + std::to_string(server->Port());
  {
    Request q("http://ann:s3cret@127.0.0.1:" + std::to_string(server->Port()) + "/auth");
    EXPECT_EQ(q.r.events, (Events{"response", "data", "finished"}));
    EXPECT_EQ(q.r.status, 200);
    EXPECT_EQ(q.r.body, "welcome");
  }
  // Without credentials, with a wrong password (a second challenge follows), and with an empty one.
  for (const std::string& url : {base + "/auth", "http://ann:wrong@127.0.0.1:" + std::to_string(server->Port()) + "/auth",
                                 "http://ann:@127.0.0.1:" + std::to_string(server->Port()) + "/auth"}) {
    SCOPED_TRACE(url);
    Request q(url);
    EXPECT_EQ(q.r.events, (Events{"failed", "finished"}));
    EXPECT_EQ(q.r.failCode, kOrvexURLErrorUserCancelledAuthentication);
    EXPECT_EQ(q.r.body, "");
  }
  // A 401 that asks for nothing is an answer like any other.
  Request plain(base + "/noauth401");
  EXPECT_EQ(plain.r.events, (Events{"failed", "response", "data", "finished"}));
  EXPECT_EQ(plain.r.failCode, 401);
  EXPECT_EQ(plain.r.body, "plain 401");
}

TEST_F(WWWConnectionTest, UserInformationLeavesTheUrlAndTheQueryStays) {
  const std::string port = std::to_string(server->Port());
  Request q("http://ann:s3cret@127.0.0.1:" + port + "/echo?a=1&b=two#part");
  EXPECT_EQ(OrvexWWWConnectionURL(q.handle), "http://127.0.0.1:" + port + "/echo?a=1&b=two#part");
  EXPECT_EQ(q.r.body.rfind("GET /echo?a=1&b=two\n", 0), 0u) << q.r.body;
  // User information whose escapes do not decode leaves the URL all the same.
  Request odd("http://a%00b:p%00@127.0.0.1:" + port + "/echo");
  EXPECT_EQ(OrvexWWWConnectionURL(odd.handle), "http://127.0.0.1:" + port + "/echo");
  Request plain("http://127.0.0.1:" + port + "/echo?x=%41");
  EXPECT_EQ(OrvexWWWConnectionURL(plain.handle), "http://127.0.0.1:" + port + "/echo?x=%41");
}

TEST_F(WWWConnectionTest, MethodsBodiesAndHeadersAreSentAsGiven) {
  const std::string body(3000, 'b');
  struct Case {
    const char* method;
    std::string body;
  };
  const Case cases[] = {{"POST", body}, {"PUT", body}, {"PATCH", "x"}, {"DELETE", ""}, {"GET", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Request q(server->URL("/echo"), c.method, {{"X-One", "1"}, {"X-Bad", "a\r\nX-Injected: 1"}}, c.body);
    EXPECT_EQ(q.r.body.rfind(std::string(c.method) + " /echo\n", 0), 0u) << q.r.body;
    EXPECT_NE(q.r.body.find("\nX-One: 1\n"), std::string::npos);
    EXPECT_EQ(q.r.body.find("X-Injected"), std::string::npos);
    EXPECT_EQ(q.r.body.find("X-Bad"), std::string::npos);
    const size_t split = q.r.body.find("\n\n");
    ASSERT_NE(split, std::string::npos);
    EXPECT_EQ(q.r.body.substr(split + 2), c.body);
    if (!c.body.empty()) {
      EXPECT_NE(q.r.body.find("\nContent-Length: " + std::to_string(c.body.size()) + "\n"), std::string::npos);
      EXPECT_EQ(q.r.sent, static_cast<int64_t>(c.body.size()));
      EXPECT_EQ(q.r.sentExpected, static_cast<int64_t>(c.body.size()));
    } else {
      EXPECT_EQ(q.r.body.find("Content-Length"), std::string::npos);
      EXPECT_EQ(q.r.sent, 0);
    }
  }
}

TEST_F(WWWConnectionTest, BlockingStartReportsARedirectWithItsTarget) {
  Recorder r;
  OrvexWWWConnectionHandle handle = OrvexCreateWWWConnection(&r, "GET", nullptr, 0, server->URL("/redirect/301/4").c_str());
  OrvexStartWWWConnection(handle, nullptr, 0, true);
  EXPECT_TRUE(OrvexWWWConnectionIsDone(handle));
  OrvexDestroyWWWConnection(handle);
  EXPECT_EQ(r.events, (Events{"response"}));
  EXPECT_EQ(r.status, 301);
  EXPECT_EQ(r.estimated, 0u);
  EXPECT_NE(r.headers.find("\nLocation: " + server->URL("/redirect/301/3") + "\n"), std::string::npos) << r.headers;
  EXPECT_EQ(r.body, "");
}

TEST_F(WWWConnectionTest, AbortIsDoneAtOnceAndReportsNothingMore) {
  Recorder r;
  OrvexWWWConnectionHandle handle = OrvexCreateWWWConnection(&r, "GET", nullptr, 0, server->URL("/drip/100000").c_str());
  OrvexStartWWWConnection(handle, nullptr, 0, false);
  {
    std::unique_lock<std::mutex> lock(r.mutex);
    r.changed.wait(lock, [&] { return !r.body.empty(); });
  }
  OrvexAbortWWWConnection(handle);
  EXPECT_TRUE(OrvexWWWConnectionIsDone(handle));
  std::vector<std::string> events;
  size_t size;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    events = r.events;
    size = r.body.size();
  }
  OrvexWaitWWWConnection(handle);
  OrvexDestroyWWWConnection(handle);
  std::lock_guard<std::mutex> lock(r.mutex);
  EXPECT_EQ(r.events, events);
  EXPECT_EQ(r.body.size(), size);
  EXPECT_FALSE(r.finished);

  Recorder early;
  handle = OrvexCreateWWWConnection(&early, "GET", nullptr, 0, server->URL("/len/10").c_str());
  OrvexAbortWWWConnection(handle);
  EXPECT_TRUE(OrvexWWWConnectionIsDone(handle));
  OrvexStartWWWConnection(handle, nullptr, 0, false);
  OrvexDestroyWWWConnection(handle);
  EXPECT_TRUE(early.events.empty());
}

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/orvex-web-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempFolder() {
    int code;
    command_run::RunCommand("chmod -R u+rw '" + path + "' && rm -rf '" + path + "'", &code);
  }
  std::string path;
};

TEST(WWWConnectionFileTest, FileUrlsAnswerWithoutHeaderTextOrFailWithTheirCode) {
  TempFolder folder;
  const std::string readable = folder.path + "/data.bin", locked = folder.path + "/locked.bin";
  std::ofstream(readable, std::ios::binary) << Pattern(5000);
  std::ofstream(locked, std::ios::binary) << "secret";
  chmod(locked.c_str(), 0);
  {
    Request q("file://" + readable);
    EXPECT_EQ(q.r.events, (Events{"response", "data", "finished"}));
    EXPECT_EQ(q.r.status, 200);
    EXPECT_FALSE(q.r.hasHeaders);
    EXPECT_EQ(q.r.body, Pattern(5000));
  }
  // A file that exists but cannot be opened for reading: one without permissions (root reads those
  // anyway), and a socket, which no one can open.
  const std::string socketPath = folder.path + "/socket";
  const int unixSocket = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
  ASSERT_EQ(bind(unixSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  std::vector<std::string> unreadable = {socketPath};
  if (geteuid() != 0) unreadable.push_back(locked);
  for (const std::string& path : unreadable) {
    SCOPED_TRACE(path);
    Request q("file://" + path);
    EXPECT_EQ(q.r.events, (Events{"failed", "finished"}));
    EXPECT_EQ(q.r.failCode, kOrvexURLErrorNoPermissionsToReadFile);
  }
  close(unixSocket);
  EXPECT_EQ(OrvexURLErrorFromCurl(CURLE_FILE_COULDNT_READ_FILE, ("file://" + readable).c_str()),
            kOrvexURLErrorNoPermissionsToReadFile);
  Request missing("file://" + folder.path + "/missing.bin");
  EXPECT_EQ(missing.r.events, (Events{"failed", "finished"}));
  EXPECT_EQ(missing.r.failCode, kOrvexURLErrorFileDoesNotExist);
}

TEST(WWWConnectionTlsTest, SelfSignedPeerIsRefused) {
  TempFolder folder;
  int code = 0;
  const std::string out = command_run::RunCommand(
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
          folder.path + "/key.pem' -out '" + folder.path + "/cert.pem'",
      &code);
  ASSERT_EQ(code, 0) << out;
  web_test::WebServer tls({"--tls", folder.path + "/cert.pem", folder.path + "/key.pem"});
  Request q(tls.URL("/len/10", "https"));
  EXPECT_EQ(q.r.events, (Events{"failed", "finished"}));
  EXPECT_EQ(q.r.failCode, kOrvexURLErrorServerCertificateUntrusted);
  EXPECT_EQ(q.r.body, "");
}

TEST(WWWConnectionPoolTest, PoolsAreSizedByTheProcessorCount) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  EXPECT_EQ(OrvexWWWNetworkPoolLimit(), 5 * cores);
  EXPECT_EQ(OrvexWWWFilePoolLimit(), cores);
}

}  // namespace
