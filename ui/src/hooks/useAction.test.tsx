import i18next from "i18next";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { toast } from "sonner";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { AsyncButton } from "../components/AsyncButton";
import { useAction } from "./useAction";

declare global {
  // React's flag that renders in this environment are wrapped in act().
  var IS_REACT_ACT_ENVIRONMENT: boolean;
}
globalThis.IS_REACT_ACT_ENVIRONMENT = true;

/** An action whose end the test decides. */
function controlled() {
  const runs: { succeed(): void; fail(failure: unknown): void }[] = [];
  const act = vi.fn(() => new Promise<void>((resolve, reject) => runs.push({ succeed: resolve, fail: reject })));
  return { act, runs };
}

function Screen({
  work,
  leavesOnSuccess,
  submit,
}: {
  work: () => Promise<void>;
  leavesOnSuccess?: boolean;
  submit?: boolean;
}) {
  const action = useAction(work, { leavesOnSuccess });
  return (
    <form>
      <input required={submit} />
      <AsyncButton type={submit ? "submit" : "button"} action={action} icon={<span data-testid="icon" />}>
        Go
      </AsyncButton>
    </form>
  );
}

let container: HTMLDivElement;
let root: Root;

const button = () => container.querySelector("button")!;
const spinning = () => container.querySelector('[data-testid="spinner"]') !== null;
const click = () => act(() => button().click());

beforeAll(() =>
  i18next.init({
    lng: "en",
    keySeparator: "/",
    resources: { en: { translation: { download: { errors: { "sqlite-failed": "The database failed." } } } } },
  }),
);

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

describe("an action", () => {
  it("is busy while it runs: its button disabled, a spinner for its icon, a second click ignored", async () => {
    const { act: work, runs } = controlled();
    act(() => root.render(<Screen work={work} />));
    expect([button().disabled, spinning()]).toEqual([false, false]);

    await act(() => {
      // Both clicks land before the disabled button is drawn.
      button().click();
      button().click();
    });
    expect([button().disabled, spinning(), work.mock.calls.length]).toEqual([true, true, 1]);

    await act(async () => runs[0].succeed());
    expect([button().disabled, spinning()]).toEqual([false, false]);
    expect(container.querySelector('[data-testid="icon"]')).not.toBeNull();
  });

  it.each([
    [false, "succeeds", false],
    [false, "fails", false],
    [true, "succeeds", true],
    [true, "fails", false],
  ] as const)("with leavesOnSuccess %s, a run that %s leaves it busy: %s", async (leavesOnSuccess, end, busyAfter) => {
    const shown = vi.spyOn(toast, "error");
    const { act: work, runs } = controlled();
    act(() => root.render(<Screen work={work} leavesOnSuccess={leavesOnSuccess} />));
    await click();
    await act(async () => {
      if (end === "fails") runs[0].fail({ code: "download/sqlite-failed" });
      else runs[0].succeed();
    });
    expect(button().disabled).toBe(busyAfter);
    expect(shown.mock.calls).toEqual(end === "fails" ? [["The database failed."]] : []);
    expect(console.error).toHaveBeenCalledTimes(end === "fails" ? 1 : 0);
  });

  it("reports each failed run once and can run again after it", async () => {
    const shown = vi.spyOn(toast, "error");
    const { act: work, runs } = controlled();
    act(() => root.render(<Screen work={work} />));
    for (const run of [0, 1]) {
      await click();
      await act(async () => runs[run].fail({ code: "download/sqlite-failed" }));
    }
    expect(work).toHaveBeenCalledTimes(2);
    expect(shown).toHaveBeenCalledTimes(2);
    expect(button().disabled).toBe(false);
  });

  it("as a submit button runs nothing while its form is not valid", async () => {
    const { act: work } = controlled();
    act(() => root.render(<Screen work={work} submit />));
    await click();
    expect([work.mock.calls.length, button().disabled]).toEqual([0, false]);
  });
});
