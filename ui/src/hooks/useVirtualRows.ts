// The rows of a long list that lie in view of its scrolling element, with a
// margin on each side; the others are left out of the page. A history may
// hold ten thousand jobs and a job a hundred thousand documents.
import { defaultRangeExtractor, useVirtualizer, type Range } from "@tanstack/react-virtual";
import { useCallback, useEffect, useRef } from "react";

/**
 * Rows drawn beyond each edge of the view. They also keep the next row's link
 * in the page while the keyboard moves through the list: focusing a row
 * scrolls it into view, which draws the rows after it before the next Tab.
 */
const MARGIN_ROWS = 12;

/** The drawn rows, and the focused row with its neighbours wherever the list is scrolled. */
function withFocused(range: Range, focused: number | null): number[] {
  const drawn = defaultRangeExtractor(range);
  if (focused === null) return drawn;
  // Its neighbours stay too, so that Tab and Shift+Tab still go on from it in order.
  const kept = [focused - 1, focused, focused + 1].filter((index) => index >= 0 && index < range.count);
  return [...new Set([...drawn, ...kept])].sort((a, b) => a - b);
}

/** The row element, marked with its `data-index`, that holds `target`; none outside the rows. */
function rowIndexOf(target: EventTarget | null): number | null {
  const row = target instanceof Element ? target.closest("[data-index]") : null;
  return row ? Number(row.getAttribute("data-index")) : null;
}

/**
 * The virtualizer of `count` rows in `scroller`; each drawn row carries its `data-index` and
 * measures itself through `measureElement`. The row that holds the focus stays drawn while
 * the list scrolls away from it, so the focus is not lost to the page.
 */
export function useVirtualRows(count: number, scroller: HTMLElement | null, estimateSize: (index: number) => number) {
  const focused = useRef<number | null>(null);
  const rangeExtractor = useCallback((range: Range) => withFocused(range, focused.current), []);
  useEffect(() => {
    if (!scroller) return;
    const onFocusIn = (event: FocusEvent) => (focused.current = rowIndexOf(event.target));
    // Leaving the window keeps the row: the focus comes back to it.
    const onFocusOut = (event: FocusEvent) => {
      if (event.relatedTarget !== null && !scroller.contains(event.relatedTarget as Node)) focused.current = null;
    };
    scroller.addEventListener("focusin", onFocusIn);
    scroller.addEventListener("focusout", onFocusOut);
    return () => {
      scroller.removeEventListener("focusin", onFocusIn);
      scroller.removeEventListener("focusout", onFocusOut);
    };
  }, [scroller]);
  // eslint-disable-next-line react-hooks/incompatible-library -- the page is not built with React Compiler
  return useVirtualizer({
    count,
    getScrollElement: () => scroller,
    estimateSize,
    overscan: MARGIN_ROWS,
    rangeExtractor,
  });
}
