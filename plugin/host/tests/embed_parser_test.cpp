/*
 * Table-driven tests of the embed parser. They check which elements FindEmbeds reports and the
 * attribute pairs each one keeps. They also check how source, type and size are read, the cap on
 * attributes, how LocalSourcePath turns sources into local paths, and how EmbedIsFor picks embeds
 * by type or extension. Each case carries its label or input into the failure message.
 */
#include "plugin/host/embed_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

struct PageCase {
  const char* label;
  const char* html;
  std::vector<Attributes> expected;
};

TEST(EmbedParserTest, FindsEveryEmbedWithItsAttributes) {
  // Expected pairs keep names and values as written, except for decoded character references; an
  // unknown reference such as "&bogus;" stays literal.
  const PageCase cases[] = {
      {"plain",
       R"(<p><embed src="a.vxs" width=320 height="210"></p>)",
       {{{"src", "a.vxs"}, {"width", "320"}, {"height", "210"}}}},
      {"any case, quotes of both kinds, bare flag",
       "<EMBED SRC='b.vxs' AutoPlay=\"true\" hidden type = audio/x-vocrix />",
       {{{"SRC", "b.vxs"}, {"AutoPlay", "true"}, {"hidden", ""}, {"type", "audio/x-vocrix"}}}},
      {"two, in page order",
       "<embed src=1.vxs><div><embed\nsrc=2.vxs\n></div>",
       {{{"src", "1.vxs"}}, {{"src", "2.vxs"}}}},
      {"character references",
       R"(<embed src="a&amp;b.vxs" title="&#x41;&#66;&lt;&bogus;">)",
       {{{"src", "a&b.vxs"}, {"title", "AB<&bogus;"}}}},
      {"'>' inside quotes",
       R"(<embed title="a>b" src=c.vxs>)",
       {{{"title", "a>b"}, {"src", "c.vxs"}}}},
      {"comments are skipped",
       "<!-- <embed src=no.vxs> --><embed src=yes.vxs>",
       {{{"src", "yes.vxs"}}}},
      {"other tags starting alike", "<embeds src=no><embedded><em>x</em>", {}},
      {"cut off by the end", "<embed src=\"a.vxs", {{{"src", "a.vxs"}}}},
      {"a tag name and nothing more", "<embed", {{}}},
      {"unclosed comment hides the rest", "<!-- <embed src=a>", {}},
      {"a name-less value is dropped", "<embed = =x src=a.vxs>", {{{"src", "a.vxs"}}}},
      {"a bare value takes a '/'", "<embed type=audio/x-vocrix/>", {{{"type", "audio/x-vocrix/"}}}},
  };
  for (const PageCase& c : cases) {
    const std::vector<EmbedElement> embeds = FindEmbeds(c.html);
    // The count is asserted before indexing, so a wrong count stops the whole test instead of
    // reading past the result.
    ASSERT_EQ(embeds.size(), c.expected.size()) << c.label;
    for (size_t i = 0; i < embeds.size(); ++i) {
      EXPECT_EQ(embeds[i].attributes, c.expected[i]) << c.label;
    }
  }
}

// The first occurrence wins, regardless of name case. The width ' 300px' reads as 300 despite the
// space and unit. The height 99999 is clamped to kMaxEmbedExtent. The later width=5 is ignored,
// and -4 or text reads as 0.
TEST(EmbedParserTest, ReadsSourceTypeAndSizeTheFirstTimeEachIsGiven) {
  const std::vector<EmbedElement> embeds = FindEmbeds(
      "<embed Src=a.vxs src=b.vxs TYPE=audio/x-vocrix Width=' 300px' height=99999 width=5>"
      "<embed width=-4 height=abc>");
  ASSERT_EQ(embeds.size(), 2u);
  EXPECT_EQ(embeds[0].src, "a.vxs");
  EXPECT_EQ(embeds[0].type, "audio/x-vocrix");
  EXPECT_EQ(embeds[0].width, 300);
  EXPECT_EQ(embeds[0].height, kMaxEmbedExtent);
  EXPECT_EQ(embeds[0].attributes.size(), 6u);  // every attribute is handed to the plug-in
  EXPECT_EQ(embeds[1].width, 0);
  EXPECT_EQ(embeds[1].height, 0);
}

