// The dialogue's building blocks, for the kit's own use and its tests.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace kit::setup {

// A list on the window: the entry chosen with Enter, or -1 on Esc. The bar starts
// on `start`; fourteen entries are visible and the view scrolls with the bar.
int ListQuestion(const std::string& title, const std::vector<std::string>& entries, int start);
// A typed entry of at most maxLength characters: the text on Enter, nothing on Esc.
std::optional<std::string> TypedEntry(const std::string& prompt, size_t maxLength);

}  // namespace kit::setup
