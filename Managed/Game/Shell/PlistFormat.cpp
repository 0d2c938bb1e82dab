// The property-list document: the writer (declaration, document type, root and one dict, each value's
// element chosen by its exact kind) and the reader (the root and its dict checked, key and value
// elements in pairs, repeated keys merged), over the class library's XML document.
#include <string>

#include "ShellSupport.h"
#include "vm/CoreClassTable.h"

using namespace game_shell;

namespace {

using Node = System_Xml_XmlNode_o;
using Document = System_Xml_XmlDocument_o;
using List = System_Collections_ArrayList_o;
using Holder = Game_Shell_PlistNode_o;
using travik::vm::g_CoreClasses;

// The class library's XmlNodeType value for an element; text, comments and other node kinds have
// different values.
constexpr int32_t kElementNode = 1;
// Float | AllowThousands: white space, a leading sign, a decimal point, an exponent and group separators.
constexpr int32_t kRealStyles = 1 | 2 | 4 | 32 | 128 | 64;

// An exact comparison, letter case included. The first test also makes two nulls equal, and the
// length test keeps the character comparison within both strings.
bool Same(TravikString* a, TravikString* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->length != b->length) return false;
  return std::char_traits<char16_t>::compare(TravikStringChars(a), TravikStringChars(b), static_cast<size_t>(a->length)) == 0;
}

TravikString* NameOf(Node* node) { return System_Xml_XmlNode_get_Name(node, nullptr); }
// Accepts null, so callers can pass a first child that may not exist. The node kind is tested as
// well as the name.
bool IsElement(Node* node, TravikString* name) {
  return node != nullptr && System_Xml_XmlNode_get_NodeType(node, nullptr) == kElementNode && Same(NameOf(node), name);
}
// Counts child nodes of every kind, not just elements. XmlDocument drops white space between
// elements by default, which is what lets ParseDict pair keys and values by position in an
// indented file.
int32_t ChildCount(Node* node) { return System_Xml_XmlNodeList_get_Count(System_Xml_XmlNode_get_ChildNodes(node, nullptr), nullptr); }
Node* ChildAt(Node* node, int32_t index) { return System_Xml_XmlNodeList_Item(System_Xml_XmlNode_get_ChildNodes(node, nullptr), index, nullptr); }
TravikString* InnerText(Node* node) { return System_Xml_XmlNode_get_InnerText(node, nullptr); }

Document* NewDocument() {
  auto* document = reinterpret_cast<Document*>(travik::vm::Object::New(PLIST_TEXT(documentClass)));
  System_Xml_XmlDocument_ctor(document, nullptr);
  // Without a resolver, the external definition named by the document type is not fetched. This
  // has to be set before a text is loaded or a document type is created.
  System_Xml_XmlDocument_set_XmlResolver(document, nullptr, nullptr);
  return document;
}

// A document has no owner document, so a null owner means that the node is the document itself.
// New nodes must come from the same document as their parent, or AppendChild raises.
Document* DocumentOf(Node* node) {
  Document* owner = System_Xml_XmlNode_get_OwnerDocument(node, nullptr);
  return owner != nullptr ? owner : reinterpret_cast<Document*>(node);
}

// Null text leaves the element empty, either for good, as with booleans, or to be filled through
// the returned node. Setting the text through InnerText escapes characters such as < and &, so
// keys and strings may contain them.
Node* AddElement(Node* parent, TravikString* name, TravikString* text) {
  auto* element = reinterpret_cast<Node*>(System_Xml_XmlDocument_CreateElement(DocumentOf(parent), name, nullptr));
  if (text != nullptr) System_Xml_XmlNode_set_InnerText(element, text, nullptr);
  System_Xml_XmlNode_AppendChild(parent, element, nullptr);
  return element;
}

// The holder carries a parsed value out of ParseValueElement, leaving the return value free to
// report success.
Holder* NewHolder(TravikObject* value) {
  auto* holder = reinterpret_cast<Holder*>(travik::vm::Object::New(PLIST_TEXT(nodeClass)));
  Game_Shell_PlistNode_ctor_Value(holder, value, nullptr);
  return holder;
}

List* NewList() {
  auto* list = reinterpret_cast<List*>(travik::vm::Object::New(PLIST_TEXT(listClass)));
  System_Collections_ArrayList_ctor(list, nullptr);
  return list;
}

