// Type names: the reader of the reflection syntax, names resolved to types, and the four formats the
// runtime writes them in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MetadataTestSupport.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/String.h"
#include "vm/Type.h"
#include "vm/TypeNameReader.h"

using travik::vm::Class;
using travik::vm::ParsedTypeName;
using travik::vm::Type;
using travik::vm::TypeNameReader;

namespace {

// One line per record: namespace|name|nested,...|assembly|culture|key|token|version|modifiers|(arguments)
std::string Describe(const ParsedTypeName& n) {
  // Puts a whole record into one string, so a test compares every part at once and a mismatch
  // prints readably. Empty parts still get their separator, which is why a bare name shows a row
  // of bars.
  std::string text = n.namespaceName + "|" + n.name + "|";
  for (size_t i = 0; i < n.nested.size(); ++i) text += (i ? "," : "") + n.nested[i];
  text += "|" + n.assemblyName + "|" + n.culture + "|" + n.publicKey + "|" + n.publicKeyToken + "|";
  // All four numbers are written even if the name had no version, which then reads 0.0.0.0.
  text += std::to_string(n.version[0]) + "." + std::to_string(n.version[1]) + "." + std::to_string(n.version[2]) +
          "." + std::to_string(n.version[3]) + "|";
  // Modifiers print as their stored numbers in reading order. In the table below "*[][,]&" gives
  // -1,1,2,0: pointer, rank one, rank two, by reference. "[*]" takes two entries, -2,1.
  for (size_t i = 0; i < n.modifiers.size(); ++i) text += (i ? "," : "") + std::to_string(n.modifiers[i]);
  text += "|(";
  // Each argument is a full record, so the function calls itself. Joining with ")(" inside one
  // outer pair gives every argument its own parentheses, and a name without arguments ends in
  // "()".
  for (size_t i = 0; i < n.typeArguments.size(); ++i) text += (i ? ")(" : "") + Describe(n.typeArguments[i]);
  return text + ")";
}

bool Parse(const std::string& text, ParsedTypeName* record) {
  // The reader gets a pointer and a length, so a NUL within the text doesn't end it. The caller
  // supplies the record, which should be a fresh one for each name.
  return TypeNameReader(text.data(), text.size(), record, false).ParseType(true);
}

TEST(TypeNameReaderTest, NamesParseToTheirParts) {
  struct Case {
    const char* text;
    const char* expected;  // Describe() of the record; null when the parse fails
  };
  // The number after the backquote is how many arguments the brackets must hold: "A.B`2" with two
  // parses, with one it fails. For nested types the counts are added, so "A`1+B`1" needs two.
  // Doubled brackets let an argument carry its own assembly, whose commas would otherwise separate
  // arguments. A key or token given as null leaves that part empty.
  const Case cases[] = {
      {"System.Int32", "System|Int32||||||0.0.0.0||()"},
      {"Int32", "|Int32||||||0.0.0.0||()"},
      {"  A.B.C", "A.B|C||||||0.0.0.0||()"},
      {"A.B`2[System.Int32, System.String]",
       "A|B`2||||||0.0.0.0||(System|Int32||||||0.0.0.0||())(System|String||||||0.0.0.0||())"},
      {"A.B`2[System.Int32]", nullptr},
      {"A.B`1[[System.Int32, mscorlib, Version=2.0.0.0, Culture=neutral, PublicKeyToken=null]]",
       "A|B`1||||||0.0.0.0||(System|Int32||mscorlib|neutral|||2.0.0.0||())"},
      {"N.Outer+Inner`1[System.Int32]", "N|Outer|Inner`1|||||0.0.0.0||(System|Int32||||||0.0.0.0||())"},
      {"N.A`1+B`1[[X],[Y]]", "N|A`1|B`1|||||0.0.0.0||(|X||||||0.0.0.0||())(|Y||||||0.0.0.0||())"},
      {"N.A`1+B`1[X]", nullptr},  // the arities add up: two arguments needed
      // Generic in generic, with an assembly inside and outside.
      {"L`1[[L`1[[System.Int32, corlib]], corlib]], App",
       "|L`1||App||||0.0.0.0||(|L`1||corlib||||0.0.0.0||(System|Int32||corlib||||0.0.0.0||()))"},
      {"System.Int32*[][,]&", "System|Int32||||||0.0.0.0|-1,1,2,0|()"},
      {"System.Int32[*]", "System|Int32||||||0.0.0.0|-2,1|()"},
      {"System.Int32[ ]", "System|Int32||||||0.0.0.0|1|()"},
      {"System.Int32&&", nullptr},
      {"System.Int32[]*", nullptr},
      {"System.Int32[x]", nullptr},
      {"System.Int32[,", nullptr},
      {"A`x", nullptr},
      {"A.", nullptr},
      {"", nullptr},
      {"   ", nullptr},
      {"A+", nullptr},
      {"A`1[", nullptr},
      {"A`1[[B]", nullptr},
      {"A`1[B", nullptr},
      {"A\\+B.C\\,D", "A\\+B|C\\,D||||||0.0.0.0||()"},
      {"T, Asm, Version=1.2.3.4, Culture=en, PublicKeyToken=0123456789abcdef, PublicKey=00ff",
       "|T||Asm|en|00ff|0123456789abcdef|1.2.3.4||()"},
      {"T, Asm, PublicKeyToken=null, PublicKey=null", "|T||Asm||||0.0.0.0||()"},
      {"T, Asm, PublicKeyToken=0123", nullptr},
      {"T, Asm, Version=1.2.3, Culture=neutral", nullptr},
      // A bad last property fails the name too: nothing half-read is taken for a parsed name.
      {"System.Int32, mscorlib, Version=1.2.3", nullptr},
      {"System.Int32, mscorlib, Foo=bar", nullptr},
      {"A`1[[B, Asm, Foo=bar]]", nullptr},
      {"T, Asm, Version", nullptr},
      {"T,", nullptr},
      {"T, ", nullptr},
  };
  for (const Case& c : cases) {
    // Made anew in each round, so that nothing from an earlier name can slip into the comparison.
    ParsedTypeName record;
    const bool parsed = Parse(c.text, &record);
    if (c.expected == nullptr) {
      // After a failed parse the record's content isn't checked, only printed, as it may have been
      // filled up to the point of failure.
      EXPECT_FALSE(parsed) << c.text << " gave " << Describe(record);
    } else {
      EXPECT_TRUE(parsed) << c.text;
      EXPECT_EQ(c.expected, Describe(record)) << c.text;
    }
  }
}

TEST(TypeNameReaderTest, ATokenWithANulFails) {
  // The record keeps the token as terminated text; a NUL inside would print back as a shorter token.
  ParsedTypeName record;
  // The length of 39 is needed because a string built from the literal alone would stop at the
  // NUL. The token has 7 digits, the NUL and 8 more digits, which is the 16 characters of a valid
  // token, so its length can't be what makes the parse fail.
  EXPECT_FALSE(Parse(std::string("T, Asm, PublicKeyToken=0123456\0" "89abcdef", 39), &record));
}

TEST(TypeNameReaderTest, BracketNestingIsBoundedInsteadOfExhaustingTheStack) {
  // Builds a generic name nested to the given depth: for 2 it is "A`1[[A`1[[B]]]]". The brackets
  // are balanced, so depth is the only thing that can make such a name fail.
  auto nestedName = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "A`1[[";
    text += "B";
    for (int i = 0; i < depth; ++i) text += "]]";
    return text;
  };
  ParsedTypeName atLimit;
  // The limit itself must still parse and one level more must not, which pins the bound from both
  // sides.
  EXPECT_TRUE(Parse(nestedName(TypeNameReader::kMaxNesting), &atLimit));
  ParsedTypeName pastLimit;
  EXPECT_FALSE(Parse(nestedName(TypeNameReader::kMaxNesting + 1), &pastLimit));
  // A script-given name of many thousand brackets fails quickly.
  ParsedTypeName huge;
  EXPECT_FALSE(Parse(nestedName(100000), &huge));
  // Here the brackets are never closed, so the name is malformed as well as deep. What counts is
  // that the reader comes back with a failure at all.
  EXPECT_FALSE(Parse(std::string("A`1[") + std::string(200000, '['), &huge));
}

