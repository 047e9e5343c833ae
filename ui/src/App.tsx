import { useTranslation } from "react-i18next";
import { APP_VERSION } from "./version";

export function App({ theme }: { theme: string }) {
  const { t } = useTranslation();
  const banner = theme === "light" ? "/banner.svg" : "/banner_inverted.svg";
  return (
    <div className="flex flex-1 items-center justify-center px-4">
      <div className="flex h-[80vh] w-full max-w-sm flex-col justify-center gap-3">
        <p className="text-right text-sm text-muted-foreground">{APP_VERSION}</p>
        <img src={banner} alt="Quillbay" className="w-full" />
        <p className="text-center text-sm text-muted-foreground">{t("splash/check-update")}</p>
      </div>
    </div>
  );
}
