// System.Xml: the node tree, libxml2's parse of a text into it, and the compact text form of a tree.
// The parse never touches the network and never loads a document type's external definition or an
// external entity; an entity reference in the text is refused rather than guessed at.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <string>

#include "System.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "utils/StringUtils.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace {

using Node = System_Xml_XmlNode_o;
using Document = System_Xml_XmlDocument_o;
using List = System_Collections_ArrayList_o;

// Keeps an XML document as managed nodes, loads it from text and writes it back. LoadXml has
// libxml2 parse the text, and Convert copies that tree into nodes, after which the native one is
// freed. Nodes link both ways: a parent holds its children in a list and a child points to its
// parent, so Attach and Detach change both sides together. An owner pointer ties a node to its
// document and stops nodes of different documents from mixing. Write turns a subtree into text and
// follows the node type, for which these numbers stand.
enum Kind : int32_t {
  kElement = 1, kAttribute = 2, kText = 3, kCData = 4, kInstruction = 7, kComment = 8, kDocument = 9, kDocType = 10,
  kDeclaration = 17
};

// Null and the empty string both give an empty result, so a caller that must tell them apart has
// to test the pointer itself.
std::string Utf8(TravikString* text) {
  return text == nullptr ? std::string() : travik::utils::StringUtils::Utf16ToUtf8(TravikStringChars(text), static_cast<size_t>(text->length));
}
// Null stays null instead of becoming an empty string. Write depends on this for a document type:
// a null public id selects the SYSTEM form, and two null ids leave both forms out.
TravikString* Text(const char* utf8) { return utf8 == nullptr ? nullptr : travik::vm::String::NewLen(utf8, static_cast<uint32_t>(std::strlen(utf8))); }
TravikString* Text(const xmlChar* utf8) { return Text(reinterpret_cast<const char*>(utf8)); }

// The exception class is looked up in the System assembly, not in the core library that other
// helpers use, so that assembly is opened by name first.
[[noreturn]] void RaiseXml(const std::string& message) {
  const TravikAssemblyDefinition* system = travik_domain_assembly_open(travik_domain_get(), "System");
  travik::vm::Exception::Raise(travik::vm::Exception::FromNameMsg(travik_assembly_get_image(system), "System.Xml", "XmlException", message.c_str()));
}

// A document does not point to itself through _owner, so its own case is handled here. Comparisons
// between nodes go through this function to treat a document and its nodes alike.
Document* DocumentOf(Node* node) { return node->_type == kDocument ? reinterpret_cast<Document*>(node) : node->_owner; }

// Makes an unattached node. The casts rely on each node class beginning with the fields of the
// common node. The lists are not created here: a null list means no children or no attributes, and
// it is made when first needed.
template <class T = Node>
T* NewNode(TravikClass* klass, int32_t type, TravikString* name, Document* owner) {
  auto* node = reinterpret_cast<Node*>(travik::vm::Object::New(klass));
  System_Object_ctor(reinterpret_cast<TravikObject*>(node), nullptr);
  node->_type = type;
  node->_name = name;
  node->_owner = owner;
  return reinterpret_cast<T*>(node);
}

// A missing list counts as empty, so callers can loop without testing for null.
int32_t ChildCount(const Node* node) { return node->_children != nullptr ? node->_children->_size : 0; }
// Reads the list without a null test, so the index must first be checked against ChildCount.
Node* Child(Node* node, int32_t index) {
  return reinterpret_cast<Node*>(System_Collections_ArrayList_get_Item(node->_children, index, nullptr));
}

// Adds at the end and sets the back link. It does not remove the child from an earlier parent; a
// caller moving a node must call Detach first, or two lists would hold it.
void Attach(Node* parent, Node* child, TravikClass* listClass) {
  if (parent->_children == nullptr) {
    parent->_children = reinterpret_cast<List*>(travik::vm::Object::New(listClass));
    System_Collections_ArrayList_ctor(parent->_children, nullptr);
  }
  System_Collections_ArrayList_Add(parent->_children, reinterpret_cast<TravikObject*>(child), nullptr);
  child->_parent = parent;
}

// Finds the child by identity, not by name or value, so equal-looking siblings are left alone. A
// node without a parent is left as it is.
void Detach(Node* child) {
  Node* parent = child->_parent;
  if (parent == nullptr) return;
  for (int32_t i = 0; i < ChildCount(parent); ++i)
    if (Child(parent, i) == child) {
      // Removal shifts the later items down by one, so the loop has to stop here instead of going
      // on with i.
      System_Collections_ArrayList_RemoveAt(parent->_children, i, nullptr);
      break;
    }
  child->_parent = nullptr;
}

