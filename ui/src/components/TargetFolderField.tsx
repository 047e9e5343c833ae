import { Folder } from "lucide-react";
import type { KeyboardEvent, Ref, SyntheticEvent } from "react";
import { useTranslation } from "react-i18next";
import { pickFolder } from "../bridge/plugins";
import { reportError } from "../lib/reportError";
import { FormField } from "./FormField";
import { invalidRing } from "./TenantSelect";

export interface TargetFolderFieldProps {
  value: string | null;
  setValue: (path: string) => void;
  readOnly: boolean;
  /** Start was asked for without a folder. */
  missing: boolean;
  inputRef?: Ref<HTMLInputElement>;
}

/** The folder the documents are written to, chosen with the system's folder picker. */
export function TargetFolderField({ value, setValue, readOnly, missing, inputRef }: TargetFolderFieldProps) {
  const { t } = useTranslation();

  async function pick(event: SyntheticEvent) {
    event.preventDefault();
    if (readOnly) return;
    try {
      const chosen = await pickFolder();
      if (chosen !== null) setValue(chosen);
    } catch (failure) {
      reportError(failure);
    }
  }

  function pickOnKey(event: KeyboardEvent) {
    if (event.key === "ArrowDown" || event.key === " ") void pick(event);
  }

  return (
    <FormField label={t("download/target/label")} htmlFor="target">
      <div
        className={`flex h-9 items-center gap-2 rounded-md border bg-input px-3 shadow-xs ${readOnly ? "cursor-not-allowed opacity-50" : "cursor-pointer"}`}
        onClick={(event) => void pick(event)}
        data-testid="target-folder"
      >
        <Folder className="size-4 shrink-0 text-muted-foreground" />
        <input
          id="target"
          ref={inputRef}
          readOnly
          disabled={readOnly}
          aria-invalid={missing || undefined}
          value={value ?? ""}
          onKeyDown={pickOnKey}
          className={`min-w-0 flex-1 cursor-[inherit] rounded-sm bg-transparent text-sm outline-none focus-visible:ring-2 focus-visible:ring-primary/50 ${invalidRing}`}
        />
      </div>
    </FormField>
  );
}
