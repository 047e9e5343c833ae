import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

// Only src/bridge/ reaches the transport: the loopback host's HTTP and event
// stream, and the desktop web view's message handler.
const transport = {
  globals: [
    { name: "fetch", message: "Reach the core through src/bridge/." },
    { name: "EventSource", message: "Listen to the core through src/bridge/." },
    { name: "XMLHttpRequest", message: "Reach the core through src/bridge/." },
    { name: "WebSocket", message: "Reach the core through src/bridge/." },
  ],
  properties: [
    { object: "window", property: "fetch", message: "Reach the core through src/bridge/." },
    { object: "window", property: "EventSource", message: "Listen to the core through src/bridge/." },
    { object: "window", property: "webkit", message: "The message handler belongs to src/bridge/." },
    { object: "globalThis", property: "fetch", message: "Reach the core through src/bridge/." },
  ],
  imports: [{ group: ["**/bridge/transport", "**/bridge/transport.ts"], message: "Use src/bridge/index." }],
};

export default tseslint.config(
  { ignores: ["dist", "node_modules", "test-results", "playwright-report"] },
  {
    files: ["**/*.{ts,tsx}"],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    languageOptions: { ecmaVersion: 2023, globals: globals.browser },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    rules: { ...reactHooks.configs.recommended.rules },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/bridge/**", "src/test/**"],
    rules: {
      "no-restricted-globals": ["error", ...transport.globals],
      "no-restricted-properties": ["error", ...transport.properties],
      "no-restricted-imports": ["error", { patterns: transport.imports }],
    },
  },
  {
    files: ["e2e/**/*.ts", "*.config.ts"],
    languageOptions: { globals: globals.node },
    // Playwright's fixtures name what they use by destructuring, also nothing.
    rules: { "no-empty-pattern": "off" },
  },
);