// Chooses which characters Append escapes. kRaw is for names, comments, CDATA and declarations,
// where an entity would be kept as literal text or is not allowed.
enum Escape { kRaw, kTextEscape, kAttributeEscape };

// The UTF-8 form of a text appended straight from its UTF-16 units (a lone surrogate as U+FFFD), with
// the markup characters of element text or of an attribute value escaped.
void Append(std::string& out, TravikString* text, Escape escape) {
  if (text == nullptr) return;
  const char16_t* units = TravikStringChars(text);
  const int32_t length = text->length;
  for (int32_t i = 0; i < length; ++i) {
    uint32_t c = units[i];
    // ASCII takes one byte and is the one range that can hold markup characters, so escaping is
    // settled here and the wider branches need no test for it.
    if (c < 0x80) {
      if (escape != kRaw) {
        if (c == '&') { out += "&amp;"; continue; }
        if (c == '<') { out += "&lt;"; continue; }
        // Escaped in element text so that the sequence ]]> cannot appear there; in an attribute
        // value it may stand as it is.
        if (c == '>' && escape == kTextEscape) { out += "&gt;"; continue; }
        // Write puts attribute values between double quotes, so a bare one would end the value
        // early. A single quote needs no escape.
        if (c == '"' && escape == kAttributeEscape) { out += "&quot;"; continue; }
      }
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair and steps over its second unit. For D83D DE00: 0x3D shifted left by
      // 10 is 0xF400, plus 0x200 and 0x10000 gives U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // Reached by a surrogate without its partner, including a high one at the very end of the
      // text. UTF-8 has no form for it, so the replacement character is written.
      c = 0xFFFD;
    }
    char bytes[4];
    int count;
    if (c < 0x800) {
      // Two bytes carry 5 and 6 bits: U+00E9 becomes C3 A9.
      bytes[0] = static_cast<char>(0xC0 | (c >> 6));
      bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
      count = 2;
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
      bytes[0] = static_cast<char>(0xE0 | (c >> 12));
      bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
      count = 3;
    } else {
      // Four bytes carry 3, 6, 6 and 6 bits: U+1F600 becomes F0 9F 98 80.
      bytes[0] = static_cast<char>(0xF0 | (c >> 18));
      bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
      count = 4;
    }
    out.append(bytes, static_cast<size_t>(count));
  }
}

// Appends the text of a node and, by recursion, of its subtree. No line breaks or indentation are
// added. An unknown node type writes nothing.
void Write(Node* node, std::string& out) {
  switch (node->_type) {
    case kDocument:
      for (int32_t i = 0; i < ChildCount(node); ++i) Write(Child(node, i), out);
      return;
    case kDeclaration: {
      auto* declaration = reinterpret_cast<System_Xml_XmlDeclaration_o*>(node);
      out += "<?xml version=\"";
      Append(out, declaration->_version, kRaw);
      out += "\"";
      // An empty or null encoding leaves the whole attribute out, as does an empty standalone
      // below. LoadXml and CreateXmlDeclaration store an empty string for a value that was not
      // given.
      if (declaration->_encoding != nullptr && declaration->_encoding->length > 0) {
        out += " encoding=\"";
        Append(out, declaration->_encoding, kRaw);
        out += "\"";
      }
      if (declaration->_standalone != nullptr && declaration->_standalone->length > 0) {
        out += " standalone=\"";
        Append(out, declaration->_standalone, kRaw);
        out += "\"";
      }
      out += "?>";
      return;
    }
    case kDocType: {
      auto* doctype = reinterpret_cast<System_Xml_XmlDocumentType_o*>(node);
      out += "<!DOCTYPE ";
      Append(out, node->_name, kRaw);
      // The ids are tested for null, not for length. A public id brings the system id with it, as
      // in <!DOCTYPE a PUBLIC "p" "s">; a system id alone gives <!DOCTYPE a SYSTEM "s">.
      if (doctype->_publicId != nullptr) {
        out += " PUBLIC \"";
        Append(out, doctype->_publicId, kRaw);
        out += "\" \"";
        Append(out, doctype->_systemId, kRaw);
        out += "\"";
      } else if (doctype->_systemId != nullptr) {
        out += " SYSTEM \"";
        Append(out, doctype->_systemId, kRaw);
        out += "\"";
      }
      if (doctype->_internalSubset != nullptr) {
        out += "[";
        Append(out, doctype->_internalSubset, kRaw);
        out += "]";
      }
      out += ">";
      return;
    }
    case kElement: {
      out += "<";
      Append(out, node->_name, kRaw);
      if (node->_attributes != nullptr)
        for (int32_t i = 0; i < node->_attributes->_size; ++i) {
          auto* attribute = reinterpret_cast<Node*>(System_Collections_ArrayList_get_Item(node->_attributes, i, nullptr));
          out += " ";
          Append(out, attribute->_name, kRaw);
          out += "=\"";
          Append(out, attribute->_value, kAttributeEscape);
          out += "\"";
        }
      // An element with no child nodes takes the short form <a />. One that has a text child with
      // empty text still counts as having a child and is written as <a></a>.
      if (ChildCount(node) == 0) {
        out += " />";
        return;
      }
      out += ">";
      for (int32_t i = 0; i < ChildCount(node); ++i) Write(Child(node, i), out);
      out += "</";
      Append(out, node->_name, kRaw);
      out += ">";
      return;
    }
    case kAttribute:
      Append(out, node->_name, kRaw);
      out += "=\"";
      Append(out, node->_value, kAttributeEscape);
      out += "\"";
      return;
    case kText: Append(out, node->_value, kTextEscape); return;
    case kCData:
      out += "<![CDATA[";
      Append(out, node->_value, kRaw);
      out += "]]>";
      return;
    case kComment:
      out += "<!--";
      Append(out, node->_value, kRaw);
      out += "-->";
      return;
    case kInstruction:
      out += "<?";
      Append(out, node->_name, kRaw);
      // The space is written just when data follows, so an instruction without data comes out as
      // <?name?>.
      if (node->_value != nullptr && node->_value->length > 0) {
        out += " ";
        Append(out, node->_value, kRaw);
      }
      out += "?>";
      return;
    default: return;
  }
}

