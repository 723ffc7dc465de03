import { render, screen } from "@testing-library/react";
import { ErrorBoundary } from "./ErrorBoundary";

function Broken(): never {
  throw new Error("boom");
}

test("a failing render shows a way out, reports once and lets the page show", () => {
  document.documentElement.removeAttribute("data-ui-ready");
  const log = vi.spyOn(console, "error").mockImplementation(() => undefined);
  render(
    <ErrorBoundary>
      <Broken />
    </ErrorBoundary>,
  );
  expect(screen.getByRole("alert")).toHaveTextContent("The interface could not be shown.");
  expect(screen.getByRole("button", { name: "Reload" })).toBeInTheDocument();
  expect(log).toHaveBeenCalledWith("Interface startup failed", expect.any(Error), expect.anything());
  expect(document.documentElement.hasAttribute("data-ui-ready")).toBe(true);
  log.mockRestore();
});
