import { Link } from "@tanstack/react-router";
import { Download, X } from "lucide-react";
import { useRef, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { AsyncButton } from "../components/AsyncButton";
import { Card, CardContent, CardHeader } from "../components/Card";
import { DateRangeField } from "../components/DateRangeField";
import { DownloadProgress } from "../components/DownloadProgress";
import { ShowDetailsLink } from "../components/ShowDetailsLink";
import { SwidocUploadField } from "../components/SwidocUploadField";
import { TargetFolderField } from "../components/TargetFolderField";
import { TenantSelect } from "../components/TenantSelect";
import { useAction } from "../hooks/useAction";
import { setDestination, useDownloadFormStore } from "../stores/downloadFormStore";
import { cancelDownload, startDownload, useDownloadStore } from "../stores/downloadStore";

const link = "text-sm font-medium text-primary underline-offset-4 hover:underline";

// The Start button runs the action; the form itself never submits.
const keepPage = (event: FormEvent) => event.preventDefault();

/** The home route: what to export and where to, and the running download. */
export function DownloadScreen() {
  const { t } = useTranslation();
  const downloadId = useDownloadStore((state) => state.downloadId);
  const tenantId = useDownloadFormStore((state) => state.tenantId);
  const destination = useDownloadFormStore((state) => state.destination);
  // Set by a Start without tenant or folder: the field shows as missing until it is filled.
  const [attempted, setAttempted] = useState(false);
  const tenantRef = useRef<HTMLButtonElement>(null);
  const folderRef = useRef<HTMLInputElement>(null);
  const starting = useAction(startDownload);
  const cancelling = useAction(cancelDownload);
  const readOnly = starting.busy || downloadId !== null;
  const tenantMissing = attempted && !tenantId;
  const folderMissing = attempted && !destination;

  /** Start without a tenant or a folder marks the missing field instead; the fields stay editable. */
  async function start() {
    const { tenantId: tenant, destination: folder } = useDownloadFormStore.getState();
    if (!tenant || !folder) {
      setAttempted(true);
      (tenant ? folderRef : tenantRef).current?.focus();
      return;
    }
    await starting.run();
  }

  return (
    <div className="animate-fade-in p-4" data-testid="download-screen">
      <Card>
        <CardHeader title={t("download/title")} description={t("download/desc")} />
        <div className="h-px shrink-0 bg-border" />
        <CardContent>
          <form className="flex flex-col gap-6" onSubmit={keepPage}>
            <TenantSelect readOnly={readOnly} missing={tenantMissing} triggerRef={tenantRef} />
            <DateRangeField readOnly={readOnly} />
            <TargetFolderField
              value={destination}
              setValue={setDestination}
              readOnly={readOnly}
              missing={folderMissing}
              inputRef={folderRef}
            />
            <SwidocUploadField readOnly={readOnly} />
            {downloadId === null ? (
              <div className="flex items-center justify-between gap-4 pt-2">
                {starting.busy ? (
                  <span className={`${link} pointer-events-none opacity-50`} aria-disabled>
                    {t("history/overview/show")}
                  </span>
                ) : (
                  <Link to="/history" className={link}>
                    {t("history/overview/show")}
                  </Link>
                )}
                <AsyncButton
                  type="submit"
                  size="large"
                  action={{ busy: starting.busy, run: start }}
                  icon={<Download />}
                >
                  {t("download/start/label")}
                </AsyncButton>
              </div>
            ) : (
              <div className="flex items-center justify-between gap-6 pt-2">
                <div className="flex flex-1 flex-col items-start gap-2">
                  <DownloadProgress />
                  <ShowDetailsLink downloadId={downloadId} />
                </div>
                <AsyncButton variant="destructive" size="large" action={cancelling} icon={<X />}>
                  {t("download/cancel/label")}
                </AsyncButton>
              </div>
            )}
          </form>
        </CardContent>
      </Card>
    </div>
  );
}
