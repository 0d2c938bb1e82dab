/*
 * Turns each scripting hook call into one line of text, so a test can compare whole sequences of
 * calls as strings. The hooks in kRecorder format their arguments and pass the line to Record,
 * which appends it to a list shared under a mutex, since the service may complete on its own
 * threads. TakeEvents empties that list, and DrainFrames steps the callback queue and labels what
 * each step recorded. InstallRecorder has to run before the code under test, or its calls leave no
 * lines.
 */
#include "GameCenter/GameCenterTestSupport.h"

#include "Runtime/iOS/GameCenter.h"

namespace gamecenter_test {

namespace {

std::mutex gMutex;
std::vector<std::string> gEvents;

void Record(std::string line) {
  std::lock_guard<std::mutex> lock(gMutex);
  gEvents.push_back(std::move(line));
}

// A default image is written as its size alone, "76x76". Any other has its png bytes appended as
// text, which is readable because the tests' photos hold an identifier: "96x64 G:a".
std::string Image(const GameCenterImage& image) {
  std::string text = std::to_string(image.width) + "x" + std::to_string(image.height);
  if (!image.IsDefault()) text += " " + std::string(image.png.begin(), image.png.end());
  return text;
}

// The low word comes before the high one, so a value of 2^33 + 5 reads "5/2".
std::string Score(const GameCenterScoreData& s) {
  return s.leaderboardIdentifier + " " + std::to_string(s.valueLow) + "/" + std::to_string(s.valueHigh) + " @" +
         std::to_string(s.date) + " " + s.formattedValue + " " + s.playerID + " #" + std::to_string(s.rank);
}

// The initializers are matched by position, so they must keep the member order of
// GameCenterScriptingHooks.
const GameCenterScriptingHooks kRecorder = {
    [](const char* method) { Record(method); },
    [](const char* method, int32_t value) { Record(std::string(method) + " " + std::to_string(value)); },
    [](const char* method, const GameCenterUserProfileData& user, int32_t index) {
      Record(std::string(method) + " " + std::to_string(index) + " " + user.userName.value_or("<null>") + " " +
             user.userID.value_or("<null>") + (user.isFriend ? " friend " : " other ") + Image(user.image));
    },
    [](const char* method, const GameCenterImage& image, int32_t index) {
      Record(std::string(method) + " " + std::to_string(index) + " " + Image(image));
    },
    [](const char* method, const GameCenterAchievementDescriptionData& d, int32_t index) {
      Record(std::string(method) + " " + std::to_string(index) + " " + d.identifier + " " + d.title + " " +
             d.achievedDescription + " " + d.unachievedDescription + " hidden=" + std::to_string(d.hidden) +
             " points=" + std::to_string(d.points));
    },
    [](const char* method, const std::vector<GameCenterAchievementData>& list) {
      std::string line = std::string(method) + " [";
      // The percentage is cut to a whole number: 50.9 would read 50.
      for (const GameCenterAchievementData& a : list)
        line += " " + a.identifier + ":" + std::to_string(static_cast<int>(a.percentCompleted)) + ":" +
                std::to_string(a.completed) + ":" + std::to_string(a.hidden) + ":" + std::to_string(a.lastReportedDate);
      Record(line + " ]");
    },
    [](const char* method, const std::vector<GameCenterScoreData>& list) {
      std::string line = std::string(method) + " [";
      for (const GameCenterScoreData& s : list) line += " " + Score(s);
      Record(line + " ]");
    },
    [](ScriptingObject*, const std::vector<GameCenterScoreData>& list) {
      std::string line = "board.SetScores [";
      for (const GameCenterScoreData& s : list) line += " " + Score(s);
      Record(line + " ]");
    },
    [](ScriptingObject*, const GameCenterScoreData& s) { Record("board.SetLocalScore " + Score(s)); },
    [](ScriptingObject*, uint32_t range) { Record("board.SetMaxRange " + std::to_string(range)); },
    [](ScriptingObject*, const std::string& title) { Record("board.SetTitle " + title); },
};

}  // namespace

void InstallRecorder() {
  SetGameCenterScriptingHooks(kRecorder);
  // Drops lines left over from before, so a test starts with an empty list.
  TakeEvents();
}
void RemoveRecorder() { SetGameCenterScriptingHooks({}); }

std::vector<std::string> TakeEvents() {
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<std::string> events;
  // Swapping under the lock hands over and clears in one step, so a line recorded by another
  // thread lands either in this result or in the next.
  events.swap(gEvents);
  return events;
}

std::vector<std::string> DrainFrames() {
  std::vector<std::string> framed;
  // Lines recorded before the first step would also be labelled "frame 1", so tests take the
  // immediate ones first. A frame that records nothing still counts.
  for (int frame = 1; GameCenter::PendingCallbacks() != 0; ++frame) {
    GameCenter::ProcessCallbacks();
    for (const std::string& line : TakeEvents()) framed.push_back("frame " + std::to_string(frame) + ": " + line);
  }
  return framed;
}

}  // namespace gamecenter_test