// Gathers text and CDATA in document order and goes down into child elements; comments and
// instructions add nothing. For <a>x<b>y</b>z</a> the result is xyz.
void CollectText(Node* node, std::u16string& out) {
  for (int32_t i = 0; i < ChildCount(node); ++i) {
    Node* child = Child(node, i);
    if ((child->_type == kText || child->_type == kCData) && child->_value != nullptr)
      out.append(TravikStringChars(child->_value), static_cast<size_t>(child->_value->length));
    else if (child->_type == kElement)
      CollectText(child, out);
  }
}

// Tests for XML's four whitespace characters, so a no-break space counts as content. Null and
// empty text also give true.
bool WhitespaceOnly(const xmlChar* text) {
  for (const xmlChar* c = text; c != nullptr && *c != 0; ++c)
    if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') return false;
  return true;
}

// libxml2 keeps prefix and local name apart, while the managed nodes hold one string: prefix svg
// and name rect become svg:rect. Without a prefix the local name stands alone.
std::string QualifiedName(const xmlChar* prefix, const xmlChar* name) {
  std::string qualified;
  if (prefix != nullptr) qualified = std::string(reinterpret_cast<const char*>(prefix)) + ":";
  return qualified + reinterpret_cast<const char*>(name);
}

// The runtime classes a conversion needs, resolved once by the caller and passed down, so that the
// recursive helpers need no lookups of their own.
struct Classes {
  TravikClass* element;
  TravikClass* attribute;
  TravikClass* text;
  TravikClass* comment;
  TravikClass* instruction;
  TravikClass* declaration;
  TravikClass* doctype;
  TravikClass* list;
};

// The new attribute belongs to the document but to no element yet; AddAttribute sets that link.
Node* NewAttribute(const Classes& classes, Document* owner, const std::string& name, TravikString* value) {
  Node* attribute = NewNode(classes.attribute, kAttribute, Text(name.c_str()), owner);
  attribute->_value = value;
  return attribute;
}

// Appends without looking for an attribute of the same name; SetAttributeNode does that search
// before it calls this. An attribute's _parent is its element, though the element's child list
// does not contain it.
void AddAttribute(const Classes& classes, Node* element, Node* attribute) {
  if (element->_attributes == nullptr) {
    element->_attributes = reinterpret_cast<List*>(travik::vm::Object::New(classes.list));
    System_Collections_ArrayList_ctor(element->_attributes, nullptr);
  }
  System_Collections_ArrayList_Add(element->_attributes, reinterpret_cast<TravikObject*>(attribute), nullptr);
  attribute->_parent = element;
}