TEST(TypeNameReaderTest, AssemblyNamesParseAlone) {
  ParsedTypeName record;
  // The leading blank is part of the test: it is skipped and doesn't end up in the assembly name.
  const std::string text = " mscorlib, Version=2.0.5.0, Culture=neutral";
  EXPECT_TRUE(TypeNameReader(text.data(), text.size(), &record, false).ParseAssembly());
  EXPECT_EQ("mscorlib", record.assemblyName);
  // Index 2 is the third number of the version, the 5 in 2.0.5.0.
  EXPECT_EQ(5, record.version[2]);
  EXPECT_EQ("neutral", record.culture);
  // Nothing at all, blanks only, a version with too few numbers, and a property that isn't known:
  // each must fail the assembly name as a whole.
  for (const char* bad : {"", "  ", "mscorlib, Version=1", "mscorlib, Other=1"}) {
    ParsedTypeName failed;
    EXPECT_FALSE(TypeNameReader(bad, strlen(bad), &failed, false).ParseAssembly()) << bad;
  }
}

// Adds two helpers to the started runtime: Resolve for names that should give a type, and Raised
// for records that should fail. Both ask for exceptions, so the reason for a failure isn't lost in
// a null result.
class TypeNameTest : public metadata_test::StartedRuntimeTest {
 protected:
  // The full identity of the core library as the runtime prints it. Expected names below are built
  // from it, so it has to match the library's metadata exactly.
  static constexpr const char* kCorlib = "mscorlib, Version=2.0.5.0, Culture=neutral, PublicKeyToken=7cec85d7bea7798e";

