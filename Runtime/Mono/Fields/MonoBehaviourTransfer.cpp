// The script component's transfers: its own fields, then its script's, which only the field serialization
// knows how to walk; the script component itself knows nothing of the field commands.
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/Fields/ScriptFieldValues.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

template <class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  PPtr<MonoScript> script(m_Script);
  transfer.Transfer(script, "m_Script", 0);
  transfer.Transfer(m_Name, "m_Name", 1);
  transfer.Align();
  if constexpr (TransferFunction::IsReading()) {
    // Reading the reference rebinds the behaviour, so the instance exists before its fields would be read;
    // an unchanged reference only checks for a missing script.
    SetScriptFromData(script);
  } else if constexpr (transfer_detail::StoresReferencesBack<TransferFunction>()) {
    if (transfer_detail::HandsReferencesBack(transfer)) SetScript(script);
  }
  // The base's transfer may have put another game object in place.
  if constexpr (TransferFunction::IsReading() || transfer_detail::StoresReferencesBack<TransferFunction>())
    RefreshDirectCalls();
  // The script's fields follow, when there is an instance to hold them. The matching reader looks up
  // their former names under the script's class name.
  if (ScriptingObjectPtr instance = GetInstance()) {
    ScriptingClassPtr klass = GetClass();
    if constexpr (requires { transfer.SetCurrentTypeName(""); })
      if (klass != nullptr) transfer.SetCurrentTypeName(ScriptingClassGetName(klass));
    if constexpr (TransferFunction::IsReading()) {
      ReadingBehaviourScope reading(GetInstanceID(), instance);
      TransferScriptFields(transfer, instance, klass, m_ScriptCache);
    } else {
      TransferScriptFields(transfer, instance, klass, m_ScriptCache);
    }
  }
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(MonoBehaviour)
