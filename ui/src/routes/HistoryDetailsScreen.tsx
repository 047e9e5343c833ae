import { getRouteApi, useRouter } from "@tanstack/react-router";
import { File, FolderOpen, Info, RotateCcw, SquareX, Trash2, TriangleAlert } from "lucide-react";
import { ContextMenu } from "radix-ui";
import { memo, useMemo, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import {
  invoke,
  ProcessState,
  Severity,
  type DocumentRecord,
  type DownloadRecord,
  type MessageRecord,
} from "../bridge";
import { openPath, revealItemInDir } from "../bridge/plugins";
import { AsyncActions } from "../components/AsyncActions";
import { SeverityBadge, StateBadge } from "../components/Badge";
import { menuClasses, menuItemClasses } from "../components/Button";
import { DownloadProgress } from "../components/DownloadProgress";
import { HistoryCard } from "../components/HistoryCard";
import { dateLocale } from "../dateLocale";
import { useAction } from "../hooks/useAction";
import { useLiveRefresh } from "../hooks/useLiveRefresh";
import { useVirtualRows } from "../hooks/useVirtualRows";
import { confirmWarning } from "../lib/confirmWarning";
import { deleteDownload } from "../lib/historyDatabase";
import { isStale, summarize } from "../lib/historySummary";
import { parseInstant, relativeForm } from "../lib/relativeDate";
import { reportError } from "../lib/reportError";
import { translateErrorCode } from "../i18n";
import { retryDownload, useDownloadStore } from "../stores/downloadStore";

const route = getRouteApi("/history/$downloadId");

type Row =
  | { kind: "document"; document: DocumentRecord }
  | { kind: "message"; document: DocumentRecord; message: MessageRecord };

/** The screen's lines: each document, then its messages; one pass, a job may hold a hundred thousand. */
function rowsOf(documents: DocumentRecord[]): Row[] {
  const rows: Row[] = [];
  for (const document of documents) {
    rows.push({ kind: "document", document });
    for (const message of document.messages) rows.push({ kind: "message", document, message });
  }
  return rows;
}

function Summary({ documents }: { documents: DocumentRecord[] }) {
  const summary = useMemo(() => summarize(documents), [documents]);
  return (
    <div className="flex flex-wrap items-center gap-2" data-testid="summary">
      {summary.pending > 0 && <StateBadge state={ProcessState.Pending} count={summary.pending} />}
      {summary.running > 0 && <StateBadge state={ProcessState.Running} count={summary.running} />}
      {summary.done > 0 && <StateBadge state={ProcessState.Done} count={summary.done} />}
      <div className="h-4 w-px bg-border" data-testid="summary-separator" />
      {summary.warnings > 0 && <SeverityBadge severity={Severity.Warning} count={summary.warnings} />}
      {summary.errors > 0 && <SeverityBadge severity={Severity.Error} count={summary.errors} />}
    </div>
  );
}

function SeverityIcon({ severity, stale }: { severity: Severity; stale: boolean }) {
  const shape = "size-4 shrink-0";
  if (severity === Severity.Error) return <SquareX className={`${shape} ${stale ? "" : "text-destructive"}`} />;
  if (severity === Severity.Warning) return <TriangleAlert className={`${shape} ${stale ? "" : "text-warning"}`} />;
  return <Info className={`${shape} text-primary`} />;
}

function MessageRow({ document, message }: { document: DocumentRecord; message: MessageRecord }) {
  const stale = isStale(message, document);
  const instant = parseInstant(message.instant);
  return (
    <div className={`flex items-center gap-2 py-0.5 pl-2 text-xs ${stale ? "opacity-50" : ""}`} data-testid="message">
      <SeverityIcon severity={message.severity} stale={stale} />
      <span>
        {translateErrorCode(message.code)} (
        {instant ? relativeForm(instant, new Date(), dateLocale()) : message.instant})
      </span>
    </div>
  );
}

/** Opens or reveals a document's file; any failure, a missing file above all, shows one text. */
async function withFile(
  document: DocumentRecord,
  download: DownloadRecord | null,
  act: (path: string) => Promise<void>,
) {
  try {
    if (!download) throw new Error("the job's record is gone");
    await act(await invoke("download_path", { document, config: download }));
  } catch (failure) {
    console.error(failure);
    reportError({ code: "history/file-not-found" });
  }
}

/**
 * A file name from the keyboard: Enter opens the PDF; the context-menu key and Shift+F10 open
 * its menu below the name, as a secondary click does at the pointer.
 */
function fileNameKey(event: KeyboardEvent<HTMLElement>, openPdf: () => void) {
  const menuKey = event.key === "ContextMenu" || (event.key === "F10" && event.shiftKey);
  if (event.key !== "Enter" && !menuKey) return;
  // Also keeps the web view from sending a context-menu request of its own.
  event.preventDefault();
  if (!menuKey) return openPdf();
  const name = event.currentTarget.getBoundingClientRect();
  event.currentTarget.dispatchEvent(
    new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: name.left, clientY: name.bottom }),
  );
}