// The document of a text, its root and its first child checked; errors logged with the given texts.
bool ParseDocumentText(Dict* dictionary, TravikString* text, TravikString* badRoot, TravikString* badFirst) {
  Document* document = NewDocument();
  // Malformed text raises here instead of returning; Read and ParseXmlText catch it and report
  // false.
  System_Xml_XmlDocument_LoadXml(document, text, nullptr);
  auto* root = reinterpret_cast<Node*>(System_Xml_XmlDocument_get_DocumentElement(document, nullptr));
  if (root == nullptr || !Same(NameOf(root), PLIST_TEXT(rootName))) {
    LogError(badRoot);
    return false;
  }
  // Only the root's first child is looked at, and anything after it is ignored. An empty root
  // gives null, which IsElement turns into the logged failure.
  Node* first = System_Xml_XmlNode_get_FirstChild(root, nullptr);
  if (!IsElement(first, PLIST_TEXT(dictName))) {
    LogError(badFirst);
    return false;
  }
  return Game_Shell_PlistStore_ParseDict(nullptr, dictionary, first, nullptr);
}

}  // namespace

// Builds the complete document in memory and hands over the bytes only at the end, so a value that
// cannot be written fails before the file is touched. A null key writes plain UTF-8; any other key
// selects encryption.
bool Game_Shell_PlistStore_Write(TravikObject*, Dict* dictionary, TravikString* path, TravikString* key, const MethodInfo*) {
  Document* document = NewDocument();
  Node* documentNode = reinterpret_cast<Node*>(document);
  // The order is fixed by XML: the declaration must come first, and the document type must precede
  // the root element.
  System_Xml_XmlNode_AppendChild(documentNode,
                                 reinterpret_cast<Node*>(System_Xml_XmlDocument_CreateXmlDeclaration(document, PLIST_TEXT(version), PLIST_TEXT(encoding), nullptr, nullptr)),
                                 nullptr);
  System_Xml_XmlNode_AppendChild(documentNode,
                                 reinterpret_cast<Node*>(System_Xml_XmlDocument_CreateDocumentType(document, PLIST_TEXT(rootName), PLIST_TEXT(publicId),
                                                                                                   PLIST_TEXT(systemId), nullptr, nullptr)),
                                 nullptr);
  auto* root = System_Xml_XmlDocument_CreateElement(document, PLIST_TEXT(rootName), nullptr);
  auto* attribute = System_Xml_XmlDocument_CreateAttribute(document, PLIST_TEXT(rootAttribute), nullptr);
  // The same text serves as the XML version in the declaration and as the root's attribute, so
  // changing it changes both.
  System_Xml_XmlNode_set_Value(reinterpret_cast<Node*>(attribute), PLIST_TEXT(version), nullptr);
  System_Xml_XmlElement_SetAttributeNode(root, attribute, nullptr);
  System_Xml_XmlNode_AppendChild(documentNode, reinterpret_cast<Node*>(root), nullptr);
  if (!Game_Shell_PlistStore_WriteDict(nullptr, dictionary, reinterpret_cast<Node*>(root), nullptr)) {
    LogError(Join(PLIST_TEXT(buildFailed), TextOf(AsObject(dictionary))));
    return false;
  }
  TravikString* text = System_Xml_XmlNode_get_OuterXml(documentNode, nullptr);
  TravikArray* bytes = key != nullptr
                           ? Game_Shell_XmlHelper_Encrypt(nullptr, text, key, nullptr)
                           : System_Text_UTF8Encoding_GetBytes(reinterpret_cast<System_Text_UTF8Encoding_o*>(System_Text_Encoding_get_UTF8(nullptr, nullptr)), text, nullptr);
  // A key the cipher refuses leaves nothing to write: the old file stays, and the caller hears of it.
  if (bytes == nullptr) {
    LogError(Join(PLIST_TEXT(cipherFailed), path));
    return false;
  }
  return Game_Shell_SaveManager_WriteBytesAtomically(nullptr, path, bytes, nullptr);
}

// Works in recursion with WriteValue, one level for each nested dictionary. The element is
// attached before it is filled, so a failure leaves a half-built tree, which Write discards.
bool Game_Shell_PlistStore_WriteDict(TravikObject*, Dict* dictionary, Node* parent, const MethodInfo*) {
  if (parent == nullptr) {
    LogError(PLIST_TEXT(noParent));
    return false;
  }
  Node* element = AddElement(parent, PLIST_TEXT(dictName), nullptr);
  bool written = true;
  ForEach(dictionary, [&](TravikString* key, TravikObject* value) {
    // ForEach has no early exit here, so after a failure the flag turns the remaining entries into
    // no-ops.
    if (!written) return;
    // The key element goes directly before its value's element; ParseDict relies on this pairing.
    AddElement(element, PLIST_TEXT(keyName), key);
    if (!Game_Shell_PlistStore_WriteValue(nullptr, dictionary, element, value, nullptr)) {
      LogError(Join(PLIST_TEXT(writeFailed), key));
      written = false;
    }
  });
  return written;
}

