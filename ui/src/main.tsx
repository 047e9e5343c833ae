import "./index.css";
// Loaded first so that window.__QUILLBAY__ exists before the core sends events.
import "./bridge";
import { StrictMode, Suspense } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { initI18n } from "./i18n";
import { applyTheme, initialTheme } from "./theme";

void initI18n();

const theme = initialTheme();
applyTheme(theme);

// The web view's own context menu has nothing to offer here.
document.addEventListener("contextmenu", (event) => event.preventDefault());

const root = document.getElementById("root")!;
if (!root.hasChildNodes()) {
  createRoot(root).render(
    <StrictMode>
      {/* Texts show once the language's file has loaded. */}
      <Suspense fallback={null}>
        <App theme={theme} />
      </Suspense>
    </StrictMode>,
  );
}
