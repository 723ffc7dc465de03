import styles from "../styles.css?raw";

// WCAG 2 contrast of the theme's text colours against the backgrounds they are set on, in both themes.

function themeColours(selector: string): Record<string, string> {
  const start = styles.indexOf(selector + " {");
  const block = styles.slice(start, styles.indexOf("}", start));
  const colours: Record<string, string> = {};
  for (const [, name, value] of block.matchAll(/--([\w-]+):\s*(#[0-9a-f]{6});/gi)) colours[name] = value;
  return colours;
}

function luminance(hex: string): number {
  const [r, g, b] = [1, 3, 5].map((i) => {
    const c = parseInt(hex.slice(i, i + 2), 16) / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function contrast(a: string, b: string): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

test.each([
  [":root", "faint", "bg"],
  [":root", "faint", "panel"],
  [":root", "faint", "raised"],
  ["html.dark", "faint", "bg"],
  ["html.dark", "faint", "panel"],
  ["html.dark", "faint", "raised"],
  [":root", "muted", "panel"],
  ["html.dark", "muted", "panel"],
])("%s: --%s on --%s reaches 4.5:1", (selector, text, background) => {
  const colours = themeColours(selector);
  expect(colours[text]).toBeDefined();
  expect(colours[background]).toBeDefined();
  expect(contrast(colours[text], colours[background])).toBeGreaterThanOrEqual(4.5);
});

test("contrast follows the WCAG definition", () => {
  expect(contrast("#000000", "#ffffff")).toBeCloseTo(21, 5);
  expect(contrast("#767676", "#ffffff")).toBeCloseTo(4.54, 2);
});