// The class is compared exactly, without regard to inheritance, so a kind not named here, an enum
// for example, is written as its text under the fallback name and read back as a string. A null
// value fails the whole write.
bool Game_Shell_PlistStore_WriteValue(TravikObject*, Dict* dictionary, Node* parent, TravikObject* value, const MethodInfo*) {
  if (value == nullptr) {
    LogError(PLIST_TEXT(nullValue));
    return false;
  }
  TravikClass* kind = value->klass;
  if (kind == g_CoreClasses.stringClass) {
    AddElement(parent, PLIST_TEXT(stringName), reinterpret_cast<TravikString*>(value));
  } else if (kind == g_CoreClasses.int16Class || kind == g_CoreClasses.int32Class || kind == g_CoreClasses.int64Class) {
    // The three widths share one element, so the width is lost: a 16-bit 5 is read back as a
    // 32-bit 5.
    AddElement(parent, PLIST_TEXT(integerName), TextOf(value));
  } else if (kind == g_CoreClasses.singleClass || kind == g_CoreClasses.doubleClass || kind == PLIST_TEXT(decimalClass)) {
    AddElement(parent, PLIST_TEXT(realName), TextOf(value));
  } else if (kind == PLIST_TEXT(dateClass)) {
    // Dates are written in universal time. The conversion produces a new value and leaves the
    // stored one as it was; a date of unspecified kind is taken as local time.
    System_DateTime_t universal = System_DateTime_ToUniversalTime(static_cast<System_DateTime_t*>(travik::vm::Object::Unbox(value)), nullptr);
    AddElement(parent, PLIST_TEXT(dateName), System_DateTime_ToString(&universal, PLIST_TEXT(dateFormat), nullptr, nullptr));
  } else if (kind == g_CoreClasses.booleanClass) {
    // The element's name carries the value, and the element stays empty.
    AddElement(parent, *static_cast<bool*>(travik::vm::Object::Unbox(value)) ? PLIST_TEXT(trueName) : PLIST_TEXT(falseName), nullptr);
  } else if (kind == PLIST_TEXT(dictionaryClass)) {
    return Game_Shell_PlistStore_WriteDict(nullptr, reinterpret_cast<Dict*>(value), parent, nullptr);
  } else if (kind == PLIST_TEXT(listClass)) {
    return Game_Shell_PlistStore_WriteArray(nullptr, dictionary, parent, reinterpret_cast<List*>(value), nullptr);
  } else {
    AddElement(parent, PLIST_TEXT(fallbackName), TextOf(value));
  }
  return true;
}

bool Game_Shell_PlistStore_WriteArray(TravikObject*, Dict* dictionary, Node* parent, List* list, const MethodInfo*) {
  // The element is added even for an empty list, so that it is read back as an empty list and not
  // lost.
  Node* element = AddElement(parent, PLIST_TEXT(arrayName), nullptr);
  // Items have no keys and keep their order. One item that cannot be written, such as a null,
  // fails the whole array and with it the document.
  for (int32_t i = 0; i < list->_size; ++i)
    if (!Game_Shell_PlistStore_WriteValue(nullptr, dictionary, element, System_Collections_ArrayList_get_Item(list, i, nullptr), nullptr)) return false;
  return true;
}

// The dictionary is cleared first, so its old entries are gone even when the file is missing. A
// failure halfway through parsing leaves the entries read so far, so the content counts only when
// the result is true.
bool Game_Shell_PlistStore_Read(TravikObject*, Dict* dictionary, TravikString* path, TravikString* key, const MethodInfo*) {
  Clear(dictionary);
  Log(Join(PLIST_TEXT(readStart), path, PLIST_TEXT(readEnd)));
  try {
    if (!System_IO_File_Exists(nullptr, path, nullptr)) return false;
    TravikString* text = nullptr;
    if (key != nullptr) {
      TravikArray* bytes = System_IO_File_ReadAllBytes(nullptr, path, nullptr);
      // An encrypted file without bytes is refused before decryption is tried.
      if (bytes == nullptr || bytes->length == 0) return false;
      text = Game_Shell_XmlHelper_Decrypt(nullptr, bytes, key, nullptr);
      // Null from the decryption means there is no text to parse and counts as a failed read.
      if (text == nullptr) return false;
    } else {
      text = System_IO_File_ReadAllText(nullptr, path, nullptr);
    }
    return ParseDocumentText(dictionary, text, Join(PLIST_TEXT(badRoot), path), Join(PLIST_TEXT(badFirst), path));
  } catch (const TravikExceptionWrapper&) {
    // File access, the XML loader and the number and date parsers raise on bad input; here that
    // becomes an ordinary failed read.
    return false;
  }
}

