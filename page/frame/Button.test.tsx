import { render, screen } from "@testing-library/react";
import { Button } from "./Button";
import { joinClasses } from "./joinClasses";

test("joinClasses keeps only the names that are set", () => {
  expect(joinClasses("a", "", false, null, undefined, "b")).toBe("a b");
  expect(joinClasses()).toBe("");
});

test("Button is always a plain button with its variant and size", () => {
  const onClick = vi.fn();
  render(
    <>
      <Button onClick={onClick}>Default</Button>
      <Button variant="outline" size="sm" className="extra" data-x="1" title="T" disabled>
        Small
      </Button>
    </>,
  );
  const plain = screen.getByRole("button", { name: "Default" });
  expect(plain).toHaveAttribute("type", "button");
  expect(plain).toHaveClass("btn", "btn-default", "btn-md");
  plain.click();
  expect(onClick).toHaveBeenCalledOnce();
  const small = screen.getByRole("button", { name: "Small" });
  expect(small).toHaveClass("btn-outline", "btn-sm", "extra");
  expect(small).toHaveAttribute("data-x", "1");
  expect(small).toBeDisabled();
});
