import { getRouteApi, useRouter } from "@tanstack/react-router";
import { format, isSameDay } from "date-fns";
import { Trash2 } from "lucide-react";
import { Fragment, useState } from "react";
import { useTranslation } from "react-i18next";
import type { DownloadRecord } from "../bridge";
import { AsyncActions } from "../components/AsyncActions";
import { StateBadge } from "../components/Badge";
import { HistoryCard } from "../components/HistoryCard";
import { ShowDetailsLink } from "../components/ShowDetailsLink";
import { dateLocale } from "../dateLocale";
import { useAction } from "../hooks/useAction";
import { useVirtualRows } from "../hooks/useVirtualRows";
import { confirmWarning } from "../lib/confirmWarning";
import { formatDateText, parseIsoDate } from "../lib/dateText";
import { deleteAllDownloads } from "../lib/historyDatabase";
import { parseInstant, relativeForm } from "../lib/relativeDate";

const route = getRouteApi("/history/");

/** Today's start in words ("today at 9:15 AM"), an earlier one as "dd.MM.yyyy HH:mm". */
export function startText(startedAt: string, now: Date): string {
  const instant = parseInstant(startedAt);
  if (!instant) return startedAt;
  return isSameDay(instant, now) ? relativeForm(instant, now, dateLocale()) : format(instant, "dd.MM.yyyy HH:mm");
}

/** "01.01.2025 - 31.12.2025", the stored calendar dates whatever the time zone. */
export function rangeText({ rangeFrom, rangeTo }: DownloadRecord): string {
  const show = (text: string) => {
    const date = parseIsoDate(text);
    return date ? formatDateText(date) : text;
  };
  return `${show(rangeFrom)} - ${show(rangeTo)}`;
}

// In a narrow window the times, ranges and headings wrap at their blanks and the tenant's
// name gives up its room, so that the link into a job stays inside the card.
const cell = "px-2 py-2 text-left align-middle md:whitespace-nowrap";

/** A row's height before it is measured: the badge and the cell's padding. */
const ROW_HEIGHT = 41;

/** Holds the height of rows left out between those drawn; no row to assistive technology. */
function Spacer({ height }: { height: number }) {
  if (height <= 0) return null;
  return (
    <tr aria-hidden="true" style={{ height }}>
      <td colSpan={5} className="p-0" />
    </tr>
  );
}

/** The jobs' rows; only those in view are drawn, and each tells its place among all of them. */
function JobRows({
  downloads,
  scroller,
}: {
  downloads: DownloadRecord[];
  /** The card's scrolling content, once it is there. */
  scroller: HTMLDivElement | null;
}) {
  const virtualizer = useVirtualRows(downloads.length, scroller, () => ROW_HEIGHT);
  const items = virtualizer.getVirtualItems();
  const now = new Date();
  // Rows left out lie between those drawn: above them, below them, and around a focused row kept.
  const endOf = (position: number) => (position > 0 ? items[position - 1].end : 0);
  return (
    <tbody>
      {items.map((item, position) => {
        const download = downloads[item.index];
        return (
          <Fragment key={download.id}>
            <Spacer height={item.start - endOf(position)} />
            <tr
              data-index={item.index}
              ref={virtualizer.measureElement}
              // The heading row is the first.
              aria-rowindex={item.index + 2}
              className="border-b last:border-0"
            >
              <td className={cell}>
                <StateBadge state={download.state} />
              </td>
              <td className={cell}>{startText(download.startedAt, now)}</td>
              <td className={`${cell} w-full max-w-0 truncate`} title={download.tenantName}>
                {download.tenantName}
              </td>
              {/* Wide enough that a wrapped range breaks only after its dash. */}
              <td className={`${cell} min-w-28`}>{rangeText(download)}</td>
              <td className={`${cell} text-right whitespace-nowrap`}>
                <ShowDetailsLink downloadId={download.id} />
              </td>
            </tr>
          </Fragment>
        );
      })}
      <Spacer height={virtualizer.getTotalSize() - endOf(items.length)} />
    </tbody>
  );
}

export function HistoryScreen() {
  const { t } = useTranslation();
  const router = useRouter();
  const downloads = route.useLoaderData();
  // In state: the rows below measure their view before a ref to it would be set.
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);

  const deleteHistory = useAction(async () => {
    if (await confirmWarning(t("history/overview/delete-confirm"))) {
      await deleteAllDownloads();
      await router.invalidate();
    }
  });

  return (
    <HistoryCard
      title={t("history/overview/title")}
      contentRef={setScroller}
      footer={
        <>
          <span />
          <AsyncActions
            loading={deleteHistory.busy}
            readOnly={false}
            items={[
              {
                label: t("history/overview/delete"),
                icon: <Trash2 />,
                destructive: true,
                onSelect: () => void deleteHistory.run(),
              },
            ]}
          />
        </>
      }
    >
      <table className="w-full text-sm" data-testid="downloads" aria-rowcount={downloads.length + 1}>
        <thead className="border-b">
          <tr className="text-muted-foreground" aria-rowindex={1}>
            <th className={`${cell} font-medium`}>{t("history/state/label")}</th>
            <th className={`${cell} font-medium`}>{t("history/overview/started-at")}</th>
            <th className={`${cell} font-medium`}>{t("history/overview/tenant")}</th>
            <th className={`${cell} font-medium`}>{t("history/overview/range")}</th>
            <th className={cell} />
          </tr>
        </thead>
        <JobRows downloads={downloads} scroller={scroller} />
        {downloads.length === 0 && (
          <caption className="caption-bottom py-4 text-sm text-muted-foreground">
            {t("history/overview/no-downloads")}
          </caption>
        )}
      </table>
    </HistoryCard>
  );
}
