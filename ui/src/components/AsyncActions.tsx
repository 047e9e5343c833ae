import { ChevronDown, LoaderCircle } from "lucide-react";
import { DropdownMenu } from "radix-ui";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { buttonClasses } from "./Button";

export interface ActionItem {
  label: string;
  icon: ReactNode;
  onSelect: () => void;
  disabled?: boolean;
  destructive?: boolean;
}

const item =
  "relative flex cursor-default items-center gap-2 rounded-sm px-2 py-1.5 text-sm outline-none select-none " +
  "data-[disabled]:pointer-events-none data-[disabled]:opacity-50 data-[highlighted]:bg-accent [&_svg]:size-4";

/** "Actions": a menu of the screen's actions, with a spinner while one of them runs. */
export function AsyncActions({ loading, readOnly, items }: { loading: boolean; readOnly: boolean; items: ActionItem[] }) {
  const { t } = useTranslation();
  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger className={buttonClasses("outline")} disabled={loading || readOnly}>
        {t("shared/actions")}
        {loading ? <LoaderCircle className="animate-spin" data-testid="spinner" /> : <ChevronDown />}
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          sideOffset={4}
          className="z-50 min-w-32 overflow-hidden rounded-md border bg-popover p-1 text-popover-foreground shadow-md"
        >
          {items.map(({ label, icon, onSelect, disabled, destructive }) => (
            <DropdownMenu.Item
              key={label}
              disabled={disabled}
              onSelect={onSelect}
              className={`${item} ${destructive ? "text-destructive data-[highlighted]:text-destructive" : "data-[highlighted]:text-accent-foreground"}`}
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
