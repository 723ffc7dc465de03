import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import { defineConfig, globalIgnores } from "eslint/config";
import globals from "globals";
import tseslint from "typescript-eslint";

export default defineConfig([
  globalIgnores(["dist/"]),
  {
    linterOptions: { reportUnusedDisableDirectives: "error" },
  },
  js.configs.recommended,
  tseslint.configs.recommendedTypeChecked,
  {
    languageOptions: {
      globals: globals.browser,
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    rules: {
      // An async method that never awaits still turns its throws into rejections, which is what
      // the Promise-returning interfaces here promise their callers.
      "@typescript-eslint/require-await": "off",
      // The same convention as the compiler's noUnusedParameters: a leading underscore marks a
      // parameter an implementation of an interface does not need.
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
    },
  },
  {
    files: ["**/*.ts", "**/*.tsx"],
    extends: [reactHooks.configs.flat.recommended],
    rules: {
      // A missing dependency is a stale value at run time, not a matter of style.
      "react-hooks/exhaustive-deps": "error",
    },
  },
  {
    files: ["**/*.test.ts", "**/*.test.tsx", "test/**"],
    languageOptions: { globals: globals.vitest },
    rules: {
      // The tests play the host, whose bridge rejects with the error text itself.
      "@typescript-eslint/only-throw-error": "off",
      "@typescript-eslint/prefer-promise-reject-errors": "off",
    },
  },
  {
    // The host is reached only through the platform module's index; its parts stay private to it.
    ignores: ["platform/**"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            {
              group: ["**/platform/*"],
              message:
                'The page reaches the host only through the platform module: import the folder ("../platform"), not a file inside it.',
            },
          ],
        },
      ],
    },
  },
  {
    files: ["**/*.js"],
    extends: [tseslint.configs.disableTypeChecked],
    languageOptions: { globals: globals.node },
  },
]);
