// Cultures from the generated culture tables, checked against `locale -k` under the same locales;
// ordinal comparison and search against Python's order of UTF-16 units; the character tables against
// Python's unicodedata.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ClassLibraryTestSupport.h"
#include "Utilities/PythonReference.h"
#include "icalls/mscorlib/System.Globalization/CultureData.h"
#include "icalls/mscorlib/System.Globalization/CultureInfo.h"
#include "icalls/mscorlib/System/CharacterTables.h"
#include "mscorlib.h"
#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/String.h"

namespace {

namespace globalization = travik::icalls::mscorlib::System::Globalization;
using classlib_test::Chars;
using classlib_test::ClassLibraryTest;

// A null string becomes "<null>", which keeps an unset field distinct from an empty one. The
// neutral culture's territory check depends on that difference, since it expects an empty string
// and would fail on null.
std::string Utf8(TravikString* text) {
  return text == nullptr ? std::string("<null>") : travik::utils::StringUtils::Utf16ToUtf8(TravikStringChars(text));
}

// The length is passed explicitly, so the text needs no terminator and lone surrogates go through
// as plain units. The random comparison test depends on this, because its alphabet contains 0xD800
// and 0xDC00.
TravikString* Managed(const std::u16string& text) {
  return travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size()));
}

TravikString* Managed(const char* text) { return travik::vm::String::New(text); }

// The element block is read as string references without a type check, so the caller must pass a
// non-null array of strings. A null element is still fine, because Utf8 turns it into "<null>".
std::vector<std::string> Texts(TravikArray* array) {
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < array->length; ++i) texts.push_back(Utf8(static_cast<TravikString**>(TravikArrayElements(array))[i]));
  return texts;
}

// Builds the same shape that `locale -k` prints for lists, so {"Mon", "Tue"} becomes "Mon;Tue". A
// separator is added once the result holds some text, which means empty entries at the front leave
// no trace.
std::string Join(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ";") + text;
  return joined;
}

class GlobalizationTest : public ClassLibraryTest {
 protected:
  // Allocates the object without calling a managed constructor here, so the tests see what the
  // internal calls themselves write. The failed-lookup checks need this, as they expect m_name to
  // be null still.
  System_Globalization_CultureInfo_o* NewCulture() {
    return reinterpret_cast<System_Globalization_CultureInfo_o*>(travik::vm::Object::New(Get("System.Globalization", "CultureInfo")));
  }

  // The name must already be in lower case, as the lookup does not fold it. A failed lookup is
  // recorded with the name but does not stop the test, so the caller then gets a culture that was
  // not filled in.
  System_Globalization_CultureInfo_o* ByName(const char* name) {
    System_Globalization_CultureInfo_o* culture = NewCulture();
    EXPECT_TRUE(System_Globalization_CultureInfo_construct_internal_locale_from_name(culture, Managed(name), nullptr)) << name;
    return culture;
  }
};