// Unlike Read, this does not clear the dictionary. The text is merged into what is already there,
// by the rules of StoreParsedValue.
bool Game_Shell_PlistStore_ParseXmlText(TravikObject*, Dict* dictionary, TravikString* text, const MethodInfo*) {
  try {
    return ParseDocumentText(dictionary, text, PLIST_TEXT(textBadRoot), PLIST_TEXT(textBadFirst));
  } catch (const TravikExceptionWrapper&) {
    return false;
  }
}

// Takes the children two at a time: of four children, 0 and 2 are keys, 1 and 3 their values. Each
// pair is stored as soon as it is parsed, so pairs before a bad one remain in the dictionary when
// this returns false.
bool Game_Shell_PlistStore_ParseDict(TravikObject*, Dict* dictionary, Node* element, const MethodInfo*) {
  if (element == nullptr) {
    LogError(PLIST_TEXT(noElement));
    return false;
  }
  if (!IsElement(element, PLIST_TEXT(dictName))) {
    LogError(Join(PLIST_TEXT(notDict), System_Xml_XmlNode_get_OuterXml(element, nullptr), Join(PLIST_TEXT(separator), NameOf(element))));
    return false;
  }
  const int32_t count = ChildCount(element);
  // An odd last child has no partner and is ignored.
  for (int32_t i = 0; i + 1 < count; i += 2) {
    Node* keyElement = ChildAt(element, i);
    if (!IsElement(keyElement, PLIST_TEXT(keyName))) {
      LogError(PLIST_TEXT(notKey));
      return false;
    }
    TravikString* key = InnerText(keyElement);
    // Each pair needs a fresh holder, because ParseArray appends to a list it finds in the holder;
    // a reused one would run two arrays together.
    Holder* holder = NewHolder(nullptr);
    if (!Game_Shell_PlistStore_ParseValueElement(nullptr, dictionary, ChildAt(element, i + 1), holder, nullptr)) {
      LogError(Join(Join(PLIST_TEXT(badValue), key), PLIST_TEXT(separator), System_Xml_XmlNode_get_OuterXml(element, nullptr)));
      return false;
    }
    if (!Game_Shell_PlistStore_StoreParsedValue(nullptr, dictionary, key, holder, nullptr)) {
      LogError(PLIST_TEXT(badStore));
      return false;
    }
  }
  return true;
}

// Chooses the value's kind by the element's name and puts the result into the holder. An unknown
// element gives false, while a malformed number or date raises and is caught in Read or
// ParseXmlText.
bool Game_Shell_PlistStore_ParseValueElement(TravikObject*, Dict* dictionary, Node* element, Holder* holder, const MethodInfo*) {
  if (element == nullptr) {
    LogError(PLIST_TEXT(noElement));
    return false;
  }
  if (System_Xml_XmlNode_get_NodeType(element, nullptr) == kElementNode) {
    TravikString* name = NameOf(element);
    if (Same(name, PLIST_TEXT(stringName)) || Same(name, PLIST_TEXT(fallbackName))) {
      holder->value = AsObject(InnerText(element));
      return true;
    }
    if (Same(name, PLIST_TEXT(integerName))) {
      holder->value = BoxInt(System_Int32_Parse(nullptr, InnerText(element), nullptr));
      return true;
    }
    if (Same(name, PLIST_TEXT(realName))) {
      // Every real is read back as a single, whichever of the three real kinds was written.
      // GetDouble converts it on reading.
      const float real = System_Single_Parse(nullptr, InnerText(element), kRealStyles, nullptr, nullptr);
      holder->value = travik::vm::Object::Box(g_CoreClasses.singleClass, &real);
      return true;
    }
    if (Same(name, PLIST_TEXT(dateName))) {
      // By default the parser turns a text that states its time zone into local time.
      holder->value = BoxDate(System_DateTime_Parse(nullptr, InnerText(element), nullptr));
      return true;
    }
    if (Same(name, PLIST_TEXT(trueName)) || Same(name, PLIST_TEXT(falseName))) {
      // Either name leads here, so testing for the true name alone settles the value.
      holder->value = BoxBool(Same(name, PLIST_TEXT(trueName)));
      return true;
    }
    if (Same(name, PLIST_TEXT(dictName))) {
      // The nested dictionary is filled on its own and joined with an existing one only later, in
      // StoreParsedValue. If its parsing fails, nothing of it reaches the outer dictionary.
      Dict* nested = NewDictionary();
      if (!Game_Shell_PlistStore_ParseDict(nullptr, nested, element, nullptr)) return false;
      holder->value = AsObject(nested);
      return true;
    }
    if (Same(name, PLIST_TEXT(arrayName))) return Game_Shell_PlistStore_ParseArray(nullptr, dictionary, element, holder, nullptr);
  }
  // Reached by an element with an unknown name and also by a node that is no element, such as a
  // comment in a value's place.
  LogError(Join(PLIST_TEXT(unknownElement), System_Xml_XmlNode_get_OuterXml(element, nullptr), Join(PLIST_TEXT(separator), NameOf(element))));
  return false;
}

