import "./index.css";
// Loaded first so that window.__QUILLBAY__ exists before the core sends events.
import "./bridge";
import { listenToDownloads } from "./stores/downloadEvents";
// Applies the theme before anything is drawn.
import "./stores/themeStore";
import { RouterProvider } from "@tanstack/react-router";
import { StrictMode, Suspense } from "react";
import { createRoot } from "react-dom/client";
import { initI18n } from "./i18n";
import { reportUnhandledRejections } from "./lib/reportError";
import { createAppRouter } from "./routes/router";

reportUnhandledRejections();
void initI18n();
void listenToDownloads();

// The web view's own context menu has nothing to offer here.
document.addEventListener("contextmenu", (event) => event.preventDefault());

const root = document.getElementById("root")!;
if (!root.hasChildNodes()) {
  const router = createAppRouter();
  createRoot(root).render(
    <StrictMode>
      {/* Texts show once the language's file has loaded. */}
      <Suspense fallback={null}>
        <RouterProvider router={router} />
      </Suspense>
    </StrictMode>,
  );
}
