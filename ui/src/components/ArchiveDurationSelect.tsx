import { ChevronDown } from "lucide-react";
import { Select } from "radix-ui";
import { useTranslation } from "react-i18next";
import { SwidocMode } from "../lib/swidocMode";

const DURATIONS: { years: SwidocMode; hint?: string }[] = [
  { years: SwidocMode.Off },
  { years: SwidocMode._5, hint: "swidoc/duration/hint-5" },
  { years: SwidocMode._10, hint: "swidoc/duration/hint-10" },
  { years: SwidocMode._20, hint: "swidoc/duration/hint-20" },
  { years: SwidocMode.Unlimited },
];

export function ArchiveDurationSelect({ id, years, setYears, readOnly }: {
  id: string;
  years: SwidocMode;
  setYears: (years: SwidocMode) => void;
  readOnly: boolean;
}) {
  const { t } = useTranslation();

  function label(mode: SwidocMode): string {
    if (mode === SwidocMode.Off) return t("swidoc/duration/off");
    if (mode === SwidocMode.Unlimited) return t("swidoc/duration/unlimited");
    return t("swidoc/duration/years", { years: mode });
  }

  return (
    <Select.Root
      required
      value={String(years)}
      onValueChange={(value) => setYears(Number(value) as SwidocMode)}
      disabled={readOnly}
    >
      <Select.Trigger
        id={id}
        data-testid="archive-duration"
        className="flex h-8 w-56 items-center justify-between gap-2 rounded-md border bg-input px-3 text-sm shadow-xs outline-none focus-visible:ring-2 focus-visible:ring-primary/50 disabled:cursor-not-allowed disabled:opacity-50"
      >
        <Select.Value />
        <Select.Icon>
          <ChevronDown className="size-4 opacity-50" />
        </Select.Icon>
      </Select.Trigger>
      <Select.Portal>
        <Select.Content
          position="popper"
          sideOffset={4}
          className="z-50 overflow-hidden rounded-md border bg-popover text-popover-foreground shadow-md"
        >
          <Select.Viewport className="p-1">
            {DURATIONS.map(({ years: value, hint }) => (
              <Select.Item
                key={value}
                value={String(value)}
                className="flex cursor-default items-baseline gap-2 rounded-sm px-2 py-1.5 text-sm outline-none select-none data-[highlighted]:bg-accent"
              >
                <Select.ItemText>{label(value)}</Select.ItemText>
                {hint && <span className="text-xs text-muted-foreground">{t(hint)}</span>}
              </Select.Item>
            ))}
          </Select.Viewport>
        </Select.Content>
      </Select.Portal>
    </Select.Root>
  );
}