TEST(EmbedParserTest, KeepsAtMostTheAttributesACountCanHold) {
  std::string html = "<embed";
  // Builds kMaxEmbedAttributes + 5 attributes before src, so src lies beyond the cap and must not
  // be read.
  for (size_t i = 0; i < kMaxEmbedAttributes + 5; ++i) html += " a" + std::to_string(i) + "=v";
  html += " src=late.vxs>";
  const std::vector<EmbedElement> embeds = FindEmbeds(html);
  ASSERT_EQ(embeds.size(), 1u);
  EXPECT_EQ(embeds[0].attributes.size(), kMaxEmbedAttributes);
  EXPECT_EQ(embeds[0].src, "");  // dropped with the rest
}

struct SourceCase {
  const char* src;
  std::optional<std::string> expected;
};

// Relative sources join the base "/pages" after trimming. File URLs are percent-decoded, accept
// only an empty or "localhost" host, and drop query and fragment. A %00 escape rejects the source,
// while an invalid escape stays literal. Other schemes, relative file URLs and blank sources give
// nullopt. A ':' after the first '/' is part of the path.
TEST(EmbedParserTest, LocalSourcePathsOfRelativePathsAndFileUrls) {
  const SourceCase cases[] = {
      {"speech.vxs", "/pages/speech.vxs"},
      {"sub/a b.vxs", "/pages/sub/a b.vxs"},
      {"/abs/a.vxs", "/abs/a.vxs"},
      {"  speech.vxs ", "/pages/speech.vxs"},
      {"file:///abs/a%20b.vxs", "/abs/a b.vxs"},
      {"FILE:/abs/a.vxs", "/abs/a.vxs"},
      {"file://localhost/abs/a.vxs?x=1#t", "/abs/a.vxs"},
      {"file://elsewhere/abs/a.vxs", std::nullopt},
      {"file:relative.vxs", std::nullopt},
      {"file://", std::nullopt},
      {"file:///a%00b.vxs", std::nullopt},
      {"file:///a%zz.vxs", "/a%zz.vxs"},
      {"http://example.org/a.vxs", std::nullopt},
      {"ftp:a.vxs", std::nullopt},
      {"dir:x/a.vxs", std::nullopt},
      {"dir/x:a.vxs", "/pages/dir/x:a.vxs"},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const SourceCase& c : cases) {
    EXPECT_EQ(LocalSourcePath(c.src, "/pages"), c.expected) << c.src;
  }
  // A trailing '/' in the base is not doubled, and an empty base leaves the path relative.
  EXPECT_EQ(LocalSourcePath("a.vxs", "/pages/"), "/pages/a.vxs");
  EXPECT_EQ(LocalSourcePath("a.vxs", ""), "a.vxs");
}

struct TypeCase {
  const char* html;
  bool expected;
};

// A given type decides alone, ignoring case. Otherwise the extension of the last path segment,
// taken before '?' and ignoring case, must be in the list. An empty extension, or a bare name
// equal to an extension, does not count.
TEST(EmbedParserTest, AnEmbedIsForThePlugInByTypeOrElseByExtension) {
  const TypeCase cases[] = {
      {"<embed src=a.wav type=audio/x-vocrix>", true},
      {"<embed src=a.vxs type=AUDIO/X-VOCRIX>", true},
      {"<embed src=a.vxs type=audio/wav>", false},
      {"<embed src=a.VXS>", true},
      {"<embed src=old.cht?v=2>", true},
      {"<embed src=a.wav>", false},
      {"<embed src=dir.vxs/a>", false},
      {"<embed src=a.>", false},
      {"<embed src=vxs>", false},
      {"<embed>", false},
  };
  for (const TypeCase& c : cases) {
    const std::vector<EmbedElement> embeds = FindEmbeds(c.html);
    ASSERT_EQ(embeds.size(), 1u) << c.html;
    EXPECT_EQ(EmbedIsFor(embeds[0], "audio/x-vocrix", "vxs,cht"), c.expected) << c.html;
  }
}

}  // namespace
}  // namespace vx
