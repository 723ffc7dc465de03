// ESLint for the shell's page scripts (src/shell/core/*.js): plain browser scripts, not modules, that the
// host adds to every page before the page's own. They are kept to ES2017, which the parser here holds them
// to. scripts/test.sh runs it from the repository's root:
//   page/node_modules/.bin/eslint -c page/eslint.shell-scripts.config.js src/shell
import js from "@eslint/js";
import globals from "globals";

export default [
  { linterOptions: { reportUnusedDisableDirectives: "error" } },
  js.configs.recommended,
  {
    languageOptions: {
      ecmaVersion: 2017,
      sourceType: "script",
      // VP_BRIDGE_HOST: where the host puts the bridge's values (src/shell/core/bridge_script.cpp).
      globals: { ...globals.browser, VP_BRIDGE_HOST: "readonly" },
    },
    rules: {
      // ES2017 has no catch without a binding: a catch that ignores its error still names it.
      "no-unused-vars": ["error", { caughtErrors: "none" }],
    },
  },
];