// Copies a chain of libxml2 siblings and their subtrees under parent, keeping their order. It
// raises on an entity reference, which can leave part of the tree attached; LoadXml clears that
// up.
void Convert(const Classes& classes, Document* owner, xmlDocPtr doc, xmlNodePtr first, Node* parent) {
  for (xmlNodePtr source = first; source != nullptr; source = source->next) {
    Node* node = nullptr;
    switch (source->type) {
      case XML_ELEMENT_NODE: {
        node = NewNode(classes.element, kElement, Text(QualifiedName(source->ns != nullptr ? source->ns->prefix : nullptr, source->name).c_str()), owner);
        // libxml2 keeps namespace declarations outside the attribute list, so they are turned back
        // into xmlns attributes here, or they would be missing when the tree is written. They come
        // ahead of the ordinary attributes: prefix x gives xmlns:x, and the default namespace
        // gives xmlns.
        for (xmlNsPtr ns = source->nsDef; ns != nullptr; ns = ns->next)
          AddAttribute(classes, node, NewAttribute(classes, owner, ns->prefix != nullptr ? "xmlns:" + std::string(reinterpret_cast<const char*>(ns->prefix)) : "xmlns", Text(ns->href)));
        for (xmlAttrPtr attribute = source->properties; attribute != nullptr; attribute = attribute->next) {
          // An attribute's value is a list of nodes in libxml2. The last argument, 1, asks for one
          // string with entity contents put in place. The result is a native copy, which is freed
          // once the managed string is made.
          xmlChar* value = xmlNodeListGetString(doc, attribute->children, 1);
          // An attribute written as a="" can come back as null here; it is stored as an empty
          // string.
          TravikString* text = Text(value != nullptr ? value : reinterpret_cast<const xmlChar*>(""));
          xmlFree(value);
          AddAttribute(classes, node, NewAttribute(classes, owner, QualifiedName(attribute->ns != nullptr ? attribute->ns->prefix : nullptr, attribute->name), text));
        }
        // The element is attached before its children are converted, and the continue below skips
        // the shared Attach at the end of the loop, which would add it a second time.
        Attach(parent, node, classes.list);
        Convert(classes, owner, doc, source->children, node);
        continue;
      }
      case XML_TEXT_NODE:
        // Whitespace between elements is dropped, so indentation does not show up as child nodes.
        // An element holding nothing but spaces loads without children and is written back in the
        // short form.
        if (WhitespaceOnly(source->content)) continue;
        node = NewNode(classes.text, kText, Text("#text"), owner);
        node->_value = Text(source->content);
        break;
      case XML_CDATA_SECTION_NODE:
        // CDATA uses the text class and differs in its type number. Whitespace inside it is kept,
        // unlike in ordinary text.
        node = NewNode(classes.text, kCData, Text("#cdata-section"), owner);
        node->_value = Text(source->content);
        break;
      case XML_COMMENT_NODE:
        node = NewNode(classes.comment, kComment, Text("#comment"), owner);
        node->_value = Text(source->content);
        break;
      case XML_PI_NODE:
        node = NewNode(classes.instruction, kInstruction, Text(source->name), owner);
        // An instruction without data gets an empty value, not null.
        node->_value = Text(source->content != nullptr ? source->content : reinterpret_cast<const xmlChar*>(""));
        break;
      case XML_DTD_NODE: {
        auto* dtd = reinterpret_cast<xmlDtdPtr>(source);
        auto* doctype = NewNode<System_Xml_XmlDocumentType_o>(classes.doctype, kDocType, Text(dtd->name), owner);
        doctype->_publicId = Text(dtd->ExternalID);
        doctype->_systemId = Text(dtd->SystemID);
        // With no declarations the subset stays null, and Write then leaves out the square
        // brackets.
        if (dtd->children != nullptr) {
          std::string subset;
          for (xmlNodePtr declaration = dtd->children; declaration != nullptr; declaration = declaration->next) {
            xmlBufferPtr buffer = xmlBufferCreate();
            // Each declaration is turned back into text by libxml2 and joined to the rest, so the
            // subset is rebuilt from the parsed form and its spacing may differ from the source.
            // The buffer is freed after its contents have been appended.
            xmlNodeDump(buffer, doc, declaration, 0, 0);
            subset.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
            xmlBufferFree(buffer);
          }
          doctype->_internalSubset = Text(subset.c_str());
        }
        node = reinterpret_cast<Node*>(doctype);
        break;
      }
      case XML_ENTITY_REF_NODE:
        // The parse options do not ask for entities to be replaced, so references to declared
        // entities arrive as nodes of their own. Predefined ones such as &amp; come as plain text
        // and do not end up here.
        RaiseXml("Reference to an entity '" + std::string(reinterpret_cast<const char*>(source->name)) + "' is not supported.");
      default:
        continue;
    }
    Attach(parent, node, classes.list);
  }
}

// Frees the native document and parser context on leaving scope, also when an exception passes
// through LoadXml. Either pointer may still be null if a step failed early.
struct ParsedDocument {
  xmlParserCtxtPtr context = nullptr;
  xmlDocPtr doc = nullptr;
  ~ParsedDocument() {
    if (doc != nullptr) xmlFreeDoc(doc);
    if (context != nullptr) xmlFreeParserCtxt(context);
  }
};

}  // namespace

