import { useNavigate } from "@tanstack/react-router";
import { Link, Unlink } from "lucide-react";
import { useTranslation } from "react-i18next";
import { reportError } from "../lib/reportError";
import { SwidocMode } from "../bridge";
import { setSwidoc, useDownloadFormStore } from "../stores/downloadFormStore";
import { swidocSignOut, useSwidocStore } from "../stores/swidocStore";
import { AsyncButton } from "./AsyncButton";
import { Button } from "./Button";
import { ArchiveDurationSelect } from "./ArchiveDurationSelect";

/** The archive duration in Swidoc, with the Swidoc connection beside it. */
export function SwidocUploadField({ readOnly }: { readOnly: boolean }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const swidoc = useDownloadFormStore((state) => state.swidoc);
  const isSignedIn = useSwidocStore((state) => state.isSignedIn);

  async function disconnect() {
    setSwidoc(SwidocMode.Off);
    await swidocSignOut().catch(reportError);
  }

  return (
    <div className="flex items-end justify-between gap-4">
      <div className="flex flex-col gap-2">
        <label htmlFor="swidoc" className="text-sm leading-none font-medium">
          {t("swidoc/upload/label")}
        </label>
        <ArchiveDurationSelect id="swidoc" years={swidoc} setYears={setSwidoc} readOnly={!isSignedIn || readOnly} />
      </div>
      {isSignedIn ? (
        <AsyncButton variant="secondary" size="small" tabIndex={-1} disabled={readOnly} action={disconnect} icon={<Unlink />}>
          {t("swidoc/logout/label")}
        </AsyncButton>
      ) : (
        <Button
          variant="secondary"
          size="small"
          tabIndex={-1}
          disabled={readOnly}
          onClick={() => void navigate({ to: "/swidoc/login" })}
        >
          <Link />
          {t("swidoc/login/submit")}
        </Button>
      )}
    </div>
  );
}
