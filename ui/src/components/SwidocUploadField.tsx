import { useNavigate } from "@tanstack/react-router";
import { Link, Unlink } from "lucide-react";
import { useTranslation } from "react-i18next";
import { SwidocMode } from "../bridge";
import { useAction } from "../hooks/useAction";
import { setSwidoc, useDownloadFormStore } from "../stores/downloadFormStore";
import { swidocSignOut, useSwidocStore } from "../stores/swidocStore";
import { ArchiveDurationSelect } from "./ArchiveDurationSelect";
import { AsyncButton } from "./AsyncButton";
import { Button } from "./Button";
import { FormField } from "./FormField";

/** The archive duration in Swidoc, with the Swidoc connection beside it. */
export function SwidocUploadField({ readOnly }: { readOnly: boolean }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const swidoc = useDownloadFormStore((state) => state.swidoc);
  const isSignedIn = useSwidocStore((state) => state.isSignedIn);

  const disconnect = useAction(async () => {
    setSwidoc(SwidocMode.Off);
    await swidocSignOut();
  });

  return (
    <div className="flex items-end justify-between gap-4">
      <FormField label={t("swidoc/upload/label")} htmlFor="swidoc">
        <ArchiveDurationSelect id="swidoc" years={swidoc} setYears={setSwidoc} readOnly={!isSignedIn || readOnly} />
      </FormField>
      {isSignedIn ? (
        <AsyncButton
          variant="secondary"
          size="small"
          tabIndex={-1}
          disabled={readOnly}
          action={disconnect}
          icon={<Unlink />}
        >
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
