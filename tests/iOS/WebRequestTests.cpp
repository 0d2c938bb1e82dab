// The engine's web request over the connection delegate: headers, status, body, progress, errors and
// cancelling, against the tests' own server; the record's entry points driven directly where the order
// of the platform's calls is the point; the done callback through the delayed-call manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include <string>
#include <vector>

#include "Runtime/Files/AssetBundles/AssetBundleLoadFromWWW.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/iOS/Web/iPhoneWWW.h"
#include "Web/WebServer.h"

namespace {

// Byte i has the value i & 255, so the text repeats after 256 bytes and holds zero bytes. A lost,
// doubled or moved block shows up unless it is a multiple of 256 long, in which case the size
// tells.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i & 255);
  return s;
}

// Takes over the caller's reference and releases it at the end of the scope, also when an ASSERT
// leaves the test early. Do not copy it: each copy would release the same reference again. The
// arrow casts without a check, so the request must really be an iPhoneWWW.
struct Held {
  WWW* www;
  explicit Held(WWW* w) : www(w) {}
  ~Held() { www->Release(); }
  iPhoneWWW* operator->() const { return static_cast<iPhoneWWW*>(www); }
};

// Built from pointer and size, as bodies may contain zero bytes.
std::string Body(WWW* www) { return std::string(reinterpret_cast<const char*>(www->GetData()), www->GetSize()); }

TEST(WebHeadersTest, ResponseHeadersKeepTheFirstSpellingAndTheLastValue) {
  ResponseHeaderMap map;
  // One line for each rule: a key seen again in other letters keeps its first spelling but takes
  // the new value, blanks before a value go, a line without a colon is dropped, and an empty value
  // is kept. The output is in the map's order, not the order of arrival.
  const std::string text = "Status: HTTP/1.1 200 no error\nContent-Type: text/plain\ncontent-type:  x\nno colon\nEmpty:\n";
  ParseResponseHeaders(map, text.data(), text.size());
  EXPECT_EQ(FormatResponseHeaders(map), "Content-Type: x\r\nEmpty: \r\nStatus: HTTP/1.1 200 no error\r\n");
  ResponseHeaderMap blank;
  ParseResponseHeaders(blank, " \r\n\t", 4);
  EXPECT_TRUE(blank.empty());
  CaseInsensitiveLess less;
  // Keys that differ only in case must be "not less" in both directions, or the map would hold
  // them as two entries.
  EXPECT_TRUE(less("Accept", "accepts"));
  EXPECT_FALSE(less("ACCEPT", "accept"));
  EXPECT_FALSE(less("accept", "ACCEPT"));
  // Folded, 'A' compares as 'a' (0x61), after '_' (0x5f); unfolded it would come first.
  EXPECT_TRUE(less("_", "A"));
  EXPECT_FALSE(less("A", "_"));
}

TEST(WebHeadersTest, VersionHeaderOnlyForUrlsBeginningWithHttp) {
  const WWWHeaders given = {{"X-Orvex-Version", "mine"}, {"Other", "1"}};
  struct Case {
    const char* url;
    const char* version;
  };
  // The test for "http" looks at the exact lower-case letters: "https" passes because it begins
  // with them, "HTTP" and the three letters "htt" do not. Where it passes, the version replaces
  // the caller's own value; elsewhere the caller's value stays.
  const Case cases[] = {{"https://a/b", "5.3.5z7"}, {"http://a", "5.3.5z7"}, {"HTTP://a", "mine"},
                        {"file:///x", "mine"}, {"htt", "mine"}};
  for (const Case& c : cases) {
    const WWWHeaders sent = WWW::PrepareHeaders(c.url, given);
    EXPECT_EQ(sent.at("X-Orvex-Version"), c.version) << c.url;
    EXPECT_EQ(sent.at("Other"), "1");
  }
}

