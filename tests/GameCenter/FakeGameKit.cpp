/*
 * Answers the kit's social requests from plain data fields that a test fills in, and holds each
 * answer back as a labelled piece of work. A request picks its error and usually copies its data
 * at once, then Post queues the completion. The work runs on a fresh thread when a test calls
 * Complete or CompleteAll, or on the worker threads if the constructor was given any. m_Mutex
 * guards the queue, the running count and the stop flag, and is released while a completion runs,
 * so a completion may make further requests. Errors handed out point into this object, which must
 * outlive their use.
 */
#include "GameCenter/FakeGameKit.h"

namespace gamecenter_test {

namespace {
const char* const kClassNames[] = {"GKLocalPlayer", "GKPlayer",      "GKScore",
                                   "GKAchievement", "GKAchievementDescription", "GKLeaderboard",
                                   "GKGameCenterViewController"};
}

FakeGameKit::FakeGameKit(int workerThreads) : m_Automatic(workerThreads > 0) {
  // Registration and the workers' start sit in the constructor's body, when every member is built,
  // since WorkerLoop uses the mutex and the queue at once.
  for (const char* name : kClassNames) KitRegisterGameKitClass(name, this);
  for (int i = 0; i < workerThreads; ++i) m_Workers.emplace_back([this] { WorkerLoop(); });
}

FakeGameKit::~FakeGameKit() {
  {
    // The flag is set under the lock so that a worker cannot miss it between testing its condition
    // and going to sleep. Workers still empty the queue before they return, and the class names
    // stay registered until they are joined. Without workers, completions still held are dropped
    // unrun.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stopping = true;
  }
  m_Changed.notify_all();
  for (std::thread& worker : m_Workers) worker.join();
  for (const char* name : kClassNames) KitRegisterGameKitClass(name, nullptr);
}

// The size is the same for every ID, so only the bytes tell images apart: "G:a" gives the three
// bytes of its own text.
KitGameKitImage FakeGameKit::PhotoOf(const std::string& id) {
  KitGameKitImage image;
  image.width = 96.75;
  image.height = 64.5;
  image.png.assign(id.begin(), id.end());  // stands for the bytes; only their identity is checked
  return image;
}

void FakeGameKit::Post(const std::string& label, std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Held.emplace_back(label, std::move(work));
  }
  // Workers and WaitIdle sleep on the same condition variable, so waking just one thread could
  // wake the wrong one.
  m_Changed.notify_all();
}

// Takes the lock itself, and std::mutex is not recursive, so callers must not hold it. The names
// looked up are not always the labels of held work: "friends" also fails the request labelled
// "friend IDs", and "report" fails "report a".
const KitGameKitError* FakeGameKit::ErrorFor(const std::string& request) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return failing.count(request) != 0 ? &m_Error : nullptr;
}

void FakeGameKit::WorkerLoop() {
  std::unique_lock<std::mutex> lock(m_Mutex);
  for (;;) {
    m_Changed.wait(lock, [this] { return m_Stopping || !m_Held.empty(); });
    // The wait ends with an empty queue only when the service is stopping.
    if (m_Held.empty()) return;
    auto work = std::move(m_Held.front().second);
    m_Held.pop_front();
    // Counted under the same lock that takes the work off the queue, so WaitIdle never sees an
    // empty queue and a zero count while a completion is about to run.
    ++m_Running;
    lock.unlock();
    work();
    lock.lock();
    --m_Running;
    m_Changed.notify_all();
  }
}

void FakeGameKit::WaitIdle() {
  std::unique_lock<std::mutex> lock(m_Mutex);
  // A running completion may post more work, and does so before its count drops, so both
  // conditions together mean that nothing is left. With no workers this blocks for as long as
  // anything is held.
  m_Changed.wait(lock, [this] { return m_Held.empty() && m_Running == 0; });
}

std::vector<std::string> FakeGameKit::Held() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  std::vector<std::string> labels;
  for (const auto& held : m_Held) labels.push_back(held.first);
  return labels;
}

bool FakeGameKit::Complete(const std::string& label) {
  std::function<void()> work;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Labels must match exactly, and the oldest match is taken, so equal labels complete in the
    // order they were asked.
    for (auto it = m_Held.begin(); it != m_Held.end(); ++it) {
      if (it->first != label) continue;
      work = std::move(it->second);
      m_Held.erase(it);
      break;
    }
  }
  if (!work) return false;
  // Runs without the lock, so the work can post new requests. The join means its effects are
  // visible to the caller on return.
  std::thread thread(work);
  thread.join();
  return true;
}

void FakeGameKit::CompleteAll() {
  for (;;) {
    // The list is read afresh on each pass because a completion can add to the queue, as when a
    // list of friends leads to photo requests.
    const std::vector<std::string> held = Held();
    if (held.empty()) return;
    Complete(held.front());
  }
}

void FakeGameKit::SetAuthenticateHandler(std::function<void(KitViewController*, const KitGameKitError*)> handler) {
  m_AuthenticateHandler = std::move(handler);
}

void FakeGameKit::AuthenticateWithCompletion(ErrorCompletion completion) { m_AuthenticateCompletion = std::move(completion); }

