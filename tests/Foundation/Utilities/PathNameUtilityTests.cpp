/*
 * Checks the path string helpers against exact expected results: joining, extensions, parent and
 * component splitting, slash handling, prefix skipping and normalization below a root. Table rows
 * hold inputs with their results, and the loops print the input when a row fails. The rows with
 * empty strings, doubled slashes and leading or trailing slashes fix the edge behaviour callers
 * get, so changing one changes the contract. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace {

// Row for the joining test: two inputs and the joined result.
struct TwoArgCase {
  const char* a;
  const char* b;
  const char* expected;
};

// Row for helpers that turn one path into one string; an empty result is written as "" and never
// as null.
struct OneArgCase {
  const char* path;
  const char* expected;
};

// A join drops at most one slash from each side and puts one at the seam, so "a/" and "//b" keep a
// double slash. If either side is empty the other comes back unchanged, including its slashes.
TEST(PathNameUtility, JoinPathTable) {
  const TwoArgCase cases[] = {
      {"a/", "/b", "a/b"}, {"a", "b", "a/b"},   {"a/", "b", "a/b"},  {"a", "/b", "a/b"},
      {"", "b", "b"},      {"a", "", "a"},      {"", "", ""},        {"a/", "//b", "a//b"},
      {"", "/b", "/b"},    {"a/", "", "a/"},    {"/", "/", "/"},     {"dir/sub", "file.txt", "dir/sub/file.txt"},
  };
  for (const TwoArgCase& c : cases) {
    EXPECT_EQ(JoinPath(c.a, c.b), c.expected) << c.a << " + " << c.b;
    // Longer than any expected result, so text left over from before would make the comparison
    // fail.
    EngineString out("previous contents that must go away entirely");
    JoinPathInto(c.a, c.b, out);
    EXPECT_EQ(out, c.expected) << c.a << " + " << c.b;
  }
}

TEST(PathNameUtility, JoinPathIntoMayWriteOverItsOwnInput) {
  // Long enough to live on the heap, so reading a freed buffer would show under the allocator.
  EngineString path("some/rather/long/directory/name/that/is/on/the/heap");
  JoinPathInto(path, "leaf", path);
  EXPECT_EQ(path, "some/rather/long/directory/name/that/is/on/the/heap/leaf");
  EngineString leaf("x");
  // Here the second input is also the output: writing "root/" into it before "x" has been read
  // would lose the "x".
  JoinPathInto("root/", leaf, leaf);
  EXPECT_EQ(leaf, "root/x");
}

// The dot comes with the extension, so an empty extension adds nothing.
TEST(PathNameUtility, AppendPathExtension) {
  EXPECT_EQ(AppendPathExtension("file", ""), "file");
  EXPECT_EQ(AppendPathExtension("file", "txt"), "file.txt");
  EXPECT_EQ(AppendPathExtension("", "txt"), ".txt");
}

// The extension follows the last dot of the last component; the dot in "a.b/c" lies before the
// slash and does not count. A leading dot does, so ".hidden" is all extension.
TEST(PathNameUtility, GetPathExtensionTable) {
  const OneArgCase cases[] = {
      {"a.b/c", ""},           {"c.png", "png"}, {"dir/file.tar.gz", "gz"}, {"file.", ""},
      {"noext", ""},           {"", ""},         {".hidden", "hidden"},     {"a/b.c/d.e", "e"},
      {"trailing/slash/", ""},
  };
  for (const OneArgCase& c : cases) EXPECT_EQ(GetPathExtension(c.path), c.expected) << c.path;
}

// Cuts at the same dot and removes it too: "dir/file.tar.gz" loses just ".gz", and "file." loses
// its bare dot.
TEST(PathNameUtility, RemovePathExtensionTable) {
  const OneArgCase cases[] = {
      {"dir.d/file", "dir.d/file"}, {"dir/file.tar.gz", "dir/file.tar"}, {"file.png", "file"},
      {"file", "file"},             {"", ""},                            {".hidden", ""},
      {"a.b/c.d", "a.b/c"},         {"file.", "file"},
  };
  for (const OneArgCase& c : cases) EXPECT_EQ(RemovePathExtension(c.path), c.expected) << c.path;
}

// Trailing slashes are ignored, then the last component goes along with the whole run of slashes
// before it: "a//b" gives "a". A leading run shrinks to one slash, so "//a" gives "/", while
// slashes alone give "".
TEST(PathNameUtility, ParentDirectoryTable) {
  const OneArgCase cases[] = {
      {"a/b/c", "a/b"}, {"a/b/", "a"}, {"a//b", "a"}, {"/a", "/"}, {"a", ""},       {"///", ""},
      {"", ""},         {"//a", "/"},  {"/a/b", "/a"}, {"a/b//", "a"}, {"/a//", "/"},
  };
  for (const OneArgCase& c : cases) {
    EXPECT_EQ(ParentDirectoryWithSeparators(c.path, "/"), c.expected) << c.path;
    EXPECT_EQ(ParentDirectory(c.path), c.expected) << c.path;
  }
}

// The second argument is a set of characters, not a sequence: the mixed run in the second case
// counts as one separator. Separators that remain keep their form.
TEST(PathNameUtility, ParentDirectoryWithSeveralSeparators) {
  EXPECT_EQ(ParentDirectoryWithSeparators("a\\b/c", "/\\"), "a\\b");
  EXPECT_EQ(ParentDirectoryWithSeparators("a\\/\\b", "/\\"), "a");
  EXPECT_EQ(ParentDirectoryWithSeparators("a\\b", "/"), "");  // '\\' is not a separator here
}

// A trailing slash means an empty last component here, whereas ParentDirectory ignores it.
// Stripping "/a" removes the empty component before the slash and leaves "a".
TEST(PathNameUtility, LastAndFirstComponents) {
  const OneArgCase last[] = {{"a/b/", ""}, {"a/b/c", "c"}, {"c", "c"}, {"", ""}, {"/c", "c"}};
  for (const OneArgCase& c : last) EXPECT_EQ(LastPathComponent(c.path), c.expected) << c.path;
  const OneArgCase stripped[] = {{"a/b/c", "b/c"}, {"a", ""}, {"/a", "a"}, {"a/", ""}, {"", ""}};
  for (const OneArgCase& c : stripped) EXPECT_EQ(StripFirstPathComponent(c.path), c.expected) << c.path;
}

// Removes a single leading slash; a path starting with two is left whole.
TEST(PathNameUtility, RemoveLeadingSlash) {
  const OneArgCase cases[] = {{"/a", "a"}, {"//a", "//a"}, {"a", "a"}, {"/", ""}, {"", ""}, {"/a/b", "a/b"}};
  for (const OneArgCase& c : cases) EXPECT_EQ(RemoveLeadingSlash(c.path), c.expected) << c.path;
}

// The text is changed in place, hence a writable array. Each backslash becomes one slash, so the
// length stays and doubled separators stay doubled.
TEST(PathNameUtility, ConvertToForwardSlashes) {
  char text[] = "C:\\dir\\\\sub/file\\";
  ConvertToForwardSlashes(text);
  EXPECT_STREQ(text, "C:/dir//sub/file/");
}

// The slashes after a matched prefix are skipped as well. The last argument demands a match at the
// start; with false, "CAB-1" is found further in. Without a match the same pointer comes back,
// which EXPECT_EQ checks by address.
TEST(PathNameUtility, SkipPathPrefix) {
  const char* text = "archive://CAB-1/file";
  EXPECT_STREQ(SkipPathPrefix(text, "archive:", 8, true), "CAB-1/file");
  EXPECT_EQ(SkipPathPrefix(text, "CAB", 3, true), text);  // not at the start
  EXPECT_STREQ(SkipPathPrefix(text, "CAB-1", 5, false), "file");
  EXPECT_EQ(SkipPathPrefix(text, "missing", 7, false), text);
  // Only prefixLength characters of the prefix count.
  EXPECT_STREQ(SkipPathPrefix(text, "archive:XYZ", 8, true), "CAB-1/file");
  EXPECT_STREQ(SkipPathPrefix("mem:/", "mem:", 4, true), "");
}

// A stored path stays strictly below its root after "." and ".." are resolved, or is refused (null here).
TEST(PathNameUtility, NormalizePathBelowRootTable) {
  // A NUL would cut the path the file system sees to its harmless-looking start.
  constexpr char kCut[] = "x.resS\0/../../etc/passwd";
  // The path is a view so that its length can carry it past an embedded NUL; sizeof(kCut) - 1
  // leaves out only the literal's own terminator.
  const struct {
    std::string_view path;
    const char* normalized;
  } cases[] = {
      {"a/b.resS", "a/b.resS"},   {"a/./b", "a/b"},        {"./a//b/", "a/b"},      {"a/../b", "b"},
      {"a/b/../../c", "c"},       {"...", "..."},          {"a..b", "a..b"},        {"~/x", "~/x"},
      {"../x", nullptr},          {"a/../../x", nullptr},  {"a/..", nullptr},       {".", nullptr},
      {"", nullptr},              {"/etc/passwd", nullptr}, {"//x", nullptr},       {"a\\..\\..\\x", nullptr},
      {"archive:/CAB-1/x", nullptr}, {"a\nb", nullptr},
      {std::string_view(kCut, sizeof(kCut) - 1), nullptr},
  };
  // Depth is what decides: "a/b/../../c" returns to the root and goes down again, giving "c", but
  // "a/../../x" climbs above it and "a/.." ends on the root itself, so both are refused.
  for (const auto& c : cases) {
    EngineString out("unchanged");
    const bool below = NormalizePathBelowRoot(c.path, &out);
    EXPECT_EQ(below, c.normalized != nullptr) << c.path;
    // A null expectation must not reach the string comparison; a wrongly accepted path has already
    // been reported by the check above.
    if (below && c.normalized != nullptr) {
      EXPECT_EQ(std::string(out.c_str()), c.normalized) << c.path;
    }
  }
}

}  // namespace