TravikString* System_Xml_XmlNode_get_Name(Node* self, const MethodInfo*) { return self->_name; }
int32_t System_Xml_XmlNode_get_NodeType(Node* self, const MethodInfo*) { return self->_type; }
TravikString* System_Xml_XmlNode_get_Value(Node* self, const MethodInfo*) { return self->_value; }
void System_Xml_XmlNode_set_Value(Node* self, TravikString* value, const MethodInfo*) {
  // Elements and documents carry their text in child nodes, and a document type has its own
  // fields, so a value set on them would not show in the written text.
  if (self->_type == kElement || self->_type == kDocument || self->_type == kDocType)
    travik::vm::Exception::RaiseInvalidOperationException("Cannot set a value on a node of this type.");
  self->_value = value;
}
// An attribute does have its element in _parent, used to tell whether it is taken, but it reports
// no parent because it is not a child node.
Node* System_Xml_XmlNode_get_ParentNode(Node* self, const MethodInfo*) { return self->_type == kAttribute ? nullptr : self->_parent; }
Document* System_Xml_XmlNode_get_OwnerDocument(Node* self, const MethodInfo*) { return self->_type == kDocument ? nullptr : self->_owner; }

// The list is a live view: it keeps the node, not a copy of its children, so later changes to the
// tree show up in its count and items.
System_Xml_XmlNodeList_o* System_Xml_XmlNode_get_ChildNodes(Node* self, const MethodInfo*) {
  System_Xml_XmlNode_get_ChildNodes_ResolveUsages();
  auto* list = reinterpret_cast<System_Xml_XmlNodeList_o*>(travik::vm::Object::New(System_Xml_XmlNode_get_ChildNodes_use_listClass));
  list->_node = self;
  return list;
}

Node* System_Xml_XmlNode_get_FirstChild(Node* self, const MethodInfo*) { return ChildCount(self) > 0 ? Child(self, 0) : nullptr; }
bool System_Xml_XmlNode_get_HasChildNodes(Node* self, const MethodInfo*) { return ChildCount(self) > 0; }

TravikString* System_Xml_XmlNode_get_InnerText(Node* self, const MethodInfo*) {
  // Other node types give their own value, with null turned into an empty string, so callers get a
  // string either way.
  if (self->_type != kElement && self->_type != kDocument) return self->_value != nullptr ? self->_value : travik::vm::String::New("");
  std::u16string text;
  CollectText(self, text);
  return travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size()));
}

void System_Xml_XmlNode_set_InnerText(Node* self, TravikString* value, const MethodInfo*) {
  System_Xml_XmlNode_set_InnerText_ResolveUsages();
  // Nodes that cannot have children take the text as their value; the steps below are for elements
  // and documents.
  if (self->_type != kElement && self->_type != kDocument) {
    self->_value = value;
    return;
  }
  while (ChildCount(self) > 0) Detach(Child(self, 0));
  // Null or empty text leaves the node without children instead of adding an empty text node, so
  // an element is then written in its short form.
  if (value == nullptr || value->length == 0) return;
  Node* text = NewNode(System_Xml_XmlNode_set_InnerText_use_textClass, kText, travik::vm::String::New("#text"), DocumentOf(self));
  text->_value = value;
  // Goes through the public method, so its checks apply here as well.
  System_Xml_XmlNode_AppendChild(self, text, nullptr);
}

TravikString* System_Xml_XmlNode_get_OuterXml(Node* self, const MethodInfo*) {
  std::string out;
  // Reserves room up front to save repeated growth for common sizes; longer text still grows as
  // needed.
  out.reserve(4096);
  Write(self, out);
  return travik::vm::String::NewLen(out.data(), static_cast<uint32_t>(out.size()));
}

Node* System_Xml_XmlNode_AppendChild(Node* self, Node* newChild, const MethodInfo*) {
  // Resolves the list class that Attach needs if this is the parent's first child.
  System_Xml_XmlNode_AppendChild_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (newChild == nullptr) travik::vm::Exception::RaiseArgumentNullException("newChild");
  if (self->_type != kElement && self->_type != kDocument)
    travik::vm::Exception::RaiseInvalidOperationException("This node cannot have children.");
  if (newChild->_type == kAttribute || newChild->_type == kDocument)
    travik::vm::Exception::RaiseInvalidOperationException("The node cannot be inserted as a child.");
  // Nodes cannot move between documents, since _owner would go on naming the old one.
  if (DocumentOf(newChild) != DocumentOf(self))
    travik::vm::Exception::RaiseArgumentException("newChild", "The node to be inserted is from a different document context.");
  // The walk starts at the parent itself, so appending a node to itself is refused along with
  // appending an ancestor. Either would make a loop that Write and CollectText could not leave.
  for (Node* up = self; up != nullptr; up = up->_parent)
    if (up == newChild) travik::vm::Exception::RaiseArgumentException("newChild", "The node to be inserted is an ancestor of this node.");
  // Runs after the checks, so a refused call leaves the tree unchanged. Detaching first makes this
  // a move: with children a, b, c, appending a gives b, c, a.
  Detach(newChild);
  Attach(self, newChild, System_Xml_XmlNode_AppendChild_use_listClass);
  return newChild;
}

