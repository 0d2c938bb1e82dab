// The iOS notifications' fire dates and finalizers, and the ad views' engine-invoked events.
#include "HandleFinalizer.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "mscorlib/System/DelegateChain.h"
#include "vm/Runtime.h"

namespace ios_services {

using Local = OrvexEngine_iOS_LocalNotification_o;
using Remote = OrvexEngine_iOS_RemoteNotification_o;
// Converts notification fire dates between DateTime ticks and the seconds the natives use, and
// keeps the ad views' static events. The static constructor stores the ticks of a 2001 reference
// date; both fire-date accessors fetch it through LocalStatics, which has that constructor run
// first, and scale by the ticks in one second. For the ad events, macros generate the functions:
// add and remove replace the delegate chain in a static slot, and the Fire and Invoke functions
// walk a chain through Fire. The finalizers release the native object before the base finalizer
// runs.
constexpr double kFireDateTicksPerSecond = 10000000.0;

// Runs the static constructor before handing out the fields. Without that, a first access could
// read a reference of 0 ticks, and fire dates would be counted from year 1 instead of 2001.
OrvexEngine_iOS_LocalNotification_StaticFields* LocalStatics(TravikClass* klass) {
  travik::vm::Runtime::RunStaticConstructor(klass);
  return static_cast<OrvexEngine_iOS_LocalNotification_StaticFields*>(klass->staticFields);
}

// Takes an untyped pointer because each event has its own delegate type, while the walk needs just
// the common multicast layout.
void Fire(void* slot) {
  classlib::ForEachInvocation(slot, [](System_MulticastDelegate_o* entry) {
    // An entry without a method pointer has nothing to call and is skipped; the walk goes on to
    // the next.
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry);
  });
}

// Casts to the base delegate and back, so one helper serves all the slot types. Combining builds a
// chain and returns it rather than changing the current one, so the caller has to store the
// result. A null current gives just the added delegate.
template <typename Slot>
Slot* Combined(Slot* current, Slot* added) {
  return reinterpret_cast<Slot*>(System_Delegate_Combine(nullptr, reinterpret_cast<System_Delegate_o*>(current),
                                                         reinterpret_cast<System_Delegate_o*>(added), nullptr));
}
// The counterpart of Combined, whose result must be stored as well. Removing the last remaining
// handler returns null, which empties the slot; a handler that isn't in the chain leaves it as it
// was.
template <typename Slot>
Slot* Removed(Slot* current, Slot* removed) {
  return reinterpret_cast<Slot*>(System_Delegate_Remove(nullptr, reinterpret_cast<System_Delegate_o*>(current),
                                                        reinterpret_cast<System_Delegate_o*>(removed), nullptr));
}

}  // namespace ios_services

using ios_services::Combined;
using ios_services::Fire;
using ios_services::kFireDateTicksPerSecond;
using ios_services::LocalStatics;
using ios_services::Removed;

void OrvexEngine_iOS_LocalNotification_cctor(TravikObject*, const MethodInfo*) {
  OrvexEngine_iOS_LocalNotification_cctor_ResolveUsages();
  System_DateTime_t reference{};
  // Midnight on 1 January 2001 in UTC is 730485 days after 1 January of year 1, which makes
  // 631139040000000000 ticks.
  System_DateTime_ctor_Parts(&reference, 2001, 1, 1, 0, 0, 0, 1 /* Utc */, nullptr);
  // Writes to the static fields directly. LocalStatics would ask for the static constructor to
  // run, and this is that constructor.
  static_cast<OrvexEngine_iOS_LocalNotification_StaticFields*>(OrvexEngine_iOS_LocalNotification_cctor_use_notificationClass->staticFields)
      ->referenceDateTicks = System_DateTime_get_Ticks(&reference, nullptr);
}

void OrvexEngine_iOS_LocalNotification_ctor(OrvexEngine_iOS_LocalNotification_o* self, const MethodInfo*) { OrvexEngine_iOS_LocalNotification_InitWrapper(self, nullptr); }

void OrvexEngine_iOS_LocalNotification_Finalize(OrvexEngine_iOS_LocalNotification_o* self, const MethodInfo*) {
  // The lambda captures by reference, which is fine because ReleaseThenFinalize calls it before
  // returning.
  orvex_engine::ReleaseThenFinalize(reinterpret_cast<TravikObject*>(self), [&] { OrvexEngine_iOS_LocalNotification_Destroy(self, nullptr); });
}