TEST_F(GlobalizationTest, GermanGermanyRecord) {
  System_Globalization_CultureInfo_o* culture = ByName("de-de");
  // 1031 is 0x0407. Its low ten bits hold the language, 7, which is also the identifier of the
  // neutral parent. A specific culture names itself as its specific culture, hence 1031 again two
  // lines below.
  EXPECT_EQ(1031, culture->cultureID);
  EXPECT_EQ(7, culture->parentCultureID);
  EXPECT_EQ(1031, culture->specificCultureID);
  EXPECT_EQ("de-DE", Utf8(culture->m_name));
  EXPECT_EQ("deu", Utf8(culture->isoLanguage3));
  EXPECT_EQ("de", Utf8(culture->isoLanguage2));
  EXPECT_EQ("DE", Utf8(culture->territory));
  EXPECT_EQ("DEU", Utf8(culture->windowsLanguage));
  EXPECT_EQ("Deutsch (Deutschland)", Utf8(culture->nativeName));
  EXPECT_EQ("German (Germany)", Utf8(culture->englishName));
  // textInfoData is an untyped pointer, read here as consecutive 32-bit integers. Comparing the
  // first five in order means that reordering or resizing the leading fields of that record fails
  // this check.
  const int32_t* text = static_cast<const int32_t*>(culture->textInfoData);
  EXPECT_EQ((std::vector<int32_t>{1252, 20273, 10000, 850, 59}), std::vector<int32_t>(text, text + 5));
  // The neutral culture it descends from.
  System_Globalization_CultureInfo_o* neutral = NewCulture();
  // Asserted rather than expected, because the checks below would otherwise read a culture that
  // was not filled in.
  ASSERT_TRUE(System_Globalization_CultureInfo_construct_internal_locale_from_lcid(neutral, 7, nullptr));
  EXPECT_EQ("de", Utf8(neutral->m_name));
  // 127 is the invariant culture, so the parents run 1031, 7, 127. In the other direction the
  // neutral culture's specific identifier leads back to 1031, the culture used when formats are
  // needed.
  EXPECT_EQ(127, neutral->parentCultureID);
  EXPECT_EQ(1031, neutral->specificCultureID);
  EXPECT_EQ("", Utf8(neutral->territory));
}

TEST_F(GlobalizationTest, LookupsByNameAndIdentifier) {
  System_Globalization_CultureInfo_o* culture = NewCulture();
  // The same name in lower case succeeds in the record test, so this fails on case alone. The
  // three failing lookups share one object, which lets a single check afterwards show that none of
  // them wrote a name.
  EXPECT_FALSE(System_Globalization_CultureInfo_construct_internal_locale_from_name(culture, Managed("DE-DE"), nullptr));
  EXPECT_FALSE(System_Globalization_CultureInfo_construct_internal_locale_from_name(culture, Managed("xx-yy"), nullptr));
  EXPECT_FALSE(System_Globalization_CultureInfo_construct_internal_locale_from_lcid(culture, 12345, nullptr));
  EXPECT_EQ(nullptr, culture->m_name) << "a failed lookup leaves the culture as it was";
  // Reusing the object after the failures shows that a failed lookup does not prevent a later one
  // from filling it.
  ASSERT_TRUE(System_Globalization_CultureInfo_construct_internal_locale_from_lcid(culture, 0x0409, nullptr));
  EXPECT_EQ("en-US", Utf8(culture->m_name));

  // The tables' own order and links: identifiers ascending, names byte-wise ascending, every index valid.
  using namespace globalization;
  // The comparison is strict, so a duplicate identifier fails as well as one out of order. It
  // starts at 1 because each step looks back at the previous record.
  for (uint32_t i = 1; i < kCultureRecordCount; ++i) EXPECT_LT(kCultureRecords[i - 1].lcid, kCultureRecords[i].lcid);
  // One counter walks both the name index and the records, which requires the two tables to have
  // the same length. The entry and the record at the same position are generally unrelated, and
  // entry.recordIndex is what links a name to its record.
  for (uint32_t i = 0; i < kCultureRecordCount; ++i) {
    const CultureNameEntry& entry = kCultureNameIndex[i];
    if (i > 0) {
      // Making the left side a std::string forces a comparison of the text. Two plain char
      // pointers would be compared by address.
      EXPECT_LT(std::string(PoolString(kCultureNameIndex[i - 1].lowerCaseName)), PoolString(entry.lowerCaseName));
    }
    // Follows the link from the name entry to its record and rebuilds the key from the record's
    // own name: "de-DE" must give "de-de". An entry pointing at the wrong record fails here even
    // if the index is perfectly sorted.
    std::string lower = PoolString(kCultureRecords[entry.recordIndex].strings[kCultureName]);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a byte outside ASCII could become where char is signed.
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower, PoolString(entry.lowerCaseName));
    const CultureRecord& record = kCultureRecords[i];
    // The cast to unsigned lets one comparison check both ends of the range: an index of -1
    // becomes 4294967295 and fails against the count.
    EXPECT_LT(static_cast<uint32_t>(record.dateTimeIndex), kDateTimeFormatCount);
    EXPECT_LT(static_cast<uint32_t>(record.numberIndex), kNumberFormatCount);
    System_Globalization_CultureInfo_o* specific = NewCulture();
    // The specific identifier must itself be in the table, and following it a second time must
    // lead nowhere new. For German, 7 leads to 1031 and 1031 leads to 1031.
    EXPECT_TRUE(System_Globalization_CultureInfo_construct_internal_locale_from_lcid(specific, record.specificLcid, nullptr))
        << PoolString(record.strings[kCultureName]);
    EXPECT_EQ(record.specificLcid, specific->specificCultureID) << PoolString(record.strings[kCultureName]);
  }
  EXPECT_EQ(std::string("af"), PoolString(kCultureNameIndex[0].lowerCaseName));
}

