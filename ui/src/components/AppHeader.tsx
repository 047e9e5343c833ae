import { CircleHelp } from "lucide-react";
import { useTranslation } from "react-i18next";
import { openHelpPage } from "../lib/shellActions";
import { Button } from "./Button";
import { ThemedImage } from "./ThemedImage";
import { ThemeToggle } from "./ThemeToggle";
import { UserMenu } from "./UserMenu";

export function AppHeader() {
  const { t } = useTranslation();
  return (
    <>
      <header className="fixed inset-x-0 top-0 z-40 animate-fly-down border-b bg-card">
        <div className="mx-auto flex max-w-4xl items-center gap-1 px-10 py-2">
          <ThemedImage src="/banner.svg" alt="Quillbay" className="h-5" />
          <div className="flex-1" />
          <Button
            variant="ghost"
            size="icon"
            data-testid="help"
            aria-label={t("menu/help/label")}
            onClick={() => void openHelpPage()}
          >
            <CircleHelp />
          </Button>
          <ThemeToggle />
          <UserMenu />
        </div>
      </header>
      <div className="h-12 shrink-0" />
    </>
  );
}