System_DateTime_t OrvexEngine_iOS_LocalNotification_get_fireDate(OrvexEngine_iOS_LocalNotification_o* self, const MethodInfo*) {
  OrvexEngine_iOS_LocalNotification_get_fireDate_ResolveUsages();
  const int64_t reference = LocalStatics(OrvexEngine_iOS_LocalNotification_get_fireDate_use_notificationClass)->referenceDateTicks;
  const double seconds = OrvexEngine_iOS_LocalNotification_GetFireDate(self, nullptr);
  System_DateTime_t date{};
  // The scaling is done in double before the cast, so fractions of a second survive: 1.5 seconds
  // adds 15000000 ticks. The cast then drops whatever is smaller than one tick. Negative seconds
  // give a date before the reference.
  System_DateTime_ctor(&date, reference + static_cast<int64_t>(seconds * kFireDateTicksPerSecond), nullptr);
  return date;
}

void OrvexEngine_iOS_LocalNotification_set_fireDate(OrvexEngine_iOS_LocalNotification_o* self, System_DateTime_t value, const MethodInfo*) {
  OrvexEngine_iOS_LocalNotification_set_fireDate_ResolveUsages();
  const int64_t reference = LocalStatics(OrvexEngine_iOS_LocalNotification_set_fireDate_use_notificationClass)->referenceDateTicks;
  // The reference is in UTC, so the value has to be as well before the two are subtracted. For a
  // local time two hours ahead of UTC, 02:00 on 1 January 2001 becomes 00:00 and gives 0 seconds;
  // unconverted it would give 7200.
  System_DateTime_t universal = System_DateTime_ToUniversalTime(&value, nullptr);
  const int64_t ticks = System_DateTime_get_Ticks(&universal, nullptr);
  // Subtracted as integers first: tick counts of this size are beyond what a double holds exactly,
  // while the difference is far smaller. One minute after the reference is 600000000 ticks, hence
  // 60.0 seconds. Earlier dates give negative seconds.
  OrvexEngine_iOS_LocalNotification_SetFireDate(self, static_cast<double>(ticks - reference) / kFireDateTicksPerSecond, nullptr);
}

// Creates no native object, unlike the local notification's constructor, which calls InitWrapper.
void OrvexEngine_iOS_RemoteNotification_ctor(OrvexEngine_iOS_RemoteNotification_o* self, const MethodInfo*) { System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr); }

void OrvexEngine_iOS_RemoteNotification_Finalize(OrvexEngine_iOS_RemoteNotification_o* self, const MethodInfo*) {
  orvex_engine::ReleaseThenFinalize(reinterpret_cast<TravikObject*>(self), [&] { OrvexEngine_iOS_RemoteNotification_Destroy(self, nullptr); });
}

// The ad views: their natives release the views; the engine calls the Fire methods by name.
#define ORVEX_AD_STATICS(Class, klass) static_cast<OrvexEngine_iOS_##Class##_StaticFields*>((klass)->staticFields)
// Generates the add and remove functions of one event. ADBannerView with onBannerWasClicked gives
// OrvexEngine_iOS_ADBannerView_add_onBannerWasClicked and its remove twin. Each resolves its own
// usages before it reads the class, then writes the new chain back into the slot. Use is the
// ending of the use_ variable that holds the class, and must match the declared name.
#define ORVEX_AD_EVENT(Class, Event, Slot, Delegate, Use)                                                                   \
  void OrvexEngine_iOS_##Class##_add_##Event(TravikObject*, OrvexEngine_iOS_##Class##_##Delegate##_o* value, const MethodInfo*) { \
    OrvexEngine_iOS_##Class##_add_##Event##_ResolveUsages();                                                                \
    auto* statics = ORVEX_AD_STATICS(Class, OrvexEngine_iOS_##Class##_add_##Event##_use_##Use);                             \
    statics->Slot = Combined(statics->Slot, value);                                                                         \
  }                                                                                                                         \
  void OrvexEngine_iOS_##Class##_remove_##Event(TravikObject*, OrvexEngine_iOS_##Class##_##Delegate##_o* value, const MethodInfo*) { \
    OrvexEngine_iOS_##Class##_remove_##Event##_ResolveUsages();                                                             \
    auto* statics = ORVEX_AD_STATICS(Class, OrvexEngine_iOS_##Class##_remove_##Event##_use_##Use);                          \
    statics->Slot = Removed(statics->Slot, value);                                                                          \
  }