TEST_F(GlobalizationTest, TheProcessLocale) {
  struct Case {
    const char* locale;
    const char* culture;
  };
  // The encoding and the modifier are dropped and the underscore becomes a hyphen, so
  // "fr_CA.UTF-8@euro" gives "fr-CA". A bare "de" resolves to the specific "de-DE", not to the
  // neutral culture. "zz_ZZ.UTF-8" is well formed but unknown, while the last two do not count as
  // culture names at all.
  const Case cases[] = {
      {"de_DE.UTF-8", "de-DE"}, {"de", "de-DE"}, {"fr_CA.UTF-8@euro", "fr-CA"}, {"ja_JP", "ja-JP"},
      {"pt_BR@variant", "pt-BR"}, {"zz_ZZ.UTF-8", nullptr}, {"C", nullptr}, {"/etc/passwd", nullptr},
  };
  const char* saved = getenv("LC_ALL");
  // The value is copied because the pointer from getenv may become invalid once setenv changes the
  // same variable. The pointer itself is used later just to tell whether the variable was set.
  const std::string savedValue = saved != nullptr ? saved : "";
  for (const Case& c : cases) {
    // LC_ALL overrides the other locale variables, so the result does not depend on how the
    // machine running the test is configured. The final 1 replaces the value left by the previous
    // case.
    setenv("LC_ALL", c.locale, 1);
    System_Globalization_CultureInfo_o* culture = NewCulture();
    const bool found = System_Globalization_CultureInfo_construct_internal_locale_from_current_locale(culture, nullptr);
    EXPECT_EQ(c.culture != nullptr, found) << c.locale;
    if (c.culture != nullptr) {
      EXPECT_EQ(c.culture, Utf8(culture->m_name)) << c.locale;
    }
    // The two flags depend on the locale looking like a culture name, not on the lookup
    // succeeding. For "zz_ZZ.UTF-8" the call returns false and yet both flags are set, whereas "C"
    // and the path leave the object untouched.
    const bool named = std::string(c.locale) != "C" && std::string(c.locale) != "/etc/passwd";
    EXPECT_EQ(named, culture->m_isReadOnly) << c.locale;
    EXPECT_EQ(named, culture->useUserOverride) << c.locale;
    if (!named) {
      EXPECT_EQ(nullptr, culture->m_name) << c.locale;
    }
  }
  // The environment belongs to the whole process and is inherited by child processes, so it must
  // be put back for later tests. An unset variable is restored as unset, not as empty. The loop
  // above uses EXPECT checks, which do not return early, so a failed case still gets here.
  if (saved != nullptr) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

// `locale -k` under each locale, field by field, as one line per culture.
const char kLocalePeer[] = R"(
import os, subprocess, sys
def facts(name):
    for candidate in (name + ".UTF-8", name):
        out = subprocess.run(["locale", "-k", "LC_TIME", "LC_NUMERIC", "LC_MONETARY", "LC_ADDRESS"],
                             env=dict(os.environ, LC_ALL=candidate), capture_output=True)
        if out.returncode == 0 and not out.stderr:
            result = {}
            for line in out.stdout.decode("utf-8", "replace").splitlines():
                key, _, value = line.partition("=")
                result.setdefault(key, value.strip('"'))
            return result
    raise SystemExit("no locale " + name)
simple = [("%-d", "d"), ("%-m", "M"), ("%e", "d"), ("%d", "dd"), ("%m", "MM"), ("%Y", "yyyy"), ("%y", "yy"),
          ("%A", "dddd"), ("%B", "MMMM")]
for name in sys.stdin.read().split():
    f = facts(name)
    short = f["d_fmt"]
    for a, b in simple:
        short = short.replace(a, b)
    am, _, pm = f["am_pm"].partition(";")
    fields = [f["day"], f["abday"], f["mon"], f["abmon"], am, pm, short, f["decimal_point"], f["thousands_sep"],
              f["currency_symbol"], f["lang_term"], f["lang_ab"], f["country_ab2"], str(int(f["first_weekday"]) - 1)]
    print("|".join(fields))
)";

