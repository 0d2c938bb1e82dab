#pragma once
// The "ears" of the scene: while live, it gives the kit's listener 0 its game object's position,
// velocity and orientation, once per frame, or per fixed step when the object or a parent carries a
// Rigidbody. Sources measure their distance to the first live listener's last position.
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class AudioListener : public AudioBehaviour, public AudioPlayback {
 public:
  using Super = AudioBehaviour;
  static constexpr int kStaticClassID = kClassIDAudioListener;

  AudioListener(MemLabel label, CreationMode mode) : AudioBehaviour(label, mode) { m_WorldToLocal.SetIdentity(); }
  ~AudioListener() override;

  int GetClassID() const override { return kClassIDAudioListener; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }

  void AddToManager() override;
  void RemoveFromManager() override;
  void PlaybackUpdate() override;
  void PlaybackFixedUpdate() override;

  void Update3DAttributes();
  // The script filters of the game object at the head of "FX_IgnoreVol", so that they process every
  // source played through the effect branch; a filter a source already holds stays with it.
  void AttachFilters();
  // The units of those filters go (audio shutdown); AttachFilters makes them again.
  void ReleaseFilters();
  static void InitializeClass();
  const Vector3f& GetLastPosition() const { return m_LastPosition; }
  const Matrix4x4f& GetWorldToLocal() const { return m_WorldToLocal; }
  int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

 private:
  Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
  int m_VelocityUpdateMode = 0;
  Matrix4x4f m_WorldToLocal;
};

// The first live listener of the audio manager, or null.
AudioListener* GetFirstAudioListener();