TEST(WebErrorTest, PlatformCodesMapToWebErrors) {
  // Platform code first, web error second. Several codes may share a result, as -1015 and -1016
  // share 26; 2 is also what codes such as 200 and -1 give.
  const std::pair<int, int> table[] = {
      {300, 20},  {303, 32},    {305, 5},    {306, 6},    {301, 2},    {404, 2},    {122, 27},   {-999, 17},
      {-1003, 7}, {-1004, 8},   {-1007, 18}, {-1009, 38}, {-1010, 30}, {-1015, 26}, {-1016, 26}, {-1102, 12},
      {-1200, 16}, {-1201, 23}, {-1206, 23}, {-1207, 2},  {-3003, 11}, {-72007, 14}, {200, 2},   {-1, 2}};
  for (const auto& [code, web] : table) EXPECT_EQ(MapURLErrorToWebError(code), web) << code;
  EXPECT_STREQ(iPhoneWWWConnection::MethodText(0, "X"), "GET");
  EXPECT_STREQ(iPhoneWWWConnection::MethodText(1, "X"), "POST");
  EXPECT_STREQ(iPhoneWWWConnection::MethodText(2, "X"), "PUT");
  EXPECT_STREQ(iPhoneWWWConnection::MethodText(3, "X"), "HEAD");
  // Only method 4 uses the text passed in; 0 to 3 have fixed names and ignore it, and 5 gives
  // "unknown".
  EXPECT_STREQ(iPhoneWWWConnection::MethodText(4, "PATCH"), "PATCH");
  EXPECT_STREQ(iPhoneWWWConnection::MethodText(5, "X"), "unknown");
}

TEST(WebHandlerTest, UploadReadsAndStatusKinds) {
  const std::string body = "0123456789";
  UploadHandlerRaw* upload = new UploadHandlerRaw(body.data(), body.size());
  char out[16] = {};
  // Size and count are multiplied as in fread: 1 x 4 takes four of the ten bytes, leaving six and
  // a progress of 4 / 10.
  EXPECT_EQ(upload->Read(out, 1, 4), 4u);
  EXPECT_EQ(upload->GetRemaining(), 6u);
  EXPECT_FLOAT_EQ(upload->GetProgress(), 0.4f);
  // Asks for 2 x 8 = 16 bytes with six left. The result counts bytes, so it is 6 and not 3 items.
  EXPECT_EQ(upload->Read(out + 4, 2, 8), 6u);
  EXPECT_EQ(std::string(out, 10), body);
  EXPECT_EQ(upload->Read(out, 1, 1), 0u);
  upload->Release();
  UploadHandlerRaw* empty = new UploadHandlerRaw(nullptr, 0);
  // An upload without data answers a read with the failure value, while one that has been read to
  // its end answers 0. Its progress is nevertheless complete.
  EXPECT_EQ(empty->Read(out, 1, 1), UploadHandler::kReadFailed);
  EXPECT_FLOAT_EQ(empty->GetProgress(), 1.0f);
  empty->Release();
  for (int code : {300, 301, 302, 303, 305, 307}) EXPECT_TRUE(StatusHelper::IsRedirect(code)) << code;
  // 304, 306 and 308 lie between or beside the redirect codes but do not count as such, so their
  // bodies are kept.
  for (int code : {200, 304, 306, 308, 404}) EXPECT_FALSE(StatusHelper::IsRedirect(code)) << code;
}

// The platform's calls straight into a connection record, as the delegate makes them.
class RecordTest : public ::testing::Test {
 protected:
  // Binds the record to the upload, the download buffer and the shared status and headers, so a
  // test can call the entry points with no server or transfer thread.
  void SetUp() override { record.Bind(&upload, buffer, &pair, true); }
  // The buffer is reference-counted, so the fixture gives up its reference instead of deleting it.
  void TearDown() override { buffer->Release(); }
  StatusHelper status;
  ResponseHeaderMap headers;
  std::mutex lock;
  // Holds pointers to the three members above it, which therefore have to be declared, and so
  // constructed, first.
  StatusAndHeaders pair{&status, &headers, &lock};
  DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer;
  struct SentUpload : UploadHandlerRaw {
    SentUpload() : UploadHandlerRaw("x", 1) {}
    // Stores the latest value rather than adding up, so a test sees exactly what the record passed
    // on.
    void OnBytesSent(uint64_t sent) override { total = sent; }
    uint64_t total = 0;
  } upload;
  // Declared last and therefore destroyed first, while the upload and the pair it was bound to
  // still exist.
  iPhoneWWWConnection record;
};

