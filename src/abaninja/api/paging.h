#pragma once
// The paging rule of AbaNinja's lists: page 1 first, then on while the page
// number is at most the `max_page` of the latest answer that had a `meta`.
#include <cstdint>
#include <optional>
#include <utility>

#include "abaninja/api/records.h"

namespace quillbay::abaninja::api {

// Every paged list asks for this many entries a page.
inline constexpr std::uint32_t per_page = 1000;

// The page after `page`, none when `page` was the last. The counter is wider
// than `max_page`, so the last page of 4294967295 ends the list instead of
// wrapping round to page 0.
inline std::optional<std::uint64_t> next_page(std::uint64_t page, std::uint32_t max_page) {
  if (page >= max_page) return std::nullopt;
  return page + 1;
}

// `fetch(page)` returns the AbaResponse of one page; `take(data)` processes its
// records completely before the next page is asked for. The first failure
// of either ends the whole list.
template <class Fetch, class Take>
void for_each_page(Fetch&& fetch, Take&& take) {
  std::uint64_t page = 1;
  std::uint32_t max_page = 1;
  while (true) {
    auto response = fetch(page);
    take(std::move(response.data));
    if (response.meta) max_page = response.meta->max_page;
    const std::optional<std::uint64_t> next = next_page(page, max_page);
    if (!next) return;
    page = *next;
  }
}

}  // namespace quillbay::abaninja::api
