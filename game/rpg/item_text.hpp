#pragma once
// Filling the placeholders of item and skill tooltips.

#include <string>
#include <string_view>

// Replaces every occurrence of `placeholder`; text brought in by a replacement is not searched again.
inline void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  if (placeholder.empty()) return;
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

// The text of a localisation term in the current language; empty when it has none.
std::string LocalizedTerm(std::string_view term);
