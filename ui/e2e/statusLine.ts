import type { Page } from "@playwright/test";

declare global {
  interface Window {
    __statusLines?: string[];
  }
}

/** Records every text the splash screen's status line shows, in order. */
export async function recordStatusLines(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const seen: string[] = [];
    window.__statusLines = seen;
    new MutationObserver(() => {
      const text = document.querySelector('[data-testid="splash-status"]')?.textContent;
      if (text && seen.at(-1) !== text) seen.push(text);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
}

export function statusLines(page: Page): Promise<string[]> {
  return page.evaluate(() => window.__statusLines ?? []);
}