TEST_F(GlobalizationTest, CulturesAgreeWithTheLocaleDatabase) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  struct Case {
    const char* culture;
    const char* locale;
  };
  const Case cases[] = {{"en-us", "en_US"}, {"de-de", "de_DE"}, {"fr-fr", "fr_FR"}, {"ja-jp", "ja_JP"}, {"ar-sa", "ar_SA"}};
  std::string input;
  for (const Case& c : cases) input += std::string(c.locale) + "\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kLocalePeer, input, &lines));
  // The peer stops at the first locale it cannot find, so this guards the indexing of lines below
  // as well as checking the count.
  ASSERT_EQ(std::size(cases), lines.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    System_Globalization_CultureInfo_o* culture = ByName(cases[i].culture);
    // The lookup has to come first, since it sets the indexes from which these two calls pick the
    // shared format records. Until they run, the culture has no format objects to read.
    System_Globalization_CultureInfo_construct_datetime_format(culture, nullptr);
    System_Globalization_CultureInfo_construct_number_format(culture, nullptr);
    System_Globalization_DateTimeFormatInfo_o* dates = culture->dateTimeFormat;
    System_Globalization_NumberFormatInfo_o* numbers = culture->numberFormat;
    ASSERT_NE(nullptr, dates);
    ASSERT_NE(nullptr, numbers);
    EXPECT_EQ(12u, dates->monthNames->length) << "the empty 13th month ends the list";
    // The order must match the `fields` list in the peer script and the labels in kWhat, because
    // the three are paired by position alone. The peer takes 1 from first_weekday since the locale
    // counts days from 1: a Monday start is 2 there and 1 here.
    const std::vector<std::string> ours = {
        Join(Texts(dates->dayNames)), Join(Texts(dates->abbreviatedDayNames)), Join(Texts(dates->monthNames)),
        Join(Texts(dates->abbreviatedMonthNames)), Utf8(dates->amDesignator), Utf8(dates->pmDesignator),
        Utf8(dates->shortDatePattern), Utf8(numbers->numberDecimalSeparator), Utf8(numbers->numberGroupSeparator),
        Utf8(numbers->currencySymbol), Utf8(culture->isoLanguage3), Utf8(culture->isoLanguage2), Utf8(culture->territory),
        std::to_string(dates->firstDayOfWeek)};
    std::vector<std::string> theirs;
    std::stringstream fields(lines[i]);
    std::string field;
    while (std::getline(fields, field, '|')) theirs.push_back(field);
    // Pads a short line with empty strings, so missing fields show up as labelled mismatches
    // instead of reads past the end of the vector.
    theirs.resize(ours.size());
    const char* const kWhat[] = {"day names", "abbreviated day names", "month names", "abbreviated month names", "AM",
                                 "PM", "short date", "decimal point", "group separator", "currency symbol",
                                 "ISO 639-2", "ISO 639-1", "territory", "first day of week"};
    for (size_t f = 0; f < ours.size(); ++f) EXPECT_EQ(theirs[f], ours[f]) << cases[i].culture << ": " << kWhat[f];
    EXPECT_EQ("NaN", Utf8(numbers->nanSymbol));
    EXPECT_EQ(1u, numbers->numberGroupSizes->length);
  }
  // The neutral and the specific culture share their formats; a negative index fills nothing.
  System_Globalization_CultureInfo_o* culture = ByName("de-de");
  // Uses a fresh culture because the ones in the loop already have a number format, which would
  // hide whether the call had filled anything.
  culture->numberIndex = -1;
  System_Globalization_CultureInfo_construct_number_format(culture, nullptr);
  EXPECT_EQ(nullptr, culture->numberFormat);
}