  // The type a name resolves to, the exception it raises reported as a failure.
  static const TravikType* Resolve(const std::string& text) {
    ParsedTypeName record;
    EXPECT_TRUE(Parse(text, &record)) << text;
    try {
      // The first flag asks for an exception on failure; with false the same call returns null, as
      // the tests for bad names show.
      return Class::FromParsedTypeName(record, true, false);
    } catch (const TravikExceptionWrapper& raised) {
      // Turns the exception into a test failure that names it, then gives null, so a caller must
      // check the pointer before using it.
      ADD_FAILURE() << text << " raised " << metadata_test::Describe(raised).name;
      return nullptr;
    }
  }

  static std::string Raised(const ParsedTypeName& record) {
    try {
      Class::FromParsedTypeName(record, true, false);
    } catch (const TravikExceptionWrapper& raised) {
      const metadata_test::Raised r = metadata_test::Describe(raised);
      return r.namespaceName + "." + r.name + ": " + r.message;
    }
    // Stands for a record that resolved after all. It matches none of the expected texts, so a
    // missing exception fails the comparison.
    return "nothing";
  }
};

TEST_F(TypeNameTest, ResolvedNamesPrintInEachFormat) {
  const std::string d = kCorlib;
  struct Case {
    // The first string is the name to resolve, the other four are what the resolved type must
    // print as.
    std::string text, il, reflection, fullName, assemblyQualified;
  };
  const std::string list = "System.Collections.Generic.List`1";
  // The formats differ mainly for nested and generic types. IL writes a dot for nesting and angle
  // brackets for arguments, reflection a plus and square brackets. The full name adds the assembly
  // to every argument but not to the type itself, which only the last format does. An open
  // definition shows its parameter T in the first two formats and leaves it out of the others.
  const Case cases[] = {
      {"Travik.Tests.Counter+Nested", "Travik.Tests.Counter.Nested", "Travik.Tests.Counter+Nested",
       "Travik.Tests.Counter+Nested", "Travik.Tests.Counter+Nested, " + d},
      {list + "[System.Int32]", "System.Collections.Generic.List<System.Int32>", list + "[System.Int32]",
       list + "[[System.Int32, " + d + "]]", list + "[[System.Int32, " + d + "]], " + d},
      {list, "System.Collections.Generic.List<T>", list + "[T]", list, list + ", " + d},
      // Generic in generic, made at run time: no such instance was generated.
      {list + "[[" + list + "[System.Int32], mscorlib]]",
       "System.Collections.Generic.List<System.Collections.Generic.List<System.Int32>>",
       list + "[" + list + "[System.Int32]]", list + "[[" + list + "[[System.Int32, " + d + "]], " + d + "]]",
       list + "[[" + list + "[[System.Int32, " + d + "]], " + d + "]], " + d},
      {list + "[System.String][]", "System.Collections.Generic.List<System.String>[]", list + "[System.String][]",
       list + "[[System.String, " + d + "]][]", list + "[[System.String, " + d + "]][], " + d},
      {"System.Int32[]", "System.Int32[]", "System.Int32[]", "System.Int32[]", "System.Int32[], " + d},
      {"System.Int32[,]", "System.Int32[,]", "System.Int32[,]", "System.Int32[,]", "System.Int32[,], " + d},
      {"System.Int32[*]", "System.Int32[*]", "System.Int32[*]", "System.Int32[*]", "System.Int32[*], " + d},
      {"System.Int32*", "System.Int32*", "System.Int32*", "System.Int32*", "System.Int32*, " + d},
      {"System.Int32&", "System.Int32&", "System.Int32&", "System.Int32&", "System.Int32&, " + d},
      {"System.Int32, mscorlib", "System.Int32", "System.Int32", "System.Int32", "System.Int32, " + d},
      {"<Module>", "<Module>", "<Module>", "<Module>", "<Module>, " + d},
  };
  for (const Case& c : cases) {
    const TravikType* type = Resolve(c.text);
    // Stops the test at once, since the lines below read through the type.
    ASSERT_NE(nullptr, type) << c.text;
    EXPECT_EQ(c.il, Type::GetName(type, Type::kNameFormatIL)) << c.text;
    EXPECT_EQ(c.reflection, Type::GetName(type, Type::kNameFormatReflection)) << c.text;
    EXPECT_EQ(c.fullName, Type::GetName(type, Type::kNameFormatFullName)) << c.text;
    EXPECT_EQ(c.assemblyQualified, Type::GetName(type, Type::kNameFormatAssemblyQualified)) << c.text;
    // The reflection and assembly-qualified names read back as the same type (a definition's parameter
    // list names no type).
    if (Class::IsGeneric(Class::FromType(type))) continue;
    for (const std::string& again :
         {Type::GetName(type, Type::kNameFormatReflection), Type::GetName(type, Type::kNameFormatAssemblyQualified)}) {
      const TravikType* reread = Resolve(again);
      ASSERT_NE(nullptr, reread) << again;
      // Compares class pointers, so reading a name back must lead to the same class and not to an
      // equal copy.
      EXPECT_EQ(Class::FromType(type), Class::FromType(reread)) << again;
      // One class has both a plain and a by-reference type, so equal classes don't prove that the
      // ampersand survived; this checks it separately.
      EXPECT_EQ(TravikTypeIsByRef(type), TravikTypeIsByRef(reread)) << again;
    }
  }
}