TEST_F(RecordTest, ProgressFollowsTheAnnouncedLengthAndCompletion) {
  // One half is the answer while no length is known.
  EXPECT_FLOAT_EQ(buffer->GetProgress(), 0.5f);
  OrvexWWWConnectionReceivedResponse(&record, 200, 1000, "Status: HTTP/1.1 200 no error\nContent-Length: 1000\n");
  const std::string data(250, 'd');
  OrvexWWWConnectionReceivedData(&record, data.data(), 250, 1000);
  // 250 of the announced 1000 bytes. The single reservation shows that this data fitted in the
  // room made when the response came.
  EXPECT_FLOAT_EQ(buffer->GetProgress(), 0.25f);
  EXPECT_EQ(buffer->GetReservations(), 1u);
  // Of the two numbers, 7 is the one that reaches the upload handler.
  OrvexWWWConnectionSentBodyData(&record, 7, 9);
  EXPECT_EQ(upload.total, 7u);
  OrvexWWWConnectionFinished(&record);
  // Finishing sets the progress to 1 even though only 250 of 1000 bytes came.
  EXPECT_FLOAT_EQ(buffer->GetProgress(), 1.0f);
  EXPECT_TRUE(buffer->IsComplete());
  // A second finish finds no handler.
  OrvexWWWConnectionFinished(&record);
  EXPECT_EQ(status.GetStatusCode(), 200);
  // Found in lower case although it arrived as "Content-Length".
  EXPECT_EQ(headers.at("content-length"), "1000");
}

TEST_F(RecordTest, BodiesOfRedirectsAreDroppedAndOthersKept) {
  const std::pair<int, bool> cases[] = {{200, true},  {300, false}, {301, false}, {302, false}, {303, false}, {304, true},
                                        {305, false}, {306, true},  {307, false}, {308, true},  {404, true}};
  size_t expected = 0;
  for (const auto& [code, kept] : cases) {
    // The same record takes one response after another. The response must come before the data,
    // since its status decides whether the bytes are kept. A null header text and a length of 0
    // are accepted.
    OrvexWWWConnectionReceivedResponse(&record, code, 0, nullptr);
    OrvexWWWConnectionReceivedData(&record, "abc", 3, 0);
    // A new response does not empty the buffer, so the size adds up over the cases: five kept
    // bodies of three bytes end at 15.
    if (kept) expected += 3;
    EXPECT_EQ(buffer->GetSize(), expected) << code;
  }
}

TEST_F(RecordTest, FailureKeepsTheMessageAndMapsTheCode) {
  OrvexWWWConnectionFailed(&record, -1004, "refused");
  EXPECT_EQ(record.GetErrorCode(), 8);
  EXPECT_EQ(record.GetErrorMessage(), "refused");
  // A failure without text leaves an earlier message in place but still replaces the code: -1004
  // gave 8, 404 gives 2. The status keeps the unmapped number.
  OrvexWWWConnectionFailed(&record, 404, nullptr);
  EXPECT_EQ(record.GetErrorCode(), 2);
  EXPECT_EQ(record.GetErrorMessage(), "refused");
  EXPECT_EQ(status.GetStatusCode(), 404);
}

// A failure always carries a message, the one given or, when there is none (a status no class names, a
// platform failure without text), one naming the code: scripts tell a failed request by its error text.
TEST_F(RecordTest, EveryFailureCarriesAMessage) {
  // No earlier message exists here to fall back on, so the text has to be made from the code.
  OrvexWWWConnectionFailed(&record, 650, "");
  EXPECT_EQ(record.GetErrorCode(), 2);
  EXPECT_FALSE(record.GetErrorMessage().empty());
  EXPECT_NE(record.GetErrorMessage().find("650"), std::string::npos) << record.GetErrorMessage();
}

// An announced length is reported whole but reserves a bounded amount: a length of 2^32 - 1 takes no
// 4 GiB before a byte comes, one beyond 32 bits is not cut to its low bits, and the body grows its
// buffer as it arrives.
TEST_F(RecordTest, AnAnnouncedLengthReservesABoundedAmountAhead) {
  struct Case {
    uint64_t announced;
    uint64_t reported;
  };
  // 2^32 - 1 is the largest length that can be reported; 2^32 + 5 is held at that value instead of
  // becoming 5; 1000 passes unchanged.
  for (const Case& c : {Case{4294967295u, 4294967295u}, Case{(uint64_t{1} << 32) + 5, 4294967295u},
                        Case{1000, 1000}}) {
    SCOPED_TRACE(c.announced);
    auto* download = new DownloadHandlerBuffer;
    iPhoneWWWConnection connection;
    // A connection without an upload handler is valid.
    connection.Bind(nullptr, download, &pair, true);
    OrvexWWWConnectionReceivedResponse(&connection, 200, c.announced, nullptr);
    EXPECT_LE(download->GetCapacity(), DownloadHandlerBuffer::kMaxReserveAhead);
    // The lower bound makes sure that room is really taken ahead: all of it for 1000, the maximum
    // for the two large lengths.
    EXPECT_GE(download->GetCapacity(), std::min<uint64_t>(c.announced, DownloadHandlerBuffer::kMaxReserveAhead));
    EXPECT_EQ(download->GetContentLength(), c.reported);
    const std::string chunk(3000, 'b');
    // Four chunks of 3000 make 12000 bytes. In the last case that is more than the 1000 announced,
    // and the body must still arrive whole.
    for (int i = 0; i < 4; ++i)
      OrvexWWWConnectionReceivedData(&connection, chunk.data(), static_cast<uint32_t>(chunk.size()),
                                     static_cast<uint32_t>(std::min<uint64_t>(c.announced, UINT32_MAX)));
    OrvexWWWConnectionFinished(&connection);
    EXPECT_EQ(download->GetSize(), 12000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(download->GetData()), 12000), std::string(12000, 'b'));
    download->Release();
  }
}

