import { Moon, Sun } from "lucide-react";
import { useTranslation } from "react-i18next";
import { toggleTheme, useThemeStore } from "../stores/themeStore";
import { Button } from "./Button";

export function ThemeToggle() {
  const { t } = useTranslation();
  const theme = useThemeStore((state) => state.className);
  return (
    <Button
      variant="ghost"
      size="icon"
      data-testid="theme-toggle"
      aria-label={t("menu/toggle-theme/label")}
      aria-pressed={theme === "dark"}
      onClick={toggleTheme}
    >
      {theme === "light" ? <Moon data-testid="moon" /> : <Sun data-testid="sun" />}
    </Button>
  );
}
