import { Link } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";

/** "Show details": the history of one job. */
export function ShowDetailsLink({ downloadId }: { downloadId: number }) {
  const { t } = useTranslation();
  return (
    <Link
      to="/history/$downloadId"
      params={{ downloadId: String(downloadId) }}
      className="text-sm font-medium text-primary underline-offset-4 hover:underline"
    >
      {t("history/details/show")}
    </Link>
  );
}
