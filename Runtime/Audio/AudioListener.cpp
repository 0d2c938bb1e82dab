/*
 * Keeps the kit's listener in step with a game object and puts the script filters beside it into
 * the manager's FX channel group. AddToManager registers the listener, attaches the filters and
 * sends the first attributes; afterwards either the normal or the fixed update pass sends them, as
 * the velocity update mode decides. Filters are also attached when a component is added to the
 * object. m_LastPosition carries the position from one update to the next, and the velocity comes
 * from the difference.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/BuiltInAudioFilter.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

// Directions of length 1e-5 or less carry no orientation: they become zero.
Vector3f NormalizedOrZero(const Vector3f& v) {
  const float length = Magnitude(v);
  return length > 1e-5f ? v / length : Vector3f{0.0f, 0.0f, 0.0f};
}

Transform* TransformOf(const Component& component) {
  GameObject* owner = component.GetGameObjectPtr();
  return owner != nullptr ? owner->GetTransform() : nullptr;
}

void HandleDidAddComponent(Object* receiver, int32_t, MessageData*) {
  // The handler is registered for the AudioListener class alone, which is what makes this cast
  // valid.
  static_cast<AudioListener*>(receiver)->AttachFilters();
}

constexpr const char* kListenerReportPath = "Runtime/Audio/AudioListener";

}  // namespace

AudioListener::~AudioListener() = default;

void AudioListener::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDAudioListener, Messages::kOnDidAddComponent, &HandleDidAddComponent,
                                     kClassIDComponent);
}

void AudioListener::AttachFilters() {
  GameObject* owner = GetGameObjectPtr();
  AudioManager* manager = GetAudioManagerPtr();
  if (owner == nullptr || manager == nullptr || manager->GetChannelGroup_FX_IgnoreVolume() == nullptr) return;
  for (int i = 0; i < owner->GetComponentCount(); ++i) {
    Component& component = owner->GetComponentAtIndex(i);
    if (component.GetCachedClassID() != kClassIDMonoBehaviour) continue;
    auto* dsp = reinterpret_cast<audiokit::DSP*>(static_cast<MonoBehaviour&>(component).GetOrCreateAudioFilterDSP());
    // FromDSP answers null for a null unit as well as for a foreign one, so behaviours without an
    // audio filter drop out at the next test.
    AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp);
    // A unit that a source is playing stays with that source; the remove below would otherwise
    // take it away.
    if (filter == nullptr || filter->m_PlayingSource != nullptr) continue;
    filter->m_AttachedListener = this;
    // The whole object is scanned again on each call, so a unit may already be in the group.
    // Removing it first means it is moved and not added twice.
    ReportKitErrorAt(kListenerReportPath, dsp->remove(), 165, "dsp->remove()");
    ReportKitErrorAt(kListenerReportPath, manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr), 166,
                     "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)");
  }
}

void AudioListener::ReleaseFilters() {
  GameObject* owner = GetGameObjectPtr();
  if (owner == nullptr) return;
  for (int i = 0; i < owner->GetComponentCount(); ++i) {
    Component& component = owner->GetComponentAtIndex(i);
    if (component.GetCachedClassID() != kClassIDMonoBehaviour) continue;
    // This includes a filter that a source is playing; Cleanup stops that source before it
    // releases the unit.
    if (AudioCustomFilter* filter = static_cast<MonoBehaviour&>(component).GetAudioCustomFilter()) filter->Cleanup();
  }
}

AudioListener* GetFirstAudioListener() {
  AudioManager* manager = GetAudioManagerPtr();
  // Only listeners join the manager's listener list.
  return manager != nullptr ? static_cast<AudioListener*>(manager->GetFirstListener()) : nullptr;
}

void AudioListener::AddToManager() {
  // The first velocity is then 0 unless the object moved.
  if (Transform* transform = TransformOf(*this)) m_LastPosition = transform->GetPosition();
  AudioManager* manager = GetAudioManagerPtr();
  if (manager == nullptr) return;
  manager->AddListener(*this);
  AttachFilters();
  Update3DAttributes();
}

void AudioListener::RemoveFromManager() {
  if (AudioManager* manager = GetAudioManagerPtr()) manager->RemoveListener(*this);
  // Done even when the manager is already gone, so the node does not stay linked in a list.
  playNode.RemoveFromList();
}

void AudioListener::PlaybackUpdate() {
  // Mode 0 means not yet decided. Whichever pass runs first with a game object settles it for
  // both, and the choice is then kept.
  if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
    m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObject());
  if (m_VelocityUpdateMode == 2) Update3DAttributes();
}

void AudioListener::PlaybackFixedUpdate() {
  if (m_VelocityUpdateMode == 0 && GetGameObjectPtr() != nullptr)
    m_VelocityUpdateMode = AudioManager::GetVelocityUpdateMode(GetGameObject());
  // Mode 1 belongs to this pass and mode 2 to PlaybackUpdate, so only one of them moves
  // m_LastPosition and the velocity spans that pass's own step.
  if (m_VelocityUpdateMode == 1) Update3DAttributes();
}

void AudioListener::Update3DAttributes() {
  Transform* transform = TransformOf(*this);
  if (transform == nullptr) return;
  const Vector3f position = transform->GetPosition();
  m_WorldToLocal = transform->GetWorldToLocalMatrix();
  TimeManager* time = GetTimeManagerPtr();
  // Velocity is the distance moved times the inverse time step: 0.5 units in a step of 0.02 s
  // gives 0.5 * 50 = 25 units per second. Without a time manager the factor is 1 and the velocity
  // is simply the distance moved.
  const float inverse = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
  const Vector3f velocity = (position - m_LastPosition) * inverse;
  const Vector3f up = NormalizedOrZero(transform->TransformDirection(Vector3f{0.0f, 1.0f, 0.0f}));
  const Vector3f forward = NormalizedOrZero(transform->TransformDirection(Vector3f{0.0f, 0.0f, 1.0f}));
  if (AudioManager* manager = GetAudioManagerPtr()) manager->SetListenerAttributes(position, velocity, up, forward);
  // Must come after the velocity is computed, which would otherwise be zero every time.
  m_LastPosition = position;
  // A low-pass filter beside the listener hears everything at distance 0: its curve's first key.
  GameObject* owner = GetGameObjectPtr();
  BuiltInAudioFilter* lowPass = owner != nullptr ? BuiltInAudioFilter::FindLowPass(*owner) : nullptr;
  AnimationCurve* curve = lowPass != nullptr ? lowPass->GetDistanceCurve() : nullptr;
  // A curve without keys leaves the cutoff as it is. With keys, the first one's value is applied
  // whatever its time: a first key of value 5000 gives a cutoff of 5000.
  if (curve != nullptr && curve->GetKeyCount() > 0) lowPass->ApplyCutoff(curve->GetKeys()[0].value);
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(AudioListener)
