import { Moon, Sun } from "lucide-react";
import { toggleTheme, useThemeStore } from "../stores/themeStore";
import { Button } from "./Button";

export function ThemeToggle() {
  const theme = useThemeStore((state) => state.className);
  return (
    <Button variant="ghost" size="icon" data-testid="theme-toggle" onClick={toggleTheme}>
      {theme === "light" ? <Moon data-testid="moon" /> : <Sun data-testid="sun" />}
    </Button>
  );
}