class WebRequestTest : public ::testing::Test {
 protected:
  // One server for the whole suite. WebDoneTest inherits these functions, so it starts its own and
  // deletes it again through the same static pointer.
  static void SetUpTestSuite() { server = new web_test::WebServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  // Returns a finished request whose one reference the caller must release. An empty body is
  // passed as a null pointer, which makes the request a GET; any other body makes it a POST.
  static WWW* Get(const std::string& path, const WWWHeaders& headers = {}, const std::string& body = "") {
    WWW* www = WWW::Create(server->URL(path).c_str(), body.empty() ? nullptr : body.data(),
                           static_cast<int32_t>(body.size()), headers);
    www->BlockUntilDone();
    return www;
  }
  static web_test::WebServer* server;
};
web_test::WebServer* WebRequestTest::server = nullptr;

TEST_F(WebRequestTest, AnswersGiveStatusHeadersBodyAndErrorCode) {
  // Supplies a port for the refused connection in the last case.
  web_test::ClosedPort closed;
  struct Case {
    std::string url;
    int64_t status;
    std::string body;
    int error;
    bool ready;
  };
  const std::string base = "http://127.0.0.1:";
  // When no answer arrives, the platform's negative code stands in for the status and is mapped to
  // the error: -1007 to 18, -1004 to 8, and -1012 to 2. A 404 is an error too but keeps its body.
  // Every row counts as ready, since a failed request has finished as well.
  const Case cases[] = {
      {server->URL("/len/1000"), 200, Pattern(1000), 0, true},
      {server->URL("/chunked/50"), 200, Pattern(50), 0, true},
      {server->URL("/redirect/302/2"), 200, Pattern(10), 0, true},
      {server->URL("/status/304"), 304, "", 0, true},
      {server->URL("/status/404"), 404, "status 404", 2, true},
      {server->URL("/loop"), -1007, "", 18, true},
      {server->URL("/auth"), -1012, "", 2, true},
      {base + std::to_string(closed.Port()) + "/", -1004, "", 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Held www(WWW::Create(c.url.c_str(), nullptr, 0, {}));
    www->BlockUntilDone();
    EXPECT_TRUE(www->IsDone());
    EXPECT_TRUE(www->IsDownloadingDone());
    EXPECT_EQ(www->IsDataReady(), c.ready);
    EXPECT_EQ(www->GetStatusCode(), c.status);
    EXPECT_EQ(Body(www.www), c.body);
    EXPECT_EQ(www->GetErrorCode(), c.error);
    // The error text and the error code must agree: no text exactly when the code is 0.
    EXPECT_EQ(www->GetError() != nullptr, c.error != 0);
    EXPECT_EQ(www->GetAssetBundleLoad(), nullptr);
    EXPECT_FLOAT_EQ(www->GetProgress(), 1.0f);
    EXPECT_EQ(www->GetETA(), 0.0);
  }
  Held ok(Get("/len/20"));
  const std::string headers = ok->GetResponseHeaders();
  EXPECT_NE(headers.find("Content-Length: 20\r\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("Status: HTTP/1.1 200 no error\r\n"), std::string::npos) << headers;
  EXPECT_EQ(ok->GetContentLength(), 20u);
  // The server announced the length, so the buffer was reserved once.
  EXPECT_EQ(ok->GetBufferReservations(), 1u);
  EXPECT_EQ(ok->GetType(), 1);
}

TEST_F(WebRequestTest, RequestsSendTheVersionBodyAndFirstOfCaseTwins) {
  // Two names that differ only in case: the first is sent, the second is dropped.
  Held get(Get("/echo", {{"Accept", "first"}, {"accept", "second"}}));
  const std::string text = Body(get.www);
  // rfind with position 0 looks only at the start, so this means "begins with".
  EXPECT_EQ(text.rfind("GET /echo\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nAccept: first\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("second"), std::string::npos);
  EXPECT_NE(text.find("\nX-Orvex-Version: 5.3.5z7\n"), std::string::npos);
  EXPECT_FLOAT_EQ(get->GetUploadProgress(), 1.0f);
  const std::string body(2000, 'p');
  Held post(Get("/echo", {}, body));
  const std::string echoed = Body(post.www);
  EXPECT_EQ(echoed.rfind("POST /echo\n", 0), 0u);
  // The echoed request ends its headers with a blank line; the 2 skips those two line feeds.
  EXPECT_EQ(echoed.substr(echoed.find("\n\n") + 2), body);
  EXPECT_FLOAT_EQ(post->GetUploadProgress(), 1.0f);
}

TEST_F(WebRequestTest, UploadProgressIsSentOverSizeUntilTheAnswerBegins) {
  // A request that never receives a byte: its progress is what the handler reports.
  Held www(WWW::Create("file:///nonexistent/orvex-web-upload", nullptr, 0, {}));
  www->BlockUntilDone();
  // Nothing was sent and nothing received, so the progress starts at 0.
  EXPECT_FLOAT_EQ(www->GetUploadProgress(), 0.0f);
  const std::string body(2000, 'u');
  // A handler made by hand for the finished request: what it is told as sent shows up in that
  // request's upload progress, here 500 / 2000 = 0.25.
  auto* upload = new iPhoneWWWUploadHandler(*static_cast<iPhoneWWW*>(www.www), body.data(), body.size());
  upload->OnBytesSent(500);
  EXPECT_FLOAT_EQ(www->GetUploadProgress(), 0.25f);
  upload->OnBytesSent(2000);
  EXPECT_FLOAT_EQ(www->GetUploadProgress(), 1.0f);
  // Puts the sent count back to a quarter, so that the 1 checked below can only come from the
  // answer having begun.
  upload->OnBytesSent(500);
  www->OnDataStarted(0);
  EXPECT_FLOAT_EQ(www->GetUploadProgress(), 1.0f);
  // Released while the request it refers to is still held.
  upload->Release();
  EXPECT_EQ(www->GetErrorCode(), 2);
}

TEST_F(WebRequestTest, CancelIsDoneAtOnceWithCode17AndNoData) {
  Held www(WWW::Create(server->URL("/drip/100000").c_str(), nullptr, 0, {}));
  // Comes right after creation, with no wait, while the long body is still on its way. The checks
  // that follow need no further polling: cancelling takes effect before the call returns.
  www->Cancel();
  EXPECT_TRUE(www->IsDownloadingDone());
  EXPECT_TRUE(www->IsDone());
  EXPECT_EQ(www->GetErrorCode(), 17);
  EXPECT_FALSE(www->IsDataReady());
  // Waiting after a cancel must return and must not make the data ready.
  www->BlockUntilDone();
  EXPECT_FALSE(www->IsDataReady());
}

// The engine thread polls fifty requests while their transfer threads run; some are cancelled, some
// released while running, the rest read once done.
TEST_F(WebRequestTest, ManyRequestsWithCancelsAndReleasesWhilePolled) {
  std::vector<WWW*> running;
  for (int i = 0; i < 50; ++i) {
    // Every third request gets a slow 400-byte body; the others get 1000 + i bytes, a different
    // length each, so a body handed to the wrong request would be noticed.
    const std::string path = i % 3 == 0 ? "/drip/400" : "/len/" + std::to_string(1000 + i);
    running.push_back(WWW::Create(server->URL(path).c_str(), nullptr, 0, {}));
  }
  for (int i = 0; i < 50; ++i) {
    // Ten requests are cancelled and seven released. Number 16 is both, cancelled first because
    // the pointer is gone after the release.
    if (i % 5 == 1) running[i]->Cancel();
    if (i % 7 == 2) {
      running[i]->Release();
      // The test gave up its only reference, so the empty slot keeps the polling loop away from
      // the object.
      running[i] = nullptr;
    }
  }
  // Goes round until a pass finds no unfinished request. Progress and headers are asked for before
  // IsDone, so that they are also read while the transfer threads are writing.
  for (bool pending = true; pending;) {
    pending = false;
    for (int i = 0; i < 50; ++i) {
      WWW* www = running[i];
      if (www == nullptr) continue;
      (void)www->GetProgress();
      (void)www->GetResponseHeaders();
      if (!www->IsDone()) {
        pending = true;
        continue;
      }
      // A cancel that came after the transfer had ended leaves its data ready.
      if (i % 5 == 1) {
        // The cancel code holds even if the transfer had already ended.
        EXPECT_EQ(static_cast<iPhoneWWW*>(www)->GetErrorCode(), 17);
      } else {
        EXPECT_TRUE(www->IsDataReady()) << i;
      }
      // Ready data must be complete: a cancelled request has either its whole body or none that
      // counts as ready.
      if (www->IsDataReady()) {
        EXPECT_EQ(Body(www), i % 3 == 0 ? Pattern(400) : Pattern(1000 + i)) << i;
      }
      www->Release();
      running[i] = nullptr;
    }
  }
}

// Done callbacks run from the delayed-call manager's frame step, as the player loop runs it.
class WebDoneTest : public WebRequestTest {
 protected:
  // Each test starts with a fresh clock and its own manager in the global slot, where the request
  // code looks for it.
  void SetUp() override {
    GetFrameClock() = FrameClock();
    m_Manager = static_cast<DelayedCallManager*>(
        ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotDelayedCallManager, m_Manager);
  }
  void TearDown() override {
    DestroySingleObject(m_Manager);
    SetManagerInContext(kManagerSlotDelayedCallManager, nullptr);
    GetFrameClock() = FrameClock();
  }
  void Frame() {
    // The count goes up before the update, because a call does not run in the frame in which it
    // was registered.
    ++GetFrameClock().frameCount;
    m_Manager->Update(kDelayedCallFrame);
  }
  DelayedCallManager* m_Manager = nullptr;
};

// Filled by the callback through the data pointer, so it has to outlive the pending call.
struct DoneProbe {
  int calls = 0;
  int cleanups = 0;
  WWW* releaseInCallback = nullptr;
};

TEST_F(WebDoneTest, CallbackRunsOnceInTheNextFrameAndMayReleaseTheLastReference) {
  // Already finished here, and yet the callback must wait for the next frame instead of running
  // inside CallWhenDone.
  WWW* www = Get("/len/10");
  DoneProbe probe;
  probe.releaseInCallback = www;
  WWW::CallWhenDone(
      www,
      [](Object*, void* data) {
        auto* p = static_cast<DoneProbe*>(data);
        ++p->calls;
        if (p->releaseInCallback != nullptr) p->releaseInCallback->Release();
        // Cleared so that a second run of the callback would be counted but would not release
        // twice.
        p->releaseInCallback = nullptr;
      },
      nullptr, &probe, [](void* data) { ++static_cast<DoneProbe*>(data)->cleanups; });
  // One reference is the test's, the other belongs to the pending call. It keeps the request alive
  // when the callback releases the test's reference.
  EXPECT_EQ(www->GetRefCount(), 2);
  EXPECT_EQ(probe.calls, 0);
  // An update without a new frame: the callback must not run yet.
  m_Manager->Update(kDelayedCallFrame);
  EXPECT_EQ(probe.calls, 0);
  Frame();
  EXPECT_EQ(probe.calls, 1);
  EXPECT_EQ(probe.cleanups, 1);
  // Only the probe is looked at from here on, as the request may be gone.
  Frame();
  EXPECT_EQ(probe.calls, 1);
}

TEST_F(WebDoneTest, CallbackWaitsForTheTransfer) {
  Held www(WWW::Create(server->URL("/drip/3000").c_str(), nullptr, 0, {}));
  struct Seen {
    WWW* www;
    int calls = 0;
    bool doneWhenCalled = false;
  } seen{www.www};
  WWW::CallWhenDone(
      www.www,
      [](Object*, void* data) {
        auto* s = static_cast<Seen*>(data);
        ++s->calls;
        // Stores the state at the time of the call; asking after the loop would not show whether
        // the callback came too early.
        s->doneWhenCalled = s->www->IsDone();
      },
      nullptr, &seen, nullptr);
  while (seen.calls == 0) Frame();
  // One more frame shows that the callback is not repeated.
  Frame();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_TRUE(seen.doneWhenCalled);
  EXPECT_EQ(Body(www.www), Pattern(3000));
}

}  // namespace
