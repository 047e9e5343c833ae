import { useTranslation } from "react-i18next";
import { setRangeFrom, setRangePreset, setRangeTo, useDownloadFormStore } from "../stores/downloadFormStore";
import { Button } from "./Button";
import { DateInput } from "./DateInput";
import { FormField } from "./FormField";

const PRESETS = [
  { name: "year-0", label: "download/range/this-year" },
  { name: "year-1", label: "download/range/last-year" },
] as const;

export function DateRangeField({ readOnly }: { readOnly: boolean }) {
  const { t } = useTranslation();
  const { rangeFrom, rangeTo, range } = useDownloadFormStore();
  const presets = (
    <div className="flex gap-1">
      {PRESETS.map(({ name, label }) => (
        <Button
          key={name}
          size="small"
          variant={range === name ? "secondary" : "ghost"}
          aria-pressed={range === name}
          tabIndex={-1}
          disabled={readOnly}
          onClick={() => setRangePreset(name)}
        >
          {t(label)}
        </Button>
      ))}
    </div>
  );
  return (
    <FormField label={t("download/range/label")} htmlFor="range-from" extra={presets}>
      <div className="flex items-center gap-3">
        <DateInput id="range-from" date={rangeFrom} setDate={setRangeFrom} readOnly={readOnly} />
        <label htmlFor="range-to" className="text-sm text-muted-foreground">
          {t("download/to/label")}
        </label>
        <DateInput id="range-to" date={rangeTo} setDate={setRangeTo} readOnly={readOnly} />
      </div>
    </FormField>
  );
}
