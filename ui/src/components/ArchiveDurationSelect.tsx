import { Select } from "radix-ui";
import { useTranslation } from "react-i18next";
import { SwidocMode } from "../bridge";
import { SelectMenu, SelectOption, SelectTrigger } from "./SelectMenu";

const DURATIONS: { years: SwidocMode; hint?: string }[] = [
  { years: SwidocMode.Off },
  { years: SwidocMode._5, hint: "swidoc/duration/hint-5" },
  { years: SwidocMode._10, hint: "swidoc/duration/hint-10" },
  { years: SwidocMode._20, hint: "swidoc/duration/hint-20" },
  { years: SwidocMode.Unlimited },
];

export function ArchiveDurationSelect({
  id,
  years,
  setYears,
  readOnly,
}: {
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

  function choose(value: string) {
    const chosen = DURATIONS.find((duration) => String(duration.years) === value);
    if (chosen) setYears(chosen.years);
  }

  return (
    <Select.Root required value={String(years)} onValueChange={choose} disabled={readOnly}>
      <SelectTrigger id={id} data-testid="archive-duration" className="h-8 w-56">
        <Select.Value />
      </SelectTrigger>
      <SelectMenu>
        {DURATIONS.map(({ years: value, hint }) => (
          <SelectOption key={value} value={String(value)} className="items-baseline gap-2">
            <Select.ItemText>{label(value)}</Select.ItemText>
            {hint && <span className="text-xs text-muted-foreground">{t(hint)}</span>}
          </SelectOption>
        ))}
      </SelectMenu>
    </Select.Root>
  );
}
