// The rows of a long list that lie in view of its scrolling element, with a
// margin on each side; the others are left out of the page. A history may
// hold ten thousand jobs and a job a hundred thousand documents.
import { useVirtualizer } from "@tanstack/react-virtual";

/**
 * Rows drawn beyond each edge of the view. They also keep the next row's link
 * in the page while the keyboard moves through the list: focusing a row
 * scrolls it into view, which draws the rows after it before the next Tab.
 */
const MARGIN_ROWS = 12;

/** The virtualizer of `count` rows in `scroller`; each drawn row measures itself through `measureElement`. */
export function useVirtualRows(count: number, scroller: HTMLElement | null, estimateSize: (index: number) => number) {
  // eslint-disable-next-line react-hooks/incompatible-library -- the page is not built with React Compiler
  return useVirtualizer({ count, getScrollElement: () => scroller, estimateSize, overscan: MARGIN_ROWS });
}