int32_t System_Xml_XmlNodeList_get_Count(System_Xml_XmlNodeList_o* self, const MethodInfo*) { return ChildCount(self->_node); }
Node* System_Xml_XmlNodeList_Item(System_Xml_XmlNodeList_o* self, int32_t index, const MethodInfo*) {
  // An index outside the list gives null instead of raising.
  return index >= 0 && index < ChildCount(self->_node) ? Child(self->_node, index) : nullptr;
}

System_Xml_XmlAttribute_o* System_Xml_XmlElement_SetAttributeNode(System_Xml_XmlElement_o* self, System_Xml_XmlAttribute_o* newAttr,
                                                                   const MethodInfo*) {
  System_Xml_XmlElement_SetAttributeNode_ResolveUsages();
  if (newAttr == nullptr) travik::vm::Exception::RaiseArgumentNullException("newAttr");
  auto* element = reinterpret_cast<Node*>(self);
  auto* attribute = reinterpret_cast<Node*>(newAttr);
  if (DocumentOf(attribute) != DocumentOf(element))
    travik::vm::Exception::RaiseArgumentException("newAttr", "The attribute is from a different document context.");
  // An attribute belongs to one element at a time. One already on this element passes and is found
  // in the loop below.
  if (attribute->_parent != nullptr && attribute->_parent != element)
    travik::vm::Exception::RaiseInvalidOperationException("The attribute is in use by another element.");
  // Only the list class is filled in, because AddAttribute uses no other.
  Classes classes{};
  classes.list = System_Xml_XmlElement_SetAttributeNode_use_listClass;
  // An attribute of the same name is replaced and handed back.
  if (element->_attributes != nullptr)
    for (int32_t i = 0; i < element->_attributes->_size; ++i) {
      auto* old = reinterpret_cast<Node*>(System_Collections_ArrayList_get_Item(element->_attributes, i, nullptr));
      // Setting the attribute that is already there changes nothing, and nothing was replaced.
      if (old == attribute) return nullptr;
      if (Utf8(old->_name) == Utf8(attribute->_name)) {
        // The replacement takes the old one's place in the list, so the order of attributes is
        // kept. Clearing the old link lets the replaced attribute be used on another element.
        System_Collections_ArrayList_set_Item(element->_attributes, i, reinterpret_cast<TravikObject*>(attribute), nullptr);
        attribute->_parent = element;
        old->_parent = nullptr;
        return reinterpret_cast<System_Xml_XmlAttribute_o*>(old);
      }
    }
  AddAttribute(classes, element, attribute);
  return nullptr;
}

TravikString* System_Xml_XmlElement_GetAttribute(System_Xml_XmlElement_o* self, TravikString* name, const MethodInfo*) {
  auto* element = reinterpret_cast<Node*>(self);
  // Names are compared as UTF-8 strings, prefix included and with case respected. The wanted name
  // is converted once, before the loop.
  const std::string wanted = Utf8(name);
  if (element->_attributes != nullptr)
    for (int32_t i = 0; i < element->_attributes->_size; ++i) {
      auto* attribute = reinterpret_cast<Node*>(System_Collections_ArrayList_get_Item(element->_attributes, i, nullptr));
      if (Utf8(attribute->_name) == wanted) return attribute->_value != nullptr ? attribute->_value : travik::vm::String::New("");
    }
  // A missing attribute gives the same empty string as an empty one, so the caller cannot tell the
  // two apart from this result.
  return travik::vm::String::New("");
}

TravikString* System_Xml_XmlDeclaration_get_Version(System_Xml_XmlDeclaration_o* self, const MethodInfo*) { return self->_version; }
TravikString* System_Xml_XmlDeclaration_get_Encoding(System_Xml_XmlDeclaration_o* self, const MethodInfo*) { return self->_encoding; }
TravikString* System_Xml_XmlDocumentType_get_PublicId(System_Xml_XmlDocumentType_o* self, const MethodInfo*) { return self->_publicId; }
TravikString* System_Xml_XmlDocumentType_get_SystemId(System_Xml_XmlDocumentType_o* self, const MethodInfo*) { return self->_systemId; }

void System_Xml_XmlDocument_ctor(Document* self, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
  auto* node = reinterpret_cast<Node*>(self);
  node->_type = kDocument;
  node->_name = travik::vm::String::New("#document");
}

