// The kit's rolloff callback runs on the mixing thread and answers the attenuation of the source that
// owns the channel, while the main thread moves the sources and the listener, runs their 3D passes and
// starts and stops their channels. Run under the thread sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Audio/SoundTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace sound_manager_test {
namespace {

TEST_F(SoundManagerTest, TheRolloffCallbackOnTheMixingThreadReadsSourcesTheMainThreadMoves) {
  auto* clip = static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register));
  clip->m_Resource = m_Resource;
  clip->m_Frequency = 48000;
  clip->m_Channels = 1;
  clip->m_Length = 0.1f;
  std::vector<GameObject*> objects;
  auto make = [&](const char* name, float z) {
    GameObject* object = CreateGameObject(name);
    object->GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, z));
    object->Activate();
    objects.push_back(object);
    return object;
  };
  AddComponent(*make("listener", 0.0f), kClassIDAudioListener, nullptr, nullptr);
  std::vector<AudioSource*> sources;
  for (int i = 0; i < 4; ++i) {
    auto* source = static_cast<AudioSource*>(AddComponent(*make("source", 1.0f + i), kClassIDAudioSource, nullptr, nullptr));
    source->SetPlayOnAwake(false);
    source->SetClip(clip);
    source->m_Loop = true;
    source->SetSpatialBlend(1.0f);
    source->Play(0.0);
    sources.push_back(source);
  }
  m_Manager.Update();

  audiokit::System* system = m_Manager.GetKitSystem();
  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::thread mixer([&] {
    std::vector<float> out(256 * 2);
    while (!done.load()) {
      system->Mix(out.data(), 256);
      blocks.fetch_add(1);
    }
  });
  // The main thread's frames go on until the mixer has mixed a good many blocks beside them.
  for (int frame = 0; frame < 200 || blocks.load() < 200; ++frame) {
    AudioSource* source = sources[static_cast<size_t>(frame) % sources.size()];
    source->GetGameObject().GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, 1.0f + static_cast<float>(frame % 17)));
    objects[0]->GetTransform()->SetPosition(Vector3f(static_cast<float>(frame % 5), 0.0f, 0.0f));
    if (frame % 13 == 0) source->Stop(true);
    if (frame % 13 == 1) source->Play(0.0);
    if (frame % 7 == 0) source->PlayOneShot(*clip, 0.5f);
    m_Manager.Update();
  }
  done.store(true);
  mixer.join();
  // What the callback answers is the attenuation of each playing source's last pass.
  int playing = 0;
  for (AudioSource* source : sources) {
    if (!source->playNode.IsInList()) continue;
    ++playing;
    EXPECT_FLOAT_EQ(source->GetMixerAttenuation(), source->Calculate3DAttenuation());
  }
  EXPECT_GT(playing, 0);
  for (GameObject* object : objects) DestroyObjectImmediate(object, true);
  clip->ReleaseSound();
  DestroySingleObject(clip);
}

}  // namespace
}  // namespace sound_manager_test
