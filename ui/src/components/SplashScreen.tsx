import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useRouter } from "@tanstack/react-router";
import { startApp } from "../lib/startApp";
import { APP_VERSION } from "../version";
import { ThemedImage } from "./ThemedImage";

type Status = { key: string; values?: Record<string, unknown> } | null;

/** Checks for an update, restores the session, shows "/" and fades out; then calls `onEnd`. */
export function SplashScreen({ onEnd }: { onEnd: () => void }) {
  const { t } = useTranslation();
  const router = useRouter();
  const [status, setStatus] = useState<Status>(null);
  const [fading, setFading] = useState(false);
  const started = useRef(false);

  useEffect(() => {
    // Start-up runs once per page, also when the screen is drawn twice.
    if (started.current) return;
    started.current = true;
    void (async () => {
      await startApp((key, values) => setStatus({ key, values }));
      await router.navigate({ to: "/" });
      setFading(true);
    })();
  }, [router]);

  return (
    <div
      className={`flex flex-1 items-center justify-center px-4 ${fading ? "animate-fade-out" : ""}`}
      data-testid="splash"
      onAnimationEnd={(event) => {
        if (fading && event.target === event.currentTarget) onEnd();
      }}
    >
      <div className="flex h-[80vh] w-full max-w-sm flex-col justify-center gap-3">
        <p className="text-right text-sm text-muted-foreground">{APP_VERSION}</p>
        <ThemedImage src="/banner.svg" alt="Quillbay" className="w-full" />
        <p className="text-center text-sm text-muted-foreground" data-testid="splash-status">
          {status ? t(status.key, status.values) : "Loading..."}
        </p>
      </div>
    </div>
  );
}
