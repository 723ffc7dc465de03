import { act, render, screen } from "@testing-library/react";
import { getState, resetState, setState, subscribe, useStore } from "./store";

beforeEach(resetState);

test("setState merges and notifies until unsubscribed", () => {
  const seen: Array<string | null> = [];
  const stop = subscribe(() => seen.push(getState().busy));
  setState({ busy: "Working" });
  setState({ settingsTab: "data" });
  stop();
  setState({ busy: null });
  expect(seen).toEqual(["Working", "Working"]);
  expect(getState()).toMatchObject({ phase: "boot", busy: null, settingsTab: "data" });
});

test("useStore re-renders only when the selected value changes", () => {
  let renders = 0;
  function Phase() {
    renders++;
    return <span>{useStore((s) => s.phase)}</span>;
  }
  render(<Phase />);
  act(() => setState({ busy: "x" }));
  expect(renders).toBe(1);
  act(() => setState({ phase: "ready" }));
  expect(screen.getByText("ready")).toBeInTheDocument();
  expect(renders).toBe(2);
});
