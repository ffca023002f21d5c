#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morrowlake::testing {

// The words that name the other desktop's computer or its parts, which no text a person or an
// assistive technology reads may hold: as whole words, so "Machine" or "docked" are no mention.
// "keychain" and "menu bar" in any case; the rest as written.
const std::vector<std::string_view>& macWords();

// Each listed word `text` holds, in the order of the list, once each.
std::vector<std::string> macWordsIn(std::string_view text);

// The string literals of a C++ source as a reader would meet them: comments skipped, adjacent
// literals joined ("a " "b" is "a b"), escapes left as written. Each with its line.
struct SourceLiteral {
    int line = 0;
    std::string text;
};
std::vector<SourceLiteral> sourceLiterals(std::string_view source);

}  // namespace morrowlake::testing