// Python's order of the same UTF-16 units (the big-endian bytes of the units sort as the units do), and
// str.find / str.rfind over the same ranges.
const char kOrdinalPeer[] = R"(
import sys
def text(hexunits):
    return b"" if hexunits == "-" else bytes.fromhex(hexunits)
for line in sys.stdin:
    words = line.split()
    if words[0] == "cmp":
        a, b = text(words[1]), text(words[2])
        print((a > b) - (a < b))
    else:
        source = text(words[1]).decode("utf-16-be", "surrogatepass")
        value = text(words[2]).decode("utf-16-be", "surrogatepass")
        start, count = int(words[3]), int(words[4])
        if words[0] == "fwd":
            print(source.find(value, start, start + count))
        else:
            print(source.rfind(value, start - count + 1, start + 1))
)";

// Writes the high byte before the low one, so U+4E2D becomes the bytes 4E 2D. With the low byte
// first, U+0100 would sort before U+0061 in Python's byte comparison. The second cast keeps just
// the low eight bits.
std::string UnitsHex(const std::u16string& units) {
  std::string bytes;
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit));
  }
  return python_reference::ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST_F(GlobalizationTest, OrdinalCompareAndSearchAgreeWithPython) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // Units without surrogates for the searches (Python's indexes count code points).
  const char16_t kAlphabet[] = {u'a', u'b', u'A', u'\u00e9', u'\u00ff', u'\u4e2d', u'\uffff', static_cast<char16_t>(0xD800), static_cast<char16_t>(0xDC00), u'0'};
  // The seed is fixed and the output of mt19937 is defined by the standard, so a failing case
  // comes back on the next run.
  std::mt19937 random(7);
  std::vector<std::u16string> left, right;
  std::vector<std::string> lines;
  struct Search {
    std::u16string source, value;
    int32_t start, count;
    bool first;
  };
  std::vector<Search> searches;
  for (int i = 0; i < 400; ++i) {
    std::u16string a, b;
    const int lengthA = static_cast<int>(random() % 6), lengthB = static_cast<int>(random() % 6);
    for (int k = 0; k < lengthA; ++k) a.push_back(kAlphabet[random() % 10]);
    // Starting from a random prefix of `a` makes equal strings, pure prefixes and late differences
    // common. If the prefix is already as long as lengthB, nothing is added: with five units in
    // `a`, a prefix of three and lengthB 2, `b` stays a three-unit prefix and sorts first.
    b = a.substr(0, random() % (a.size() + 1));
    for (int k = static_cast<int>(b.size()); k < lengthB; ++k) b.push_back(kAlphabet[random() % 10]);
    left.push_back(a);
    right.push_back(b);
    lines.push_back("cmp " + UnitsHex(a) + " " + UnitsHex(b));
  }
  for (int i = 0; i < 300; ++i) {
    Search s;
    const int length = 1 + static_cast<int>(random() % 12);
    // Drawing from the first three letters makes repeated and overlapping matches likely. It also
    // keeps surrogates out, so Python's code point indexes equal the unit indexes.
    for (int k = 0; k < length; ++k) s.source.push_back(kAlphabet[random() % 3]);
    const int valueLength = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < valueLength; ++k) s.value.push_back(kAlphabet[random() % 3]);
    s.first = random() % 2 == 0;
    if (s.first) {
      // A forward range starts at `start` and runs up, so the count may be at most length - start.
      // With length 5 and start 3, it is 0, 1 or 2.
      s.start = static_cast<int32_t>(random() % length);
      s.count = static_cast<int32_t>(random() % (length - s.start + 1));
    } else {
      s.start = static_cast<int32_t>(random() % length);
      // A backward range ends at `start` and runs down, so at most start + 1 units fit. With start
      // 3 and count 4 it covers units 0 to 3, which the peer writes as rfind(value, 0, 4). A count
      // of 0 leaves an empty range, where no value can match.
      s.count = static_cast<int32_t>(random() % (s.start + 2));
    }
    searches.push_back(s);
    lines.push_back(std::string(s.first ? "fwd " : "back ") + UnitsHex(s.source) + " " + UnitsHex(s.value) + " " +
                    std::to_string(s.start) + " " + std::to_string(s.count));
  }
  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  std::vector<std::string> verdicts;
  ASSERT_TRUE(python_reference::Run(kOrdinalPeer, input, &verdicts));
  ASSERT_EQ(lines.size(), verdicts.size());
  const int32_t kOrdinal = globalization::CompareInfo::kOrdinal;
  for (size_t i = 0; i < left.size(); ++i) {
    TravikString* a = Managed(left[i]);
    TravikString* b = Managed(right[i]);
    const int32_t expected = std::stoi(verdicts[i]);
    // An ordinal comparison may return a difference of any size, so its sign alone is compared
    // with Python. The plain comparison below must return exactly -1, 0 or 1.
    const int32_t ordinal = System_Globalization_CompareInfo_internal_compare(nullptr, a, 0, a->length, b, 0, b->length, kOrdinal, nullptr);
    const int32_t plain = System_Globalization_CompareInfo_internal_compare(nullptr, a, 0, a->length, b, 0, b->length, 0, nullptr);
    EXPECT_EQ(expected, (ordinal > 0) - (ordinal < 0)) << lines[i];
    EXPECT_EQ(expected, plain) << lines[i];
  }
  for (size_t i = 0; i < searches.size(); ++i) {
    const Search& s = searches[i];
    // The comparisons were sent first, so the search verdicts begin at left.size(). Both sides
    // give an index from the start of the source, not of the range, and -1 for no match.
    EXPECT_EQ(std::stoi(verdicts[left.size() + i]),
              System_Globalization_CompareInfo_internal_index(nullptr, Managed(s.source), s.start, s.count, Managed(s.value), 0,
                                                              s.first, nullptr))
        << lines[left.size() + i];
  }
}

