import {
  createRootRoute,
  createRoute,
  createRouter,
  lazyRouteComponent,
} from "@tanstack/react-router";
import { RootLayout } from "../components/RootLayout";
import { validateSignInSearch } from "./signInSearch";

const rootRoute = createRootRoute({ component: RootLayout });

// Each screen's script is fetched the first time its route is shown.
const indexRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/",
  component: lazyRouteComponent(() => import("./IndexScreen"), "IndexScreen"),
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

const routeTree = rootRoute.addChildren([indexRoute, abaninjaLoginRoute, abaninjaOtpRoute, swidocLoginRoute]);

export function createAppRouter() {
  return createRouter({ routeTree });
}

declare module "@tanstack/react-router" {
  interface Register {
    router: ReturnType<typeof createAppRouter>;
  }
}
