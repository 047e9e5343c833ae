#pragma once
// The words written into the metadata of archived files, in the language of
// the download (not of the page): the kind names and the search attributes.
#include <optional>
#include <string>
#include <string_view>

#include "domain/types.h"

namespace quillbay::domain {

// The label of `key` for a language code. A longer code falls back step by
// step (de-CH, then de); absent when no step holds the key.
std::optional<std::string> translate_label(std::string_view key, std::string_view code);

// The label of the kind in the language, or the kind's key when there is none.
std::string kind_label(DocumentKind kind, Language language);

}  // namespace quillbay::domain
