/*
 * Each Play builds a fresh graph player for the root and starts it; the manager then runs the
 * update step, and Stop or destruction gives the graph player up for release.
 */
#include "Runtime/Director/DirectorPlayer.h"

#include "Runtime/Objects/GameObjects/GameObject.h"

DirectorPlayer::~DirectorPlayer() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(DirectorPlayer)

void DirectorPlayer::ReleaseBeforeDestroy() {
  if (DirectorManager* manager = GetDirectorManagerPtr()) manager->RemovePlayer(this);
  if (m_GraphPlayer != nullptr) {
    m_GraphPlayer->Release();
    m_GraphPlayer = nullptr;
  }
}

void DirectorPlayer::AddUpdateSteps(dynamic_array<DirectorUpdateStep>& steps) {
  steps.push_back({&DirectorPlayer::ProcessFrameStep, 2});
}

void DirectorPlayer::RefreshBindings(FrameData&, Playable*, int32_t) {}

// Without a graph the time is dropped; a later Play does not pick it up.
void DirectorPlayer::SetTime(double time) {
  if (m_GraphPlayer != nullptr) m_GraphPlayer->SetTime(time);
}

double DirectorPlayer::GetTime() const { return m_GraphPlayer != nullptr ? m_GraphPlayer->GetTime() : 0.0; }

void DirectorPlayer::Play(Playable* root, void* userData) {
  Stop();
  m_GraphPlayer = NewObjectWithLabel<PlayableGraphPlayer>(kMemDirector, __FILE__, __LINE__);
  m_GraphPlayer->SetTimeMode(GetTimeMode());
  // Must precede Start, as the stage can only be set while the graph is not started.
  ApplyGraphUpdateStage();
  m_GraphPlayer->Bind(root, this, -1, userData);
  m_GraphPlayer->Start();
}

void DirectorPlayer::Stop() {
  if (m_GraphPlayer == nullptr) return;
  m_GraphPlayer->Release();
  // The manager frees the graph player once it has unregistered it, so only the pointer is dropped
  // here.
  m_GraphPlayer = nullptr;
}

void DirectorPlayer::ApplyGraphUpdateStage() {
  if (m_GraphPlayer != nullptr) m_GraphPlayer->SetUpdateStage(2);
}

// Static, since each entry of the group names its own player.
void DirectorPlayer::ProcessFrameStep(dynamic_array<DirectorRootEntry>& entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const DirectorRootEntry& entry = entries[i];
    RunProcessFramePass(entry.root, entry.graph->GetFrameData(), entry.player, static_cast<int32_t>(entry.outputIndex));
  }
}
