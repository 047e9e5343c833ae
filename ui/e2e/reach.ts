// What every user must be able to reach on a screen: controls that a screen
// reader can name, and controls that lie inside the window at its smallest size.
import { expect, type Page } from "@playwright/test";

/** The fonts have loaded and the entrance effects have ended (spinners and carets turn for ever). */
export async function settled(page: Page): Promise<void> {
  await page.evaluate(async () => {
    await document.fonts.ready;
    const ending = document.getAnimations().filter((effect) => effect.effect?.getTiming().iterations !== Infinity);
    // An effect whose element goes away is cancelled rather than finished.
    await Promise.allSettled(ending.map((effect) => effect.finished));
  });
}

/** Every button in view has a name that a screen reader says. */
export async function expectNamedButtons(page: Page): Promise<void> {
  for (const button of await page.getByRole("button").all()) {
    // The button's own tag without its styles, to say which one has no name.
    const tag = await button.evaluate((element) => {
      const bare = element.cloneNode(false) as Element;
      bare.removeAttribute("class");
      return bare.outerHTML;
    });
    await expect(button, tag).toHaveAccessibleName(/\S/);
  }
}

/**
 * The page does not scroll sideways, and every control in view lies inside the window and
 * inside every box on its way up that clips sideways (a card that scrolls its content
 * sideways hides what lies past its edge).
 */
export async function expectInsideWindow(page: Page): Promise<void> {
  const faults = await page.evaluate(() => {
    const found: string[] = [];
    const root = document.documentElement;
    if (root.scrollWidth > root.clientWidth)
      found.push(`the page is ${root.scrollWidth} px wide in ${root.clientWidth}`);
    const controls = Array.from(
      document.querySelectorAll<HTMLElement>(
        "a[href], button, input, textarea, select, [role=button], [role=combobox], [tabindex]:not([tabindex='-1'])",
      ),
    );
    for (const control of controls) {
      if (!control.checkVisibility({ visibilityProperty: true }) || control.closest("[aria-hidden=true]")) continue;
      const box = control.getBoundingClientRect();
      let left = 0;
      let right = root.clientWidth;
      for (let up = control.parentElement; up; up = up.parentElement) {
        if (getComputedStyle(up).overflowX === "visible") continue;
        const clip = up.getBoundingClientRect().left + up.clientLeft;
        left = Math.max(left, clip);
        right = Math.min(right, clip + up.clientWidth);
      }
      // Half a pixel for rounding of fractional layouts.
      if (box.left < left - 0.5 || box.right > right + 0.5) {
        const name = control.getAttribute("aria-label") || control.textContent?.trim() || control.id || control.tagName;
        found.push(
          `"${name}" spans ${Math.round(box.left)}-${Math.round(box.right)} px, its room ${Math.round(left)}-${Math.round(right)} px`,
        );
      }
    }
    return found;
  });
  expect(faults).toEqual([]);
}
