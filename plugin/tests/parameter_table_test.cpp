/*
 * Tests ParameterTable, which takes an instance's attributes as parallel name and value arrays. It
 * lowers only the ASCII capitals of each name, keeps values as given, and drops later names that
 * collide with earlier ones. Entries sit in an array in attribute order, linked as a binary search
 * tree rooted at the first attribute. Find looks a name up in any case, and FindBool reads a flag
 * with a default.
 */
#include "plugin/parameter_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

// Names and values are kept in separate vectors of equal length. Table passes their data pointers
// with the count as int, so an empty case passes a count of 0.
struct Attributes {
  std::vector<const char*> names;
  std::vector<const char*> values;
  ParameterTable Table() const {
    return ParameterTable(static_cast<int>(names.size()), names.data(), values.data());
  }
};

struct AutoPlayCase {
  const char* label;
  Attributes attributes;
  bool expected;
};

// The name matches in any case, but the value must equal lower-case true byte for byte. With two
// spellings of the name only the first counts: "false" then "true" gives false.
TEST(ParameterTableTest, AutoPlayIsTrueOnlyForExactlyLowerCaseTrue) {
  const AutoPlayCase cases[] = {
      {"name in any case", {{"AUTOplay"}, {"true"}}, true},
      {"exact name", {{"AutoPlay"}, {"true"}}, true},
      {"value in capitals", {{"autoplay"}, {"TRUE"}}, false},
      {"value with a blank", {{"autoplay"}, {"true "}}, false},
      {"other value", {{"autoplay"}, {"yes"}}, false},
      {"empty value", {{"autoplay"}, {""}}, false},
      {"attribute missing", {{"src", "width"}, {"a.vxs", "320"}}, false},
      {"no attributes", {{}, {}}, false},
      {"first of two wins", {{"autoplay", "AutoPlay"}, {"false", "true"}}, false},
      {"first of two wins, true", {{"AutoPlay", "autoplay"}, {"true", "false"}}, true},
  };
  for (const AutoPlayCase& c : cases) {
    // The default is false, so every false answer here comes from the value or from a missing
    // name.
    EXPECT_EQ(c.attributes.Table().FindBool("AutoPlay", false), c.expected) << c.label;
  }
}

TEST(ParameterTableTest, MissingNameAnswersTheDefault) {
  const Attributes attributes{{"src"}, {"a.vxs"}};
  // A missing name answers whichever default is passed.
  EXPECT_TRUE(attributes.Table().FindBool("autoplay", true));
  EXPECT_FALSE(attributes.Table().FindBool("autoplay", false));
}

TEST(ParameterTableTest, NamesAreLowerCasedAsciiOnlyValuesKept) {
  // The third name mixes non-ASCII bytes with a capital X.
  const Attributes attributes{{"SRC", "Width", "\xC3\x84X"}, {"Speech.VXS", "320", "v"}};
  const ParameterTable table = attributes.Table();
  ASSERT_NE(table.Find("src"), nullptr);
  EXPECT_EQ(*table.Find("src"), "Speech.VXS");
  EXPECT_EQ(*table.Find("WIDTH"), "320");
  // Bytes outside A–Z keep their case: the UTF-8 letter stays, the X is lowered.
  ASSERT_NE(table.Find("\xC3\x84x"), nullptr);
  // Entries keep attribute order, so index 2 is the third attribute.
  EXPECT_EQ(table.Entries()[2].name, "\xC3\x84x");
  EXPECT_EQ(table.Find("height"), nullptr);
}

TEST(ParameterTableTest, FormsASearchTreeRootedAtTheFirstAttributeWithoutDuplicates) {
  // After lowering, "C" and "M" repeat "c" and "m" and are skipped, leaving 5 entries.
  const Attributes attributes{{"m", "c", "x", "C", "a", "z", "M"},
                              {"1", "2", "3", "4", "5", "6", "7"}};
  const ParameterTable table = attributes.Table();
  const auto entries = table.Entries();
  ASSERT_EQ(entries.size(), 5u);  // "C" and "M" were already there
  EXPECT_EQ(entries[0].name, "m");
  // Every node's left subtree holds smaller names, its right subtree larger ones.
  std::vector<std::string> inOrder;
  // An in-order walk visits smaller, node, then larger, with a negative index meaning no child; a
  // valid search tree yields the names sorted.
  auto walk = [&](auto&& self, int32_t node) -> void {
    if (node < 0) return;
    self(self, entries[static_cast<size_t>(node)].smaller);
    inOrder.push_back(entries[static_cast<size_t>(node)].name);
    self(self, entries[static_cast<size_t>(node)].larger);
  };
  walk(walk, 0);
  EXPECT_EQ(inOrder, (std::vector<std::string>{"a", "c", "m", "x", "z"}));
  // The first value for a name is kept: "2", not the "4" that came with "C".
  EXPECT_EQ(*table.Find("c"), "2");
  EXPECT_EQ(*table.Find("m"), "1");
}

TEST(ParameterTableTest, NoAttributesGiveOneEmptyEntry) {
  const char* name = nullptr;
  // A zero count, a negative count, and one attribute whose name and value are null all give a
  // single entry with empty name and value.
  const ParameterTable cases[] = {ParameterTable(0, nullptr, nullptr),
                                  ParameterTable(-3, nullptr, nullptr),
                                  ParameterTable(1, &name, &name)};
  for (const ParameterTable& table : cases) {
    ASSERT_EQ(table.Entries().size(), 1u);
    EXPECT_EQ(table.Entries()[0].name, "");
    EXPECT_EQ(table.Entries()[0].value, "");
    // Find("") succeeds on that entry while any real name still misses.
    ASSERT_NE(table.Find(""), nullptr);
    EXPECT_EQ(table.Find("autoplay"), nullptr);
  }
}

// A null value is stored as empty. A 300-byte name is never reachable: neither its full form nor
// its first 255 bytes is found.
TEST(ParameterTableTest, NullValueIsEmptyAndOverlongNamesAreNeverFound) {
  const std::string longName(300, 'a');
  const Attributes attributes{{"hidden", longName.c_str()}, {nullptr, "v"}};
  const ParameterTable table = attributes.Table();
  ASSERT_NE(table.Find("hidden"), nullptr);
  EXPECT_EQ(*table.Find("hidden"), "");
  EXPECT_EQ(table.Find(longName), nullptr);
  EXPECT_EQ(table.Find(std::string(255, 'a')), nullptr);
}

}  // namespace
}  // namespace vx
