import { createRootRoute, createRoute, createRouter, lazyRouteComponent } from "@tanstack/react-router";
import { RootLayout } from "../components/RootLayout";
import { readDownloads } from "../lib/historyDatabase";
import { loadHistoryDetails } from "../lib/historyDetails";
import { validateSignInSearch } from "./signInSearch";

const rootRoute = createRootRoute({ component: RootLayout });

// Each screen's script is fetched the first time its route is shown.
const indexRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/",
  component: lazyRouteComponent(() => import("./DownloadScreen"), "DownloadScreen"),
});

const abaninjaLoginRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/abaninja/login",
  validateSearch: validateSignInSearch,
  component: lazyRouteComponent(() => import("./AbaninjaLoginScreen"), "AbaninjaLoginScreen"),
});

const abaninjaOtpRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/abaninja/otp",
  validateSearch: validateSignInSearch,
  component: lazyRouteComponent(() => import("./AbaninjaOtpScreen"), "AbaninjaOtpScreen"),
});

const swidocLoginRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/swidoc/login",
  validateSearch: validateSignInSearch,
  component: lazyRouteComponent(() => import("./SwidocTokenScreen"), "SwidocTokenScreen"),
});

const historyRoute = createRoute({ getParentRoute: () => rootRoute, path: "/history" });

// The history is read anew on every entry and refresh; a failing read shows the router's error display.
const historyIndexRoute = createRoute({
  getParentRoute: () => historyRoute,
  path: "/",
  loader: () => readDownloads(),
  component: lazyRouteComponent(() => import("./HistoryScreen"), "HistoryScreen"),
});

const historyDownloadIdRoute = createRoute({
  getParentRoute: () => historyRoute,
  path: "/$downloadId",
  loader: ({ params }) => loadHistoryDetails(Number.parseInt(params.downloadId, 10)),
  component: lazyRouteComponent(() => import("./HistoryDetailsScreen"), "HistoryDetailsScreen"),
});

const routeTree = rootRoute.addChildren([
  indexRoute,
  abaninjaLoginRoute,
  abaninjaOtpRoute,
  swidocLoginRoute,
  historyRoute.addChildren([historyIndexRoute, historyDownloadIdRoute]),
]);

export function createAppRouter() {
  return createRouter({ routeTree });
}

declare module "@tanstack/react-router" {
  interface Register {
    router: ReturnType<typeof createAppRouter>;
  }
}
