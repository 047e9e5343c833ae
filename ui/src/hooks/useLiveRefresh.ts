import { useRouter } from "@tanstack/react-router";
import { useEffect, useRef } from "react";
import { useDownloadStore } from "../stores/downloadStore";

/** Re-reads the job while it runs, at the pace of the refresh stamp, and once more when it ends. */
export function useLiveRefresh(id: number) {
  const router = useRouter();
  const downloadId = useDownloadStore((state) => state.downloadId);
  // The refresh stamp: read only so that each move of it runs the effect again.
  const invalidate = useDownloadStore((state) => state.invalidate);
  const previous = useRef(downloadId);
  const first = useRef(true);
  useEffect(() => {
    const wasRunning = previous.current === id;
    previous.current = downloadId;
    // Entering the route has just loaded it.
    if (first.current) {
      first.current = false;
      return;
    }
    // The end of the job reloads once more, so its last documents and the summary are final.
    if (downloadId === id || wasRunning) {
      void router.invalidate({ filter: (match) => match.routeId === "/history/$downloadId" });
    }
  }, [router, id, downloadId, invalidate]);
}
