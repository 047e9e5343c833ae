import { Download } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Card, CardHeader } from "../components/Card";

/** The home route, where the export form will stand. */
export function IndexScreen() {
  const { t } = useTranslation();
  return (
    <div className="animate-fade-in p-4" data-testid="download-screen">
      <Card>
        <div className="flex items-start gap-3 px-6">
          <Download className="mt-1 size-5 text-primary" />
          <CardHeader title={t("download/title")} description={t("download/desc")} />
        </div>
      </Card>
    </div>
  );
}
