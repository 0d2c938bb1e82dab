#include "Runtime/Mono/MonoScript.h"

#include <cstring>

MonoScript::MonoScript(MemLabel label, CreationMode mode) : NamedObject(label, mode) {}

MonoScript::~MonoScript() = default;

void MonoScript::UpgradeAssemblyIdentifier() {
  if (m_AssemblyName == "Orvex Engine Special") {
    m_AssemblyName = "OrvexEngine.dll";
    m_Namespace = "OrvexEngine";
  } else if (m_AssemblyName == "Orvex Editor Special") {
    m_AssemblyName = "OrvexEditor.dll";
    m_Namespace = "OrvexEditor";
  } else {
    EngineString name("Assembly - ");
    name += m_AssemblyName;
    name += ".dll";
    m_AssemblyName = name;
  }
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(MonoScript)
