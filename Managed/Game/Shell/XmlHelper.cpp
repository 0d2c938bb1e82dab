// The property-list files' cipher (AES in the ECB mode with ISO 10126 padding, under the UTF-8 bytes of a
// key text) and the Base64 helpers. The cipher operations never raise: every failure comes back as null.
#include "ShellSupport.h"

using namespace game_shell;

namespace {

using Cipher = System_Security_Cryptography_RijndaelManaged_o;
using Transform = System_Security_Cryptography_RijndaelTransform_o;

// These two values are the numbers .NET's CipherMode and PaddingMode give to ECB and ISO 10126.
// Data encrypted under one pair can't be read back under another, so both directions share them.
constexpr int32_t kEcb = 2;
constexpr int32_t kIso10126 = 5;

System_Text_UTF8Encoding_o* Utf8Encoding() { return reinterpret_cast<System_Text_UTF8Encoding_o*>(System_Text_Encoding_get_UTF8(nullptr, nullptr)); }
System_Text_ASCIIEncoding_o* AsciiEncoding() { return reinterpret_cast<System_Text_ASCIIEncoding_o*>(System_Text_Encoding_get_ASCII(nullptr, nullptr)); }

// The whole of `data` through one final block of the cipher set up from the key text.
TravikArray* Transformed(TravikClass* cipherClass, TravikString* key, TravikArray* data, bool encrypt) {
  auto* cipher = reinterpret_cast<Cipher*>(travik::vm::Object::New(cipherClass));
  System_Security_Cryptography_RijndaelManaged_ctor(cipher, nullptr);
  // The key text's UTF-8 bytes are the key itself, with no hashing or stretching. They must come
  // to 16, 24 or 32 bytes; any other length raises here, which the callers turn into null.
  // Characters outside ASCII take more than one byte each, so count bytes, not characters.
  System_Security_Cryptography_RijndaelManaged_set_Key(cipher, System_Text_UTF8Encoding_GetBytes(Utf8Encoding(), key, nullptr), nullptr);
  System_Security_Cryptography_RijndaelManaged_set_BlockSize(cipher, 128, nullptr);
  System_Security_Cryptography_RijndaelManaged_set_Mode(cipher, kEcb, nullptr);
  System_Security_Cryptography_RijndaelManaged_set_Padding(cipher, kIso10126, nullptr);
  auto* transform = reinterpret_cast<Transform*>(encrypt ? System_Security_Cryptography_RijndaelManaged_CreateEncryptor(cipher, nullptr)
                                                         : System_Security_Cryptography_RijndaelManaged_CreateDecryptor(cipher, nullptr));
  // Encrypting always adds 1 to 16 bytes of padding: 20 bytes of text become 32, and 16 also
  // become 32. The filler is random, so equal texts needn't give equal output.
  TravikArray* result = System_Security_Cryptography_RijndaelTransform_TransformFinalBlock(transform, data, 0, static_cast<int32_t>(data->length), nullptr);
  System_Security_Cryptography_RijndaelTransform_Dispose(transform, nullptr);
  System_Security_Cryptography_RijndaelManaged_Dispose(cipher, nullptr);
  return result;
}

}  // namespace

TravikArray* Game_Shell_XmlHelper_Encrypt(TravikObject*, TravikString* text, TravikString* key, const MethodInfo*) {
  Game_Shell_XmlHelper_Encrypt_ResolveUsages();
  try {
    if (text == nullptr || key == nullptr) return nullptr;
    return Transformed(Game_Shell_XmlHelper_Encrypt_use_cipherClass, key, System_Text_UTF8Encoding_GetBytes(Utf8Encoding(), text, nullptr), true);
  } catch (const TravikExceptionWrapper&) {
    return nullptr;
  }
}

TravikString* Game_Shell_XmlHelper_Decrypt(TravikObject*, TravikArray* bytes, TravikString* key, const MethodInfo*) {
  Game_Shell_XmlHelper_Decrypt_ResolveUsages();
  try {
    if (bytes == nullptr || key == nullptr) return nullptr;
    TravikArray* plain = Transformed(Game_Shell_XmlHelper_Decrypt_use_cipherClass, key, bytes, false);
    // Only the pad count in the last byte can be checked, so a wrong key usually ends in null but
    // may now and then yield garbled text. A non-null result doesn't prove the key was right.
    return System_Text_UTF8Encoding_GetString(Utf8Encoding(), plain, nullptr);
  } catch (const TravikExceptionWrapper&) {
    return nullptr;
  }
}

// Works for ASCII text only: other characters turn into '?' before encoding, so "é" gives "Pw==".
// Nothing is caught here, unlike in the cipher pair.
TravikString* Game_Shell_XmlHelper_ToBase64(TravikObject*, TravikString* text, const MethodInfo*) {
  return System_Convert_ToBase64String(nullptr, System_Text_ASCIIEncoding_GetBytes(AsciiEncoding(), text, nullptr), nullptr);
}

// Malformed Base64 raises to the caller instead of returning null, and decoded bytes above 127
// come out as '?'.
TravikString* Game_Shell_XmlHelper_FromBase64(TravikObject*, TravikString* text, const MethodInfo*) {
  return System_Text_ASCIIEncoding_GetString(AsciiEncoding(), System_Convert_FromBase64String(nullptr, text, nullptr), nullptr);
}
