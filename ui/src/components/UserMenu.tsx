import { Check, ChevronRight, Circle, User } from "lucide-react";
import { DropdownMenu } from "radix-ui";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { showLogs } from "../lib/shellActions";
import { toggleTheme, useThemeStore } from "../stores/themeStore";
import { APP_VERSION } from "../version";
import { buttonClasses, menuClasses, menuItemClasses } from "./Button";

const MENU_LANGUAGES = ["de", "fr", "it", "en"] as const;

const item = menuItemClasses();
const indented = `${item} pl-8`;

function Indicator({ children }: { children: ReactNode }) {
  return (
    <span className="absolute left-2 flex size-3.5 items-center justify-center">
      <DropdownMenu.ItemIndicator>{children}</DropdownMenu.ItemIndicator>
    </span>
  );
}

export function UserMenu() {
  const { t, i18n } = useTranslation();
  const theme = useThemeStore((state) => state.className);

  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger
        className={`${buttonClasses("secondary", "icon")} rounded-full`}
        data-testid="user-menu"
        aria-label={t("menu/user/label")}
      >
        <User />
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content align="end" sideOffset={4} className={`${menuClasses} w-56`}>
          <DropdownMenu.CheckboxItem className={indented} checked={theme === "dark"} onSelect={toggleTheme}>
            <Indicator>
              <Check />
            </Indicator>
            {t("menu/toggle-theme/label")}
          </DropdownMenu.CheckboxItem>

          <DropdownMenu.Sub>
            <DropdownMenu.SubTrigger className={`${item} data-[state=open]:bg-accent`}>
              {t("menu/change-language/label")}
              <ChevronRight className="ml-auto" />
            </DropdownMenu.SubTrigger>
            <DropdownMenu.Portal>
              <DropdownMenu.SubContent className={menuClasses}>
                <DropdownMenu.RadioGroup value={i18n.language} onValueChange={(code) => void i18n.changeLanguage(code)}>
                  {MENU_LANGUAGES.map((code) => (
                    <DropdownMenu.RadioItem key={code} value={code} className={indented}>
                      <Indicator>
                        <Circle className="size-2 fill-current" />
                      </Indicator>
                      {t(`menu/change-language/${code}`)}
                    </DropdownMenu.RadioItem>
                  ))}
                </DropdownMenu.RadioGroup>
              </DropdownMenu.SubContent>
            </DropdownMenu.Portal>
          </DropdownMenu.Sub>

          <DropdownMenu.Separator className="-mx-1 my-1 h-px bg-border" />

          <DropdownMenu.Sub>
            <DropdownMenu.SubTrigger className={`${item} justify-end text-xs text-muted-foreground`}>
              v{APP_VERSION}
            </DropdownMenu.SubTrigger>
            <DropdownMenu.Portal>
              <DropdownMenu.SubContent className={menuClasses}>
                <DropdownMenu.Item className={item} onSelect={() => void showLogs()}>
                  {t("menu/dev/show-logs")}
                </DropdownMenu.Item>
              </DropdownMenu.SubContent>
            </DropdownMenu.Portal>
          </DropdownMenu.Sub>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