void FakeGameKit::FinishSignIn(bool success) {
  // Changes at once, before the held sign-in completion has run. The handler is copied, not moved,
  // so sign-in can finish more than once.
  authenticated = success;
  const KitGameKitError* error = success ? nullptr : &m_Error;
  if (olderForms) {
    auto completion = m_AuthenticateCompletion;
    Post("sign-in", [completion, error] { completion(error); });
    return;
  }
  auto handler = m_AuthenticateHandler;
  Post("sign-in", [handler, error] { handler(nullptr, error); });
}

void FakeGameKit::AskToShowSignInView() {
  auto handler = m_AuthenticateHandler;
  Post("sign-in", [handler, this] { handler(&signInView, nullptr); });
}

void FakeGameKit::LoadFriendIdentifiers(std::function<void(std::vector<std::string>, const KitGameKitError*)> completion) {
  const KitGameKitError* error = ErrorFor("friends");
  auto list = friends;
  Post("friend IDs", [completion, list, error] { completion(error != nullptr ? std::vector<std::string>() : list, error); });
}

void FakeGameKit::LoadFriendPlayers(PlayersCompletion completion) {
  std::vector<KitGameKitPlayer> list;
  // Every friend needs an entry in players, since at() throws std::out_of_range for an unknown ID.
  // LoadPlayers skips unknown IDs instead.
  for (const std::string& id : friends) list.push_back(players.at(id));
  const KitGameKitError* error = ErrorFor("friends");
  Post("friends", [completion, list, error] { completion(error != nullptr ? std::vector<KitGameKitPlayer>() : list, error); });
}

void FakeGameKit::LoadPhoto(const std::string& id, ImageCompletion completion) {
  // Failure is settled when the request is made, while the picture is looked up when it completes.
  // The image lives only for the length of the callback.
  const bool fails = withoutPhoto.count(id) != 0;
  Post("photo " + id, [completion, id, fails, this] {
    if (fails) {
      completion(nullptr, &m_Error);
      return;
    }
    const auto found = photos.find(id);
    const KitGameKitImage photo = found != photos.end() ? found->second : PhotoOf(id);
    completion(&photo, nullptr);
  });
}

void FakeGameKit::LoadPlayers(const std::vector<std::string>& ids, PlayersCompletion completion) {
  std::vector<KitGameKitPlayer> list;
  for (const std::string& id : ids)
    if (players.count(id) != 0) list.push_back(players.at(id));
  const KitGameKitError* error = ErrorFor("players");
  Post("players", [completion, list, error] { completion(list, error); });
}

void FakeGameKit::LoadAchievementDescriptions(
    std::function<void(std::vector<KitGameKitAchievementDescription>, const KitGameKitError*)> completion) {
  const KitGameKitError* error = ErrorFor("descriptions");
  auto list = descriptions;
  Post("descriptions", [completion, list, error] { completion(list, error); });
}

void FakeGameKit::LoadAchievementImage(const std::string& identifier, ImageCompletion completion) {
  const bool fails = withoutImage.count(identifier) != 0;
  Post("image " + identifier, [completion, identifier, fails, this] {
    if (fails) {
      completion(nullptr, &m_Error);
      return;
    }
    const KitGameKitImage image = PhotoOf(identifier);
    completion(&image, nullptr);
  });
}

void FakeGameKit::LoadAchievements(
    std::function<void(std::vector<KitGameKitAchievement>, const KitGameKitError*)> completion) {
  const KitGameKitError* error = ErrorFor("achievements");
  auto list = achievements;
  Post("achievements", [completion, list, error] { completion(list, error); });
}

void FakeGameKit::ReportAchievement(const KitGameKitAchievement& achievement, ErrorCompletion completion) {
  {
    // Recorded even when the report is set to fail.
    std::lock_guard<std::mutex> lock(m_Mutex);
    reportedAchievements.push_back(achievement);
  }
  const KitGameKitError* error = ErrorFor("report");
  Post("report " + achievement.identifier, [completion, error] { completion(error); });
}

void FakeGameKit::ResetAchievements(ErrorCompletion completion) {
  const KitGameKitError* error = ErrorFor("reset");
  Post("reset", [completion, error] { completion(error); });
}

void FakeGameKit::ReportScore(const KitGameKitScore& score, ErrorCompletion completion) {
  reportedScores.push_back(score);
  const KitGameKitError* error = ErrorFor("score");
  Post("score", [completion, error] { completion(error); });
}

void FakeGameKit::LoadScores(std::shared_ptr<KitGameKitLeaderboard> leaderboard,
                             std::function<void(std::vector<KitGameKitScore>, const KitGameKitError*)> completion) {
  scoreRequests.push_back({leaderboard->identifier, leaderboard->timeScope, leaderboard->playerScope,
                           leaderboard->rangeStart, leaderboard->rangeLength, leaderboard->playerIDs});
  const KitGameKitError* error = ErrorFor("scores");
  auto list = scores;
  auto local = localScore;
  // The captured shared pointer keeps the leaderboard alive until the completion runs. On success
  // its fields are filled in before the callback, and maxRange is the size of the whole list,
  // whatever range was asked for. On failure the board is left as it was.
  Post("scores", [leaderboard, completion, list, local, error] {
    if (error == nullptr) {
      leaderboard->localPlayerScore = local;
      leaderboard->maxRange = static_cast<uint32_t>(list.size());
      leaderboard->title = "Board " + leaderboard->identifier;
    }
    completion(error != nullptr ? std::vector<KitGameKitScore>() : list, error);
  });
}

}  // namespace gamecenter_test
