import { useDownloadStore } from "../stores/downloadStore";

/** How far the running download has come. */
export function DownloadProgress() {
  const progress = useDownloadStore((state) => state.progress);
  return (
    <div
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={progress}
      className="relative h-2 w-full overflow-hidden rounded-full bg-primary/20"
    >
      <div
        className="h-full bg-primary transition-all duration-300"
        style={{ width: `${progress}%` }}
        data-testid="progress-fill"
      />
    </div>
  );
}
