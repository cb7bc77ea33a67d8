/*
 * Scans HTML text for `<embed>` elements and then interprets one element's source and type.
 * FindEmbeds skips comments, matches the tag name, and hands each match to ReadAttributes.
 * ReadAttributes keeps every attribute up to the cap, resolving character references in values. It
 * also fills src, type, width and height from their first usable occurrence. LocalSourcePath and
 * EmbedIsFor work on a finished element independently of each other, and all helpers fold case for
 * ASCII letters only.
 */
#include "plugin/host/embed_parser.h"

#include <algorithm>
#include <cstdint>

namespace vx {
namespace {

// Only ASCII A–Z are folded; any other byte, including UTF-8 bytes, compares as written.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

void AppendUtf8(std::string& out, uint32_t code) {
  // Values UTF-8 cannot carry (zero, surrogates, beyond U+10FFFF) become U+FFFD, so `&#0;` yields
  // the replacement character rather than a NUL.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The value with the character references a page commonly writes resolved: &amp; &lt; &gt;
// &quot; &apos; and numeric ones; anything else stays as written.
std::string ResolveReferences(std::string_view raw) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
  std::string out;
  size_t i = 0;
  while (i < raw.size()) {
    if (raw[i] != '&') {
      out += raw[i++];
      continue;
    }
    const std::string_view rest = raw.substr(i + 1);
    bool done = false;
    for (const auto& [name, c] : kNamed) {
      // Each name includes its ';', so `&amp` without one is not resolved and falls through to be
      // copied.
      if (rest.substr(0, name.size()) == name) {
        out += c;
        i += 1 + name.size();
        done = true;
        break;
      }
    }
    if (!done && !rest.empty() && rest[0] == '#') {
      const bool hex = rest.size() > 1 && Lower(rest[1]) == 'x';
      size_t j = hex ? 2 : 1;
      uint32_t code = 0;
      size_t digits = 0;
      // At most eight digits are read, so the code cannot overflow 32 bits (99999999 decimal,
      // 0xFFFFFFFF hex).
      for (; j < rest.size() && digits < 8; ++j, ++digits) {
        const char c = Lower(rest[j]);
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) break;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      }
      // A trailing ';' is required. Example: for `&#x41;` the digits end at j=4 with rest[4]==';',
      // so 'A' is appended and i advances by 6, past the whole reference.
      if (digits > 0 && j < rest.size() && rest[j] == ';') {
        AppendUtf8(out, code);
        i += 1 + j + 1;
        done = true;
      }
    }
    // An '&' starting no recognised reference is copied alone, and scanning resumes at the next
    // character.
    if (!done) out += raw[i++];
  }
  return out;
}

int Extent(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && IsSpace(value[i])) ++i;
  int number = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    // Clamping at each step avoids overflow: "99999" holds at 4096. "120px" gives 120 and "abc"
    // gives 0, after any leading spaces.
    number = std::min(kMaxEmbedExtent, number * 10 + (value[i] - '0'));
  }
  return number;
}

// Reads the attributes of a tag from `i` (just past its name) to its '>' or the end of the
// text; `i` ends past the '>'.
void ReadAttributes(std::string_view html, size_t& i, EmbedElement& embed) {
  for (;;) {
    while (i < html.size() && (IsSpace(html[i]) || html[i] == '/')) ++i;
    if (i >= html.size()) return;
    if (html[i] == '>') {
      ++i;
      return;
    }
    const size_t nameStart = i;
    while (i < html.size() && !IsSpace(html[i]) && html[i] != '/' && html[i] != '>' &&
           html[i] != '=') {
      ++i;
    }
    // Reached only at a '=' with no name before it; stepping past it makes progress, and the name
    // "=" is dropped below.
    if (i == nameStart) ++i;  // a stray '=': skipped
    const std::string_view name = html.substr(nameStart, i - nameStart);
    std::string_view raw;
    size_t after = i;
    while (after < html.size() && IsSpace(html[after])) ++after;
    // Without '=' the attribute is bare and keeps an empty value.
    if (after < html.size() && html[after] == '=') {
      i = after + 1;
      while (i < html.size() && IsSpace(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const char quote = html[i++];
        // An unclosed quote takes the rest of the text, and i stops at its end.
        const size_t end = std::min(html.find(quote, i), html.size());
        raw = html.substr(i, end - i);
        i = std::min(end + 1, html.size());
      } else {
        const size_t start = i;
        while (i < html.size() && !IsSpace(html[i]) && html[i] != '>') ++i;
        raw = html.substr(start, i - start);
      }
    }
    // Attributes past the cap are still scanned so i moves on, but they set none of the fields.
    if (name.empty() || name == "=" || embed.attributes.size() >= kMaxEmbedAttributes) continue;
    std::string value = ResolveReferences(raw);
    // Only the first src or type counts; a width or height that parsed to 0 leaves room for a
    // later one.
    if (EqualsIgnoringCase(name, "src") && embed.src.empty()) embed.src = value;
    if (EqualsIgnoringCase(name, "type") && embed.type.empty()) embed.type = value;
    if (EqualsIgnoringCase(name, "width") && embed.width == 0) embed.width = Extent(value);
    if (EqualsIgnoringCase(name, "height") && embed.height == 0) embed.height = Extent(value);
    embed.attributes.emplace_back(std::string(name), std::move(value));
  }
}

int HexDigit(char c) {
  c = Lower(c);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Malformed escapes such as "%4G" are copied unchanged; "%2F" becomes '/'.
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<EmbedElement> FindEmbeds(std::string_view html) {
  std::vector<EmbedElement> embeds;
  size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.substr(i, 4) == "<!--") {
      const size_t end = html.find("-->", i + 4);
      // An unclosed comment ends the search, so no element after it is found.
      if (end == std::string_view::npos) break;
      i = end + 3;
      continue;
    }
    const std::string_view tag = html.substr(i + 1, 5);
    const size_t afterName = i + 6;
    // The name must be followed by space, '/', '>' or the end, so `<embedded>` is not taken.
    if (EqualsIgnoringCase(tag, "embed") && (afterName >= html.size() || IsSpace(html[afterName]) ||
                                             html[afterName] == '/' || html[afterName] == '>')) {
      EmbedElement embed;
      i = afterName;
      ReadAttributes(html, i, embed);
      embeds.push_back(std::move(embed));
      continue;
    }
    ++i;
  }
  return embeds;
}