TEST_F(TypeNameTest, ModifiersGiveTheirClasses) {
  TravikClass* int32 = Get("System", "Int32");
  // Types are compared by address with the ones held in the class records, so resolving a name
  // must use those and not build its own.
  EXPECT_EQ(Class::GetArrayClass(int32, 1)->byValueType, Resolve("System.Int32[]"));
  // The star asks for the bounded kind of one-dimensional array, a different class from the plain
  // one above although both have rank 1.
  EXPECT_EQ(Class::GetBoundedArrayClass(int32, 1, true)->byValueType, Resolve("System.Int32[*]"));
  EXPECT_EQ(Class::GetPtrClass(int32)->byValueType, Resolve("System.Int32*"));
  EXPECT_EQ(int32->byReferenceType, Resolve("System.Int32&"));
  // Despite the variable's name this is the Counter class; the list of integers is the type of its
  // field "numbers", read at the end.
  TravikClass* listOfInt = Get("Travik.Tests", "Counter");
  ASSERT_NE(nullptr, listOfInt);
  // The generated instance is the one a name finds.
  const TravikType* generated = Class::FromType(Resolve("System.Collections.Generic.List`1[System.Int32]"))->byValueType;
  // Equal pointers here mean that the name led to the instance the field already uses and no
  // second one was made.
  EXPECT_EQ(Class::GetFieldFromName(listOfInt, "numbers")->type->data.genericClass, generated->data.genericClass);
}