// Lines keep their props while the list scrolls, so only the lines that come into view are drawn.
const DocumentRow = memo(function DocumentRow({
  document,
  download,
}: {
  document: DocumentRecord;
  download: DownloadRecord | null;
}) {
  const { t } = useTranslation();
  return (
    <div className="border-t pt-2 pb-1" data-testid="document">
      <div className="flex items-center gap-2 text-sm">
        <StateBadge state={document.state} />
        <ContextMenu.Root>
          <ContextMenu.Trigger asChild>
            <span
              tabIndex={0}
              className="truncate rounded-sm outline-none focus-visible:ring-2 focus-visible:ring-primary/50"
              data-testid="file-name"
              onKeyDown={(event) => fileNameKey(event, () => void withFile(document, download, openPath))}
            >
              {document.fileName}
            </span>
          </ContextMenu.Trigger>
          <ContextMenu.Portal>
            <ContextMenu.Content className={`${menuClasses} w-52`}>
              <ContextMenu.Item
                className={menuItemClasses()}
                onSelect={() => void withFile(document, download, openPath)}
              >
                <File />
                {t("history/details/open-pdf")}
              </ContextMenu.Item>
              <ContextMenu.Item
                className={menuItemClasses()}
                onSelect={() => void withFile(document, download, revealItemInDir)}
              >
                <FolderOpen />
                {t("history/details/open-folder")}
              </ContextMenu.Item>
            </ContextMenu.Content>
          </ContextMenu.Portal>
        </ContextMenu.Root>
      </div>
    </div>
  );
});

const MessageLine = memo(MessageRow);

/** The documents and their messages; only the lines in view are drawn. */
function DocumentLines({
  documents,
  download,
  scroller,
}: {
  documents: DocumentRecord[];
  download: DownloadRecord | null;
  /** The card's scrolling content, once it is there. */
  scroller: HTMLDivElement | null;
}) {
  const rows = useMemo(() => rowsOf(documents), [documents]);
  const virtualizer = useVirtualRows(rows.length, scroller, (index) => (rows[index].kind === "document" ? 37 : 20));
  return (
    <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((item) => {
        const row = rows[item.index];
        return (
          <div
            key={item.key}
            data-index={item.index}
            ref={virtualizer.measureElement}
            className="absolute inset-x-0 top-0"
            style={{ transform: `translateY(${item.start}px)` }}
          >
            {row.kind === "document" ? (
              <DocumentRow document={row.document} download={download} />
            ) : (
              <MessageLine document={row.document} message={row.message} />
            )}
          </div>
        );
      })}
    </div>
  );
}

export function HistoryDetailsScreen() {
  const { t } = useTranslation();
  const router = useRouter();
  const { documents, download, canRetry } = route.useLoaderData();
  const id = Number.parseInt(route.useParams().downloadId, 10);
  const downloadId = useDownloadStore((state) => state.downloadId);
  const running = downloadId === id;
  // In state: the list below it measures itself before a ref to it would be set.
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  useLiveRefresh(id);

  const retrying = useAction(() => retryDownload(id));
  const removing = useAction(async () => {
    if (download && (await confirmWarning(t("history/details/delete-confirm")))) {
      await deleteDownload(download.id);
      router.history.back();
    }
  });

  /** Only a job that exists and has documents left runs again, and only while nothing else runs. */
  function retry() {
    if (!download || !canRetry) return;
    if (useDownloadStore.getState().downloadId !== null) {
      reportError({ code: "download/already-downloading" });
      return;
    }
    void retrying.run();
  }

  return (
    <HistoryCard
      title={t("history/details/title")}
      summary={<Summary documents={documents} />}
      contentRef={setScroller}
      footer={
        <>
          <div className="flex-1">{running && <DownloadProgress />}</div>
          <AsyncActions
            loading={retrying.busy || removing.busy}
            readOnly={running}
            items={[
              {
                label: t("history/details/retry"),
                icon: <RotateCcw />,
                disabled: !canRetry,
                onSelect: retry,
              },
              {
                label: t("history/details/delete"),
                icon: <Trash2 />,
                destructive: true,
                onSelect: () => void removing.run(),
              },
            ]}
          />
        </>
      }
    >
      {documents.length === 0 ? (
        <p className="py-6 text-center text-sm text-muted-foreground">{t("history/details/no-documents")}</p>
      ) : (
        <DocumentLines documents={documents} download={download} scroller={scroller} />
      )}
    </HistoryCard>
  );
}
