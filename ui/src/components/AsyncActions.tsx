import { ChevronDown, LoaderCircle } from "lucide-react";
import { DropdownMenu } from "radix-ui";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { buttonClasses, menuClasses, menuItemClasses } from "./Button";

export interface ActionItem {
  label: string;
  icon: ReactNode;
  onSelect: () => void;
  disabled?: boolean;
  destructive?: boolean;
}

/** "Actions": a menu of the screen's actions, with a spinner while one of them runs. */
export function AsyncActions({
  loading,
  readOnly,
  items,
}: {
  loading: boolean;
  readOnly: boolean;
  items: ActionItem[];
}) {
  const { t } = useTranslation();
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger className={buttonClasses("outline")} disabled={loading || readOnly}>
        {t("shared/actions")}
        {loading ? <LoaderCircle className="animate-spin" data-testid="spinner" /> : <ChevronDown />}
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content align="end" sideOffset={4} className={menuClasses}>
          {items.map(({ label, icon, onSelect, disabled, destructive }) => (
            <DropdownMenu.Item
              key={label}
              disabled={disabled}
              onSelect={onSelect}
              className={menuItemClasses(destructive)}
            >
              {icon}
              {label}
            </DropdownMenu.Item>
          ))}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