TEST_F(TypeNameTest, BadNamesRaiseOrGiveNull) {
  ParsedTypeName missing;
  // The name itself is well formed and must parse, so the failure that follows can only come from
  // the lookup.
  ASSERT_TRUE(Parse("No.Such.Type", &missing));
  EXPECT_EQ(nullptr, Class::FromParsedTypeName(missing, false, false));
  // The prefix is 26 characters long: the exception's full name, a colon and a blank. The wording
  // after it isn't checked.
  EXPECT_EQ("System.TypeLoadException: ", Raised(missing).substr(0, 26));
  ParsedTypeName noAssembly;
  ASSERT_TRUE(Parse("System.Int32, NoSuchAssembly", &noAssembly));
  EXPECT_EQ(nullptr, Class::FromParsedTypeName(noAssembly, false, false));
  EXPECT_EQ("System.TypeLoadException: ", Raised(noAssembly).substr(0, 26));
  ParsedTypeName missingArgument;
  ASSERT_TRUE(Parse("System.Collections.Generic.List`1[No.Such]", &missingArgument));
  // A missing argument fails the whole name, even though List itself exists.
  EXPECT_EQ(nullptr, Class::FromParsedTypeName(missingArgument, false, false));
  // The reader checks the arity of bracketed arguments; a record put together by hand is checked again.
  ParsedTypeName twoArguments;
  ASSERT_TRUE(Parse("System.Collections.Generic.List`1[System.Int32]", &twoArguments));
  // Repeats the first argument, which leaves two arguments on a definition that takes one. The
  // reader would have refused such a text, so the record is changed after parsing.
  twoArguments.typeArguments.push_back(twoArguments.typeArguments[0]);
  EXPECT_EQ(
      "System.ArgumentException: The number of generic arguments provided doesn't equal the arity of the generic "
      "type definition.",
      Raised(twoArguments));
  ParsedTypeName wideRank;
  // Forty commas stand for an array of rank 41. The reader accepts that, and it is the resolving
  // step that refuses it.
  ASSERT_TRUE(Parse("System.Int32[" + std::string(40, ',') + "]", &wideRank));
  EXPECT_EQ(nullptr, Class::FromParsedTypeName(wideRank, false, false));
}

TEST_F(TypeNameTest, TypeQueries) {
  TravikClass* int32 = Get("System", "Int32");
  TravikClass* day = Get("System", "DayOfWeek");
  TravikClass* mixed = Get("Travik.Tests", "Mixed");
  EXPECT_FALSE(Type::IsReference(nullptr));
  EXPECT_TRUE(Type::IsReference(Get("System", "String")->byValueType));
  EXPECT_TRUE(Type::IsReference(Resolve("System.Collections.Generic.List`1[System.Int32]")));
  // Both this and the list above are generic instances; the answer depends on whether the
  // definition is a class or a value type.
  EXPECT_FALSE(Type::IsReference(Resolve("System.Nullable`1[System.Int32]")));
  EXPECT_TRUE(Type::IsStruct(mixed->byValueType));
  // A reference to a struct isn't itself a struct, so the by-reference type of the same class
  // gives the opposite answer.
  EXPECT_FALSE(Type::IsStruct(mixed->byReferenceType));
  // An enum is a value type too, but it isn't counted as a struct; only IsEnum below accepts it.
  EXPECT_FALSE(Type::IsStruct(day->byValueType));
  EXPECT_TRUE(Type::IsStruct(Resolve("System.Nullable`1[System.Int32]")));
  EXPECT_TRUE(Type::IsEnum(day->byValueType));
  // Compares the definition index and not the address, as the underlying type needn't be the same
  // record as the one held by Int32.
  EXPECT_EQ(int32->byValueType->data.typeDefinitionIndex, Type::GetUnderlyingType(day->byValueType)->data.typeDefinitionIndex);
  // A by-reference enum comes back unchanged and isn't replaced by its integer type.
  EXPECT_EQ(day->byReferenceType, Type::GetUnderlyingType(day->byReferenceType));
  EXPECT_EQ(int32, Type::GetClassOrElementClass(Resolve("System.Int32[]")));
  // The element class is found for both kinds of array, the plain one and the one with several
  // dimensions.
  EXPECT_EQ(int32, Type::GetClassOrElementClass(Resolve("System.Int32[,]")));
  EXPECT_FALSE(Type::IsSystemDecimal(int32->byValueType));
}

TEST_F(TypeNameTest, TypeFromNameQualifiesOnlyUnqualifiedNames) {
  TravikString* plain = travik::vm::String::New("N.T");
  // Without an assembly in the name, the given one is appended after a comma and a blank, version
  // included.
  EXPECT_EQ(u"N.T, Asm, Version=1.0.0.0", metadata_test::Chars(Type::GetTypeFromName(plain, "Asm, Version=1.0.0.0")));
  TravikString* qualified = travik::vm::String::New("N.T, Other");
  // Expects the same string object, not just equal text: a name that already has an assembly is
  // handed back untouched.
  EXPECT_EQ(qualified, Type::GetTypeFromName(qualified, "Asm"));
  TravikString* bad = travik::vm::String::New("N.T&&");
  // A text that doesn't parse is also handed back as it is, without an exception, and is left for
  // a later step to reject.
  EXPECT_EQ(bad, Type::GetTypeFromName(bad, "Asm"));
  EXPECT_EQ(nullptr, Type::GetTypeFromName(nullptr, "Asm"));
}

}  // namespace
