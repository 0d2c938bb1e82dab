#pragma once
// What the device tells about itself: identifiers, names, the system's name and version, the hardware
// model and the processor count. Each answer is read once and kept for the life of the process (a text
// that could not be read is asked for again next time); the texts are NUL-terminated UTF-8 copies owned
// here, never freed by callers. On this host the system is the kernel (uname), the device's name its
// host name.
//
// Main thread only.

// The processor count the system reports; kept only when positive (0 when it cannot tell).
int OrvexDeviceCPUCount();
// The hardware model identifier (the machine's architecture name here).
const char* OrvexDeviceModel();
// An identifier of this device for this application's vendor: the same text for every call and every
// run on the machine, different for another application identifier; null when the machine has no
// identity to derive it from.
const char* OrvexVendorIdentifier();
// The vendor identifier, kept separately.
const char* OrvexDeviceUniqueIdentifier();
const char* OrvexDeviceName();
const char* OrvexSystemName();
const char* OrvexSystemVersion();

// The device generation of a hardware model identifier ("iPhone5,3" 17, "iPad4,7" 23; any other phone,
// pad or pod 10001, 10002, 10003; anything else 0), and of this device's model: kept once known, 0
// asked again.
unsigned OrvexDeviceGenerationForModel(const char* model);
unsigned OrvexDeviceGeneration();
// The screen's dots per inch of a generation (0 for a generation without its density), and of this
// device's, kept.
float OrvexDPIForGeneration(unsigned generation);
float OrvexDeviceDPI();
// The generations whose screens take a stylus.
bool OrvexIsStylusTouchSupported();
// The user's first preferred language as a tag ("en-GB"): here the locale the environment names
// (LANGUAGE's first entry, LC_ALL, LC_MESSAGES, LANG), its territory after a hyphen; null when none is
// named or it is the plain C locale. Kept once known.
const char* OrvexSystemLanguage();
// Forgets the kept generation, density and language (tests).
void ResetDeviceFactsForTests();

// The machine identity the vendor identifier derives from (null: the system's own file); tests. Forgets
// the kept identifiers.
void SetDeviceIdentityFile(const char* path);
// The identifier for a machine identity and an application identifier: 8-4-4-4-12 upper-case hex digits.
const char* FormatVendorIdentifier(const char* machineIdentity, const char* applicationIdentifier, char out[37]);