bool Game_Shell_PlistStore_ParseArray(TravikObject*, Dict* dictionary, Node* element, Holder* holder, const MethodInfo*) {
  if (element == nullptr) {
    LogError(PLIST_TEXT(noElement));
    return false;
  }
  if (!IsElement(element, PLIST_TEXT(arrayName))) {
    LogError(Join(PLIST_TEXT(notArray), System_Xml_XmlNode_get_OuterXml(element, nullptr)));
    return false;
  }
  // The list is made before the children are read, so an empty array still yields a list. One
  // already in the holder is extended.
  if (holder->value == nullptr) holder->value = AsObject(NewList());
  auto* list = reinterpret_cast<List*>(holder->value);
  const int32_t count = ChildCount(element);
  for (int32_t i = 0; i < count; ++i) {
    // A separate holder for each item keeps nested arrays apart: an array holding [1, 2] and [3]
    // stays a list of two lists.
    Holder* item = NewHolder(nullptr);
    if (!Game_Shell_PlistStore_ParseValueElement(nullptr, dictionary, ChildAt(element, i), item, nullptr)) return false;
    System_Collections_ArrayList_Add(list, item->value, nullptr);
  }
  return true;
}

// Decides what a repeated key means. Two dictionaries are merged, two lists joined, and for other
// values the later one wins. With {a: 1, b: 2} stored, adding {b: 3, c: 4} under the same key
// gives {a: 1, b: 3, c: 4}. A null or empty key is refused.
bool Game_Shell_PlistStore_StoreParsedValue(TravikObject*, Dict* dictionary, TravikString* key, Holder* holder, const MethodInfo*) {
  if (key == nullptr || key->length == 0 || holder == nullptr) {
    LogError(PLIST_TEXT(emptyKey));
    return false;
  }
  TravikObject* added = holder->value;
  TravikObject* existing = Find(dictionary, key);
  if (existing == nullptr) {
    Store(dictionary, key, added);
    return true;
  }
  if (added != nullptr && existing->klass == added->klass) {
    if (IsDictionary(existing)) {
      bool merged = true;
      ForEach(reinterpret_cast<Dict*>(added), [&](TravikString* entryKey, TravikObject* entryValue) {
        if (!merged) return;
        // Goes through this same method, so deeper levels follow the same rules. The existing
        // dictionary is changed in place, and references to it held elsewhere see the merged
        // content.
        if (!Game_Shell_PlistStore_StoreParsedValue(nullptr, reinterpret_cast<Dict*>(existing), entryKey, NewHolder(entryValue), nullptr)) {
          LogError(Join(Join(PLIST_TEXT(mergeFailed), entryKey), PLIST_TEXT(separator),
                        Join(TextOf(entryValue), PLIST_TEXT(separator), TextOf(Find(reinterpret_cast<Dict*>(existing), entryKey)))));
          // Stops the merge but does not undo it: entries already merged stay in the existing
          // dictionary.
          merged = false;
        }
      });
      return merged;
    }
    if (existing->klass == PLIST_TEXT(listClass)) {
      auto* target = reinterpret_cast<List*>(existing);
      auto* items = reinterpret_cast<List*>(added);
      // The count is taken before anything is appended, so the loop ends even if both names refer
      // to the same list. With [1, 2] stored, adding [3] gives [1, 2, 3].
      const int32_t count = items->_size;
      for (int32_t i = 0; i < count; ++i) System_Collections_ArrayList_Add(target, System_Collections_ArrayList_get_Item(items, i, nullptr), nullptr);
      return true;
    }
    Store(dictionary, key, added);
    return true;
  }
  // Reached when the kinds differ, for example an integer stored first and a string read later.
  // The newer value still replaces the older one, and the call counts as a success.
  LogWarning(Join(Join(PLIST_TEXT(kindChanged), TextOf(added)), Join(PLIST_TEXT(replaces), TextOf(existing)), Join(PLIST_TEXT(underKey), key)));
  Store(dictionary, key, added);
  return true;
}