// Generates the function that raises one event. The chain is read from the static slot at the time
// of the call, so it reflects the handlers added and removed up to then.
#define ORVEX_AD_FIRE(Class, Method, Slot, Use)                                                       \
  void OrvexEngine_iOS_##Class##_##Method(TravikObject*, const MethodInfo*) {                         \
    OrvexEngine_iOS_##Class##_##Method##_ResolveUsages();                                             \
    Fire(ORVEX_AD_STATICS(Class, OrvexEngine_iOS_##Class##_##Method##_use_##Use)->Slot);             \
  }
// Generates a delegate type's Invoke. It walks the chain of the delegate it is called on, not a
// static slot, but through the same Fire.
#define ORVEX_AD_INVOKE(Class, Delegate)                                                                          \
  void OrvexEngine_iOS_##Class##_##Delegate##_Invoke(OrvexEngine_iOS_##Class##_##Delegate##_o* self, const MethodInfo*) { \
    Fire(self);                                                                                                    \
  }

// Each event takes one line of each kind: EVENT for its handlers, FIRE to raise it, INVOKE for its
// delegate type. The slot named in EVENT and FIRE must be the same, or handlers would be stored in
// one slot and another one raised. The banner's class variable ends in viewClass, the
// interstitial's in adClass.
ORVEX_AD_EVENT(ADBannerView, onBannerWasClicked, s_OnBannerWasClicked, BannerWasClickedDelegate, viewClass)
ORVEX_AD_EVENT(ADBannerView, onBannerWasLoaded, s_OnBannerWasLoaded, BannerWasLoadedDelegate, viewClass)
ORVEX_AD_EVENT(ADBannerView, onBannerFailedToLoad, s_OnBannerFailedToLoad, BannerFailedToLoadDelegate, viewClass)
ORVEX_AD_FIRE(ADBannerView, FireBannerWasClicked, s_OnBannerWasClicked, viewClass)
ORVEX_AD_FIRE(ADBannerView, FireBannerWasLoaded, s_OnBannerWasLoaded, viewClass)
ORVEX_AD_FIRE(ADBannerView, FireBannerFailedToLoad, s_OnBannerFailedToLoad, viewClass)
ORVEX_AD_INVOKE(ADBannerView, BannerWasClickedDelegate)
ORVEX_AD_INVOKE(ADBannerView, BannerWasLoadedDelegate)
ORVEX_AD_INVOKE(ADBannerView, BannerFailedToLoadDelegate)
ORVEX_AD_EVENT(ADInterstitialAd, onInterstitialWasLoaded, s_OnInterstitialWasLoaded, InterstitialWasLoadedDelegate, adClass)
ORVEX_AD_EVENT(ADInterstitialAd, onInterstitialWasViewed, s_OnInterstitialWasViewed, InterstitialWasViewedDelegate, adClass)
ORVEX_AD_FIRE(ADInterstitialAd, FireInterstitialWasLoaded, s_OnInterstitialWasLoaded, adClass)
ORVEX_AD_FIRE(ADInterstitialAd, FireInterstitialWasViewed, s_OnInterstitialWasViewed, adClass)
ORVEX_AD_INVOKE(ADInterstitialAd, InterstitialWasLoadedDelegate)
ORVEX_AD_INVOKE(ADInterstitialAd, InterstitialWasViewedDelegate)

void OrvexEngine_iOS_ADBannerView_Finalize(OrvexEngine_iOS_ADBannerView_o* self, const MethodInfo*) {
  // The native banner pointer is read when the lambda runs, inside the guarded release, so the
  // base finalizer follows even if destroying the banner raises.
  orvex_engine::ReleaseThenFinalize(reinterpret_cast<TravikObject*>(self),
                                    [&] { OrvexEngine_iOS_ADBannerView_Native_DestroyBanner(nullptr, self->nativeBanner, nullptr); });
}

void OrvexEngine_iOS_ADInterstitialAd_Finalize(OrvexEngine_iOS_ADInterstitialAd_o* self, const MethodInfo*) {
  orvex_engine::ReleaseThenFinalize(reinterpret_cast<TravikObject*>(self), [&] {
    // The native takes the stored pointer rather than the managed object, as the banner's does;
    // the notifications' Destroy calls take the object itself.
    OrvexEngine_iOS_ADInterstitialAd_Native_DestroyInterstitial(nullptr, self->nativeInterstitial, nullptr);
  });
}