TEST_F(GlobalizationTest, CompareIndexAndSortKeyEdgeCases) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int32_t options;
    int32_t result;
  };
  // Option 0 gives a bare sign and 0x40000000, ordinal, gives the difference of the first unequal
  // units. The last case shows that units are subtracted as unsigned values: 65535 - 97 is 65438,
  // where signed 16-bit units would give -98. Option 1 ignores case, and a prefix sorts before the
  // longer string.
  const Case cases[] = {
      {u"abc", u"abd", 0, -1}, {u"abc", u"abd", 0x40000000, u'c' - u'd'}, {u"ab", u"abc", 0, -1},
      {u"ABC", u"abc", 1, 0},  {u"", u"", 0, 0},                       {u"b", u"", 0, 1},
      {u"\uffff", u"a", 0x40000000, 0xFFFF - u'a'},
  };
  for (const Case& c : cases) {
    TravikString* a = Managed(std::u16string(c.a));
    TravikString* b = Managed(std::u16string(c.b));
    EXPECT_EQ(c.result, System_Globalization_CompareInfo_internal_compare(nullptr, a, 0, a->length, b, 0, b->length, c.options, nullptr));
  }
  // Long runs, differing at every kind of position: inside and at the edges of the blocks and lanes the
  // comparison skips equal units with.
  for (int32_t at : {0, 7, 8, 15, 16, 127, 128, 129, 255, 256, 300, 399, -1}) {
    std::u16string a(400, u'k'), b(400, u'k');
    // 37 and 900 share no factor, so the 400 units are all different, running from 0x100 upwards.
    // A comparison that paired units from different positions would therefore fail, which a run of
    // one repeated letter could not reveal.
    for (int32_t i = 0; i < 400; ++i) a[i] = b[i] = static_cast<char16_t>(0x100 + i * 37 % 900);
    // Adding 3 makes the ordinal result exactly -3, so the test checks that the right unit was
    // found and not just that the strings differ. The entry -1 in the list stands for no change,
    // the equal case.
    if (at >= 0) b[at] = static_cast<char16_t>(a[at] + 3);
    TravikString* left = Managed(a);
    TravikString* right = Managed(b);
    EXPECT_EQ(at >= 0 ? -3 : 0,
              System_Globalization_CompareInfo_internal_compare(nullptr, left, 0, 400, right, 0, 400, 0x40000000, nullptr))
        << at;
    EXPECT_EQ(at >= 0 ? -1 : 0, System_Globalization_CompareInfo_internal_compare(nullptr, left, 0, 400, right, 0, 400, 0, nullptr))
        << at;
    EXPECT_EQ(at >= 0 ? 1 : 0, System_Globalization_CompareInfo_internal_compare(nullptr, right, 0, 400, left, 0, 400, 0, nullptr))
        << at;
  }

  TravikString* source = Managed("abcabc");
  // Searching backward from 5 over six units covers the whole source, so the later "bc" at 4 is
  // found. The forward search on the next line finds the one at 1.
  EXPECT_EQ(4, System_Globalization_CompareInfo_internal_index(nullptr, source, 5, 6, Managed("bc"), 0, false, nullptr));
  EXPECT_EQ(1, System_Globalization_CompareInfo_internal_index(nullptr, source, 0, 6, Managed("bc"), 0, true, nullptr));
  // The range holds units 2 to 4, "cab". The "b" at 4 is inside it but its "c" at 5 is not, so a
  // match has to fit entirely within the range.
  EXPECT_EQ(-1, System_Globalization_CompareInfo_internal_index(nullptr, source, 2, 3, Managed("bc"), 0, true, nullptr));
  // A range reaching past the source finds nothing outside it.
  EXPECT_EQ(-1, System_Globalization_CompareInfo_internal_index(nullptr, source, 5, 100, Managed("zz"), 0, true, nullptr));

  auto* key = reinterpret_cast<System_Globalization_SortKey_o*>(travik::vm::Object::New(Get("System.Globalization", "SortKey")));
  System_Globalization_CompareInfo_assign_sortkey(nullptr, key, Managed("Ab"), 1, nullptr);
  const uint8_t* bytes = static_cast<const uint8_t*>(TravikArrayElements(key->key));
  // With case ignored, the key is the lower-cased text as two bytes per unit, low byte first: 'A'
  // becomes 61 00. Option 0 keeps the case, so the key below starts with 0x41.
  EXPECT_EQ((std::vector<uint8_t>{0x61, 0, 0x62, 0}), std::vector<uint8_t>(bytes, bytes + key->key->length));
  System_Globalization_CompareInfo_assign_sortkey(nullptr, key, Managed("Ab"), 0, nullptr);
  // key->key is read again because `bytes` was taken from the array of the first call.
  EXPECT_EQ(0x41, static_cast<const uint8_t*>(TravikArrayElements(key->key))[0]);
}