void System_Xml_XmlDocument_set_XmlResolver(Document* self, System_Xml_XmlResolver_o* value, const MethodInfo*) { self->_resolver = value; }

System_Xml_XmlElement_o* System_Xml_XmlDocument_get_DocumentElement(Document* self, const MethodInfo*) {
  auto* node = reinterpret_cast<Node*>(self);
  // Skips the declaration, document type and comments that can stand before the root. An empty
  // document gives null.
  for (int32_t i = 0; i < ChildCount(node); ++i)
    if (Child(node, i)->_type == kElement) return reinterpret_cast<System_Xml_XmlElement_o*>(Child(node, i));
  return nullptr;
}

void System_Xml_XmlDocument_LoadXml(Document* self, TravikString* xml, const MethodInfo*) {
  System_Xml_XmlDocument_LoadXml_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (xml == nullptr) travik::vm::Exception::RaiseArgumentNullException("xml");
  // The old tree goes before the new text is parsed, so a failed load leaves the document empty,
  // not with its former contents. Null text is refused earlier, while the old tree is still in
  // place.
  auto* node = reinterpret_cast<Node*>(self);
  while (ChildCount(node) > 0) Detach(Child(node, 0));
  const std::string text = Utf8(xml);
  // libxml2 takes the size as an int, and the cast below must not cut it. The limit applies to
  // UTF-8 bytes, which can be more than the string's UTF-16 units.
  if (text.size() > INT32_MAX) RaiseXml("The document is too long.");
  xmlInitParser();
  ParsedDocument parsed;
  parsed.context = xmlNewParserCtxt();
  if (parsed.context == nullptr) travik::vm::Exception::RaiseOutOfMemoryException();
  // The encoding is given explicitly because the text has just been converted: a declaration that
  // names another encoding no longer describes these bytes. The options forbid network access and
  // keep libxml2 from printing errors itself.
  parsed.doc = xmlCtxtReadMemory(parsed.context, text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (parsed.doc == nullptr || !parsed.context->wellFormed) {
    const xmlError* error = xmlCtxtGetLastError(parsed.context);
    // The record belongs to the parser context, so its text is copied. libxml2 ends messages with
    // a line break, which is trimmed before the line number is added; without a record the fixed
    // sentence stands alone.
    std::string message = error != nullptr && error->message != nullptr ? error->message : "The document is not well formed.";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (error != nullptr) message += " Line " + std::to_string(error->line) + ".";
    RaiseXml(message);
  }
  const Classes classes{System_Xml_XmlDocument_LoadXml_use_elementClass,     System_Xml_XmlDocument_LoadXml_use_attributeClass,
                        System_Xml_XmlDocument_LoadXml_use_textClass,        System_Xml_XmlDocument_LoadXml_use_commentClass,
                        System_Xml_XmlDocument_LoadXml_use_instructionClass, System_Xml_XmlDocument_LoadXml_use_declarationClass,
                        System_Xml_XmlDocument_LoadXml_use_doctypeClass,     System_Xml_XmlDocument_LoadXml_use_listClass};
  // A declaration stands at the very start of the text, or there is none.
  if (text.compare(0, 5, "<?xml") == 0 && text.size() > 5 && (text[5] == ' ' || text[5] == '\t' || text[5] == '\r' || text[5] == '\n')) {
    // The test above wants whitespace after <?xml, so an instruction such as <?xml-stylesheet
    // ...?> is not taken for a declaration. libxml2 keeps the declaration as document fields, not
    // as a node, so its node is built here and attached ahead of the converted ones.
    auto* declaration = NewNode<System_Xml_XmlDeclaration_o>(classes.declaration, kDeclaration, travik::vm::String::New("xml"), self);
    declaration->_version = Text(parsed.doc->version);
    declaration->_encoding = Text(parsed.doc->encoding != nullptr ? parsed.doc->encoding : reinterpret_cast<const xmlChar*>(""));
    // libxml2 uses 1 for yes, 0 for no and negative numbers when nothing was stated; the last
    // become an empty string, which Write leaves out.
    declaration->_standalone = travik::vm::String::New(parsed.doc->standalone == 1 ? "yes" : parsed.doc->standalone == 0 ? "no" : "");
    Attach(node, reinterpret_cast<Node*>(declaration), classes.list);
  }
  // Conversion can raise partway, for example on an entity reference. The handler then detaches
  // what was built so far, so callers do not see half a document, and passes the same exception
  // on.
  try {
    Convert(classes, self, parsed.doc, parsed.doc->children, node);
  } catch (...) {
    while (ChildCount(node) > 0) Detach(Child(node, 0));
    throw;
  }
}

System_Xml_XmlDeclaration_o* System_Xml_XmlDocument_CreateXmlDeclaration(Document* self, TravikString* version, TravikString* encoding,
                                                                         TravikString* standalone, const MethodInfo*) {
  System_Xml_XmlDocument_CreateXmlDeclaration_ResolveUsages();
  if (version == nullptr || Utf8(version) != "1.0") travik::vm::Exception::RaiseArgumentException("version", "Wrong XML version information. The XML must match production \"VersionNum ::= '1.' [0-9]+\".");
  // Null counts as not given, like an empty string. Otherwise just the exact words yes and no
  // pass, so Yes is refused.
  const std::string alone = Utf8(standalone);
  if (!alone.empty() && alone != "yes" && alone != "no")
    travik::vm::Exception::RaiseArgumentException("standalone", "Wrong value for the XML declaration standalone attribute of '" "'.");
  auto* declaration = NewNode<System_Xml_XmlDeclaration_o>(System_Xml_XmlDocument_CreateXmlDeclaration_use_declarationClass, kDeclaration,
                                                           travik::vm::String::New("xml"), self);
  declaration->_version = version;
  // Stored as empty instead of null, the same form LoadXml uses for an encoding that was not
  // stated.
  declaration->_encoding = encoding != nullptr ? encoding : travik::vm::String::New("");
  declaration->_standalone = standalone != nullptr ? standalone : travik::vm::String::New("");
  return declaration;
}

System_Xml_XmlDocumentType_o* System_Xml_XmlDocument_CreateDocumentType(Document* self, TravikString* name, TravikString* publicId,
                                                                        TravikString* systemId, TravikString* internalSubset,
                                                                        const MethodInfo*) {
  System_Xml_XmlDocument_CreateDocumentType_ResolveUsages();
  if (name == nullptr || name->length == 0) travik::vm::Exception::RaiseArgumentException("name", "The document type needs a name.");
  auto* doctype = NewNode<System_Xml_XmlDocumentType_o>(System_Xml_XmlDocument_CreateDocumentType_use_doctypeClass, kDocType, name, self);
  // Stored as given, nulls included, because Write decides by null: a null subset writes no
  // brackets, while an empty one writes an empty pair.
  doctype->_publicId = publicId;
  doctype->_systemId = systemId;
  doctype->_internalSubset = internalSubset;
  return doctype;
}

System_Xml_XmlElement_o* System_Xml_XmlDocument_CreateElement(Document* self, TravikString* name, const MethodInfo*) {
  System_Xml_XmlDocument_CreateElement_ResolveUsages();
  if (name == nullptr || name->length == 0) travik::vm::Exception::RaiseArgumentException("name", "The local name for elements or attributes cannot be null or an empty string.");
  // The element belongs to this document but is not in its tree; AppendChild puts it there. The
  // other Create methods work the same way, and attributes go in through SetAttributeNode.
  return NewNode<System_Xml_XmlElement_o>(System_Xml_XmlDocument_CreateElement_use_elementClass, kElement, name, self);
}

System_Xml_XmlAttribute_o* System_Xml_XmlDocument_CreateAttribute(Document* self, TravikString* name, const MethodInfo*) {
  System_Xml_XmlDocument_CreateAttribute_ResolveUsages();
  if (name == nullptr || name->length == 0) travik::vm::Exception::RaiseArgumentException("name", "The local name for elements or attributes cannot be null or an empty string.");
  auto* attribute = NewNode<System_Xml_XmlAttribute_o>(System_Xml_XmlDocument_CreateAttribute_use_attributeClass, kAttribute, name, self);
  // A new attribute starts with an empty value, so reading it before it is set gives a string and
  // not null.
  reinterpret_cast<Node*>(attribute)->_value = travik::vm::String::New("");
  return attribute;
}

System_Xml_XmlText_o* System_Xml_XmlDocument_CreateTextNode(Document* self, TravikString* text, const MethodInfo*) {
  System_Xml_XmlDocument_CreateTextNode_ResolveUsages();
  auto* node = NewNode<System_Xml_XmlText_o>(System_Xml_XmlDocument_CreateTextNode_use_textClass, kText, travik::vm::String::New("#text"), self);
  // The text is kept unescaped; Write escapes it on output. Null is accepted and writes nothing.
  reinterpret_cast<Node*>(node)->_value = text;
  return node;
}

System_Xml_XmlComment_o* System_Xml_XmlDocument_CreateComment(Document* self, TravikString* data, const MethodInfo*) {
  System_Xml_XmlDocument_CreateComment_ResolveUsages();
  auto* node = NewNode<System_Xml_XmlComment_o>(System_Xml_XmlDocument_CreateComment_use_commentClass, kComment, travik::vm::String::New("#comment"), self);
  reinterpret_cast<Node*>(node)->_value = data;
  return node;
}
