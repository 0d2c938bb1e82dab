#pragma once
// What the Game Center hands to scripts, written down as lines ("SetFriends 1 Bea G:b friend 76x76"),
// from whatever thread it comes; frames are the callback step run by the test.
#include <mutex>
#include <string>
#include <vector>

namespace gamecenter_test {

// Installs the recording hooks (and takes them out again).
void InstallRecorder();
void RemoveRecorder();
// The lines so far, and forgets them.
std::vector<std::string> TakeEvents();
// Runs frames of the callback step until the queue is empty; each line a frame delivers is prefixed
// "frame N: " (N from 1).
std::vector<std::string> DrainFrames();

}  // namespace gamecenter_test