// Python's unicodedata over the whole basic plane: category and simple upper-case mapping, skipping units
// whose assignment differs between Python's Unicode version and the one the tables were built from.
const char kCharacterPeer[] = R"(
import sys, unicodedata
categories = ["Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Zs", "Zl", "Zp", "Cc", "Cf",
              "Cs", "Co", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Cn"]
ours_category = bytes.fromhex(sys.stdin.readline().strip())
ours_upper = bytes.fromhex(sys.stdin.readline().strip())
bad = 0
for unit in range(0x10000):
    ch = chr(unit)
    theirs = unicodedata.category(ch)
    mine = categories[ours_category[unit]]
    if theirs == "Cn" or mine == "Cn":
        continue
    if theirs != mine:
        bad += 1
        if bad < 5: print("category %04X %s %s" % (unit, theirs, mine))
    upper = ch.upper()
    mapped = int.from_bytes(ours_upper[2 * unit:2 * unit + 2], "big")
    if len(upper) == 1 and ord(upper) <= 0xFFFF and (unit <= 0x24E9 or unit >= 0xFF21) and ord(upper) != mapped:
        if unicodedata.category(upper) != "Cn":
            bad += 1
            if bad < 5: print("upper %04X %04X %04X" % (unit, ord(upper), mapped))
print("ok" if bad == 0 else "%d differences" % bad)
)";

