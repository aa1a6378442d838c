// The settings-file grammar shared by every reader and writer of key=value / [section] files.
//
// - A comment line has ';' or '#' as its very first character.
// - A key line is key '=' value; blanks (" \t\r\n") around key and value are removed, then one
//   pair of enclosing double quotes. The value is everything after the key's '='.
// - A section header starts with '[' and its last non-blank character (C-locale isspace) is ']'.
//
// Everything here works on views of the caller's text and never reads outside them.
#pragma once

#include <optional>
#include <string_view>

namespace vlibc::settings {

// The blanks that trimming removes.
inline constexpr std::string_view kBlanks = " \t\n\r";

inline bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// isspace of the C locale, whatever locale the process runs in; bytes above 0x7F are never space.
inline bool IsCSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool IsCommentLine(std::string_view line) {
    return !line.empty() && (line[0] == ';' || line[0] == '#');
}

// Blanks at both ends, then one pair of double quotes when the text starts and ends with one
// (two distinct characters: a lone quote stays).
inline std::string_view TrimSpace(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsBlank(static_cast<unsigned char>(s[b])))
        ++b;
    size_t e = s.size();
    while (e > b && IsBlank(static_cast<unsigned char>(s[e - 1])))
        --e;
    s = s.substr(b, e - b);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return s;
}

// The first non-empty piece of a line split at any of the separator characters, and what
// follows the separator that ends it.
struct FirstPiece {
    std::string_view piece; // untrimmed
    bool separated;         // a separator follows the piece
    std::string_view rest;  // the text after that separator (empty when none)
};

inline std::optional<FirstPiece> SplitFirstPiece(std::string_view line,
                                                 std::string_view separators) {
    const size_t b = line.find_first_not_of(separators);
    if (b == std::string_view::npos)
        return std::nullopt;
    const size_t e = line.find_first_of(separators, b);
    if (e == std::string_view::npos)
        return FirstPiece{line.substr(b), false, {}};
    return FirstPiece{line.substr(b, e - b), true, line.substr(e + 1)};
}

// The key of a key line as the key matchers see it: the first non-empty piece between '='
// characters, trimmed (a line without '=' is all key). Nothing for comments and for lines
// made only of '='.
inline std::optional<std::string_view> LineKey(std::string_view line) {
    if (IsCommentLine(line))
        return std::nullopt;
    auto p = SplitFirstPiece(line, "=");
    if (!p)
        return std::nullopt;
    return TrimSpace(p->piece);
}

inline bool LineKeyMatches(std::string_view line, std::string_view key) {
    // The key piece is a part of the line: a line without the key text cannot match.
    if (!key.empty() && line.find(key) == std::string_view::npos)
        return false;
    auto k = LineKey(line);
    return k && *k == key;
}

// The value of a key line: the text after the key's '=' up to the newline, trimmed. Nothing
// when there is no '=' or nothing at all follows it.
inline std::optional<std::string_view> LineValue(std::string_view line) {
    auto p = SplitFirstPiece(line, "=");
    if (!p || !p->separated)
        return std::nullopt;
    std::string_view v = p->rest.substr(0, p->rest.find('\n'));
    if (v.empty())
        return std::nullopt;
    return TrimSpace(v);
}

// key=value split at the first '=', both trimmed; nothing for a line without '=' or with an
// empty key. (The value may be empty.)
struct Pair {
    std::string_view key;
    std::string_view value;
};

inline std::optional<Pair> SplitPair(std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    std::string_view key = TrimSpace(line.substr(0, eq));
    if (key.empty())
        return std::nullopt;
    return Pair{key, TrimSpace(line.substr(eq + 1))};
}

// The name of a section header (between the first '[' and the closing ']'), or nothing when
// the line is no header.
inline std::optional<std::string_view> SectionName(std::string_view line) {
    if (line.empty() || line[0] != '[')
        return std::nullopt;
    size_t e = line.size();
    while (e > 0 && IsCSpace(static_cast<unsigned char>(line[e - 1])))
        --e;
    if (e < 2 || line[e - 1] != ']')
        return std::nullopt;
    return line.substr(1, e - 2);
}

inline bool IsSectionLine(std::string_view line) {
    return SectionName(line).has_value();
}

// Whether line is exactly "[section]" followed by blanks only.
inline bool MatchSection(std::string_view line, std::string_view section) {
    if (line.size() < section.size() + 2 || line[0] != '[' ||
        line.substr(1, section.size()) != section || line[section.size() + 1] != ']')
        return false;
    for (char c : line.substr(section.size() + 2))
        if (!IsCSpace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace vlibc::settings
