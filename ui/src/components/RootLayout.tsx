import { Outlet } from "@tanstack/react-router";
import { useState } from "react";
import { AppHeader } from "./AppHeader";
import { AppToaster } from "./AppToaster";
import { SplashScreen } from "./SplashScreen";

/** The splash screen until start-up has faded out, then the header above the current screen. */
export function RootLayout() {
  const [ready, setReady] = useState(false);
  return (
    <>
      <AppToaster />
      {ready ? (
        <>
          <AppHeader />
          <main className="mx-auto flex w-full max-w-4xl flex-1 flex-col">
            <Outlet />
          </main>
        </>
      ) : (
        <SplashScreen onEnd={() => setReady(true)} />
      )}
    </>
  );
}