std::optional<std::string> LocalSourcePath(std::string_view src, std::string_view pageDirectory) {
  while (!src.empty() && IsSpace(src.front())) src.remove_prefix(1);
  while (!src.empty() && IsSpace(src.back())) src.remove_suffix(1);
  if (src.empty()) return std::nullopt;
  if (EqualsIgnoringCase(src.substr(0, 5), "file:")) {
    std::string_view rest = src.substr(5);
    if (rest.substr(0, 2) == "//") {
      rest.remove_prefix(2);
      const size_t slash = rest.find('/');
      if (slash == std::string_view::npos) return std::nullopt;
      const std::string_view host = rest.substr(0, slash);
      if (!host.empty() && !EqualsIgnoringCase(host, "localhost")) return std::nullopt;
      rest.remove_prefix(slash);
    }
    // A relative `file:` path, such as "file:a.vxs", gives none.
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    // Query and fragment are cut before decoding, so an escaped "%3F" still yields a literal '?'
    // in the path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path = PercentDecoded(rest);
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return path;
  }
  // Another scheme (letters, digits, + - . before a ':') is a URL the host does not fetch.
  const size_t colon = src.find(':');
  const size_t slash = src.find('/');
  if (colon != std::string_view::npos && colon > 0 &&
      (slash == std::string_view::npos || colon < slash)) {
    const std::string_view scheme = src.substr(0, colon);
    if (std::all_of(scheme.begin(), scheme.end(), [](char c) {
          return (Lower(c) >= 'a' && Lower(c) <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                 c == '-' || c == '.';
        })) {
      return std::nullopt;
    }
  }
  std::string path(src);
  if (path.find('\0') != std::string::npos) return std::nullopt;
  // Example: directory "/pages" and source "a.vxs" give "/pages/a.vxs".
  if (path.front() == '/' || pageDirectory.empty()) return path;
  std::string joined(pageDirectory);
  if (joined.back() != '/') joined += '/';
  return joined + path;
}

bool EmbedIsFor(const EmbedElement& embed, std::string_view mimeType, std::string_view extensions) {
  // A type attribute decides alone; the source's extension is then never consulted.
  if (!embed.type.empty()) return EqualsIgnoringCase(embed.type, mimeType);
  std::string_view src = embed.src;
  src = src.substr(0, src.find_first_of("?#"));
  const size_t dot = src.rfind('.');
  // The dot must lie in the last path segment: "dir.v/file" has no extension.
  if (dot == std::string_view::npos || src.find('/', dot) != std::string_view::npos) return false;
  const std::string_view extension = src.substr(dot + 1);
  size_t start = 0;
  // Example: with "vxs,cht" and "a.CHT", the item "vxs" (0–3) fails and "cht" (4–7) matches. The
  // `<=` also visits an empty final item, which the non-empty check rejects.
  while (start <= extensions.size()) {
    const size_t comma = std::min(extensions.find(',', start), extensions.size());
    if (!extension.empty() &&
        EqualsIgnoringCase(extension, extensions.substr(start, comma - start)))
      return true;
    start = comma + 1;
  }
  return false;
}

}  // namespace vx
