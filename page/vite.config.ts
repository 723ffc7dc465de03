import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

export default defineConfig({
  root: ".",
  base: "/",
  publicDir: "../assets/public",
  plugins: [react()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    // One style sheet, linked from the document: the screens' chunk, loaded after the boot has begun, brings no
    // style sheet of its own to wait for.
    cssCodeSplit: false,
  },
  server: { port: 1420, strictPort: true, fs: { allow: [".", "../assets"] } },
  test: {
    environment: "jsdom",
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "dist/**"],
    globals: true,
    setupFiles: ["./test/setup.ts"],
    // Style sheets are left out of tests, except where a test reads one as text.
    css: { include: [/\.css\?raw$/] },
  },
});
