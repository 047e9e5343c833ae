import { Link } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { Card, CardHeader } from "../components/Card";
import { SwidocMode } from "../lib/swidocMode";
import { useDownloadFormStore } from "../stores/downloadFormStore";
import { useSwidocStore } from "../stores/swidocStore";

const link = "text-sm font-medium text-primary underline-offset-4 hover:underline";

/** The home route, until the export form stands here: the two sign-ins and what they chose. */
export function IndexScreen() {
  const { t } = useTranslation();
  const tenant = useDownloadFormStore((state) => state.tenant);
  const swidoc = useDownloadFormStore((state) => state.swidoc);
  const swidocSignedIn = useSwidocStore((state) => state.isSignedIn);

  function durationText(mode: SwidocMode): string {
    if (mode === SwidocMode.Off) return t("swidoc/duration/off");
    if (mode === SwidocMode.Unlimited) return t("swidoc/duration/unlimited");
    return t("swidoc/duration/years", { years: mode });
  }

  return (
    <div className="animate-fade-in p-4" data-testid="download-screen">
      <Card>
        <CardHeader title={t("download/title")} description={t("download/desc")} />
        <dl className="grid grid-cols-[auto_1fr] gap-x-6 gap-y-3 px-6 text-sm">
          <dt className="font-medium">{t("download/tenant/label")}</dt>
          <dd data-testid="tenant">
            {tenant ? (
              tenant.name
            ) : (
              <Link to="/abaninja/login" search={{ redirect: "/" }} className={link}>
                {t("abaninja/login/title")}
              </Link>
            )}
          </dd>
          <dt className="font-medium">{t("swidoc/upload/label")}</dt>
          <dd data-testid="swidoc">
            {swidocSignedIn ? (
              durationText(swidoc)
            ) : (
              <Link to="/swidoc/login" className={link}>
                {t("swidoc/login/submit")}
              </Link>
            )}
          </dd>
        </dl>
      </Card>
    </div>
  );
}
