/*
 * Runs a behaviour's audio-read script method as a kit unit. The main thread makes the unit in
 * Init, with the record itself as user data, and gives it up in Cleanup. The mixing thread enters
 * through ReadCallback, which copies a block into a managed array, invokes the script and copies
 * the array back to the output. The two threads share the enabled and in-callback flags as
 * atomics, and FromDSP leads from a unit back to its record.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include <cstring>
#include <mutex>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptBuffers.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"

namespace {

constexpr const char* kFilterReportPath = "Runtime/Audio/AudioCustomFilter";

// The manager while audio is on and its kit runs; null otherwise.
AudioManager* RunningManager() {
  AudioManager* manager = GetAudioManagerPtr();
  if (manager == nullptr || manager->m_DisableAudio || manager->GetKitSystem() == nullptr) return nullptr;
  return manager;
}

}  // namespace

AudioCustomFilter::AudioCustomFilter(MonoBehaviour& behaviour) : m_Behaviour(&behaviour) {
  // Published before Init makes the unit, so the callback finds the behaviour's actual state and
  // not the initial false.
  PublishEnabled();
  Init();
}

// The unit's user data is this record, so the unit must be gone before the record is, or the
// mixing thread would call into freed memory.
AudioCustomFilter::~AudioCustomFilter() { Cleanup(); }

void AudioCustomFilter::Init() {
  AudioManager* manager = GetAudioManagerPtr();
  if (manager == nullptr || manager->m_DisableAudio) return;
  // An existing unit is kept, bypass state included; a repeated call then only fetches the domain
  // again.
  if (m_DSP == nullptr) {
    audiokit::System* system = manager->GetKitSystem();
    if (system == nullptr) return;
    // Made here, on the main thread, so that the mixing thread only ever finds them.
    manager->GetScriptBuffers();
    audiokit::DSPDescription dspdesc{};
    dspdesc.read = &ReadCallback;
    dspdesc.userData = this;
    ReportKitErrorAt(kFilterReportPath, system->createDSP(&dspdesc, &m_DSP), 86,
                     "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)");
    // Silent until the behaviour's enabling lets audio through the script.
    if (m_DSP != nullptr) m_DSP->setBypass(true);
  }
  m_Domain = ScriptingDomainGet();
}

void AudioCustomFilter::Cleanup() {
  if (m_DSP == nullptr) return;
  // Its stop takes the unit off the source's main channel and clears m_PlayingSource.
  if (m_PlayingSource != nullptr) m_PlayingSource->Stop(true);
  m_PlayingSource = nullptr;
  ReportKitErrorAt(kFilterReportPath, m_DSP->release(), 107, "m_DSP->release()");
  // Null again, so a second Cleanup does nothing and a later GetOrCreateDSP makes a new unit.
  m_DSP = nullptr;
}

// Creation is tried again on each call while there is no unit, so a record constructed before the
// kit was running gets its unit later. The answer is still null when audio is disabled or the kit
// makes none.
audiokit::DSP* AudioCustomFilter::GetOrCreateDSP() {
  if (m_DSP == nullptr) Init();
  return m_DSP;
}

void AudioCustomFilter::PublishEnabled() {
  m_BehaviourEnabled.store(m_Behaviour->GetEnabled(), std::memory_order_relaxed);
}

AudioCustomFilter* AudioCustomFilter::FromDSP(audiokit::DSP* dsp) {
  if (dsp == nullptr) return nullptr;
  // Only this class's units read through its callback, so that names the user data's type.
  if (dsp->m_Description.read != &ReadCallback) return nullptr;
  void* data = nullptr;
  dsp->getUserData(&data);
  return static_cast<AudioCustomFilter*>(data);
}

audiokit::Result AudioCustomFilter::ReadCallback(audiokit::DSPState* state, float* in, float* out, unsigned length,
                                                 int inChannels, int) {
  void* data = nullptr;
  state->instance->getUserData(&data);
  auto* filter = static_cast<AudioCustomFilter*>(data);
  // A disabled behaviour leaves here, before the process lock or the managed runtime is touched.
  if (filter == nullptr || !filter->m_BehaviourEnabled.load(std::memory_order_relaxed)) return audiokit::kOK;
  AudioManager* manager = RunningManager();
  if (manager == nullptr) return audiokit::kOK;

  // Raised before the lock is taken, so the flag also covers the time spent waiting for another
  // script filter to finish.
  filter->m_InCallback.store(true, std::memory_order_relaxed);
  {
    // Declared before the lock and so destroyed after it: the thread is still attached when the
    // lock is released.
    ScopedThreadAttach attach(filter->m_Domain);
    AudioScriptBuffers& buffers = manager->GetScriptBuffers();
    std::lock_guard<std::recursive_mutex> lock(buffers.ProcessLock());
    // length counts samples per channel, while the array holds the channels together: 1024 with 2
    // channels gives 2048 floats.
    const int samples = static_cast<int>(length) * inChannels;
    MonoBehaviour& behaviour = *filter->m_Behaviour;
    ScriptingObjectPtr instance = behaviour.GetInstance();
    ScriptingMethodPtr method = behaviour.GetMethod(kScriptMethodAudioFilterRead);
    // Without a managed instance or the method no array is requested, and the null array then
    // skips the whole script call.
    ScriptingArrayPtr array = instance != nullptr && method != nullptr ? buffers.FilterArrayOfLength(samples) : nullptr;
    if (array != nullptr) {
      float* elements = static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
      std::memcpy(elements, in, static_cast<size_t>(samples) * sizeof(float));
      ScriptingInvocation invocation(method);
      invocation.target = instance;
      // The exception comes back through the invocation's out parameter and is logged below with
      // the behaviour's instance ID, so the invocation itself must not log it too.
      invocation.logException = false;
      invocation.arguments.AddArray(array);
      invocation.arguments.AddInt(inChannels);
      ScriptingExceptionPtr exception = nullptr;
      invocation.InvokeWithArgs(&exception, false);
      if (exception != nullptr)
        // The block passes as it came: the output already holds the input.
        LogScriptingException(exception, behaviour.GetInstanceID(), "");
      else
        std::memcpy(out, elements, static_cast<size_t>(samples) * sizeof(float));
    }
  }
  filter->m_InCallback.store(false, std::memory_order_relaxed);
  return audiokit::kOK;
}