TEST_F(GlobalizationTest, CharacterTablesAgreeWithPython) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  uint8_t* category = nullptr;
  uint8_t* numeric = nullptr;
  double* values = nullptr;
  uint16_t* lowerLow = nullptr;
  uint16_t* lowerHigh = nullptr;
  uint16_t* upperLow = nullptr;
  uint16_t* upperHigh = nullptr;
  System_Char_GetDataTablePointers(nullptr, &category, &numeric, &values, &lowerLow, &lowerHigh, &upperLow, &upperHigh, nullptr);
  // The numbers are positions in the peer's `categories` list, for example 0 for Lu, 8 for Nd and
  // 16 for Cs. Reordering that list without the table would break the comparison further down.
  EXPECT_EQ(0, category['A']);
  EXPECT_EQ(1, category['a']);
  EXPECT_EQ(8, category['7']);
  EXPECT_EQ(11, category[' ']);
  EXPECT_EQ(4, category[0x4E2D]);
  EXPECT_EQ(16, category[0xD800]);
  EXPECT_EQ(17, category[0xE000]);
  // Numeric values take two steps: the first table gives a unit's position in the table of
  // doubles. That is how U+00BD, one half, can yield 0.5 from a byte table.
  EXPECT_EQ(7.0, values[numeric['7']]);
  EXPECT_EQ(0.5, values[numeric[0x00BD]]);
  EXPECT_EQ(u'a', lowerLow['A']);
  // The high tables start at U+FF21, so that base is subtracted before indexing. Fullwidth A is at
  // index 0 and fullwidth a, used for the upper-case check, at index 32.
  EXPECT_EQ(0xFF41, lowerHigh[0xFF21 - 0xFF21]);
  EXPECT_EQ(u'A', upperLow['a']);
  EXPECT_EQ(0xFF21, upperHigh[0xFF41 - 0xFF21]);
  // The length is given explicitly because category 0 is a zero byte, at which a C string would
  // end.
  std::string categoryBytes(reinterpret_cast<const char*>(category), 0x10000);
  std::string upperBytes;
  for (uint32_t unit = 0; unit < 0x10000; ++unit) {
    // The low table covers units up to and including U+24E9 and the high one starts at U+FF21.
    // Units between them have no entry and map to themselves. Indexing either table with such a
    // unit would read outside its range.
    const uint16_t mapped = unit <= 0x24E9 ? upperLow[unit] : unit >= 0xFF21 ? upperHigh[unit - 0xFF21] : static_cast<uint16_t>(unit);
    upperBytes.push_back(static_cast<char>(mapped >> 8));
    upperBytes.push_back(static_cast<char>(mapped));
  }
  const std::string input = python_reference::ToHex(reinterpret_cast<const unsigned char*>(categoryBytes.data()), categoryBytes.size()) +
                            "\n" + python_reference::ToHex(reinterpret_cast<const unsigned char*>(upperBytes.data()), upperBytes.size()) + "\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kCharacterPeer, input, &lines));
  ASSERT_FALSE(lines.empty());
  // The peer prints up to four differences and then its verdict, so the verdict is the last line.
  // If anything was printed before it, the first difference becomes the failure message.
  EXPECT_EQ("ok", lines.back()) << (lines.size() > 1 ? lines[0] : "");
}

}  // namespace
