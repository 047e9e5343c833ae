import { CalendarDays } from "lucide-react";
import { Popover } from "radix-ui";
import { useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { DayPicker } from "react-day-picker";
import "react-day-picker/style.css";
import { formatDateText, parseDateText } from "../lib/dateText";
import { Input } from "./Field";

export interface DateInputProps {
  id: string;
  date: Date;
  setDate: (date: Date) => void;
  readOnly: boolean;
}

const shortMonth = (month: Date) => month.toLocaleString(undefined, { month: "short" });

/** A date typed as dd.MM.yyyy or picked from a calendar. */
export function DateInput({ id, date, setDate, readOnly }: DateInputProps) {
  const { t } = useTranslation();
  // The text as typed while the field has the focus; otherwise the field shows the bound date.
  const [draft, setDraft] = useState<string | null>(null);
  const [month, setMonth] = useState(date);
  const [open, setOpen] = useState(false);
  const year = new Date().getFullYear();

  function type(text: string) {
    setDraft(text);
    const typed = parseDateText(text);
    if (typed) {
      setDate(typed);
      setMonth(typed);
    }
  }

  function openOnArrowDown(event: KeyboardEvent) {
    if (event.key !== "ArrowDown") return;
    event.preventDefault();
    setOpen(true);
  }

  function choose(day: Date | undefined) {
    if (day && day.getTime() !== date.getTime()) setDate(day);
    setOpen(false);
  }

  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Anchor asChild>
        <div className="relative w-40">
          <Input
            id={id}
            required
            disabled={readOnly}
            className="pr-9 text-center"
            value={draft ?? formatDateText(date)}
            onFocus={() => setDraft(formatDateText(date))}
            onBlur={() => setDraft(null)}
            onChange={(event) => type(event.target.value)}
            onKeyDown={openOnArrowDown}
          />
          <Popover.Trigger
            tabIndex={-1}
            disabled={readOnly}
            data-testid={`${id}-calendar`}
            aria-label={t("download/range/calendar")}
            className="absolute inset-y-0 right-0 flex w-9 items-center justify-center text-muted-foreground hover:text-foreground disabled:opacity-50 [&_svg]:size-4"
          >
            <CalendarDays />
          </Popover.Trigger>
        </div>
      </Popover.Anchor>
      <Popover.Portal>
        <Popover.Content
          side="bottom"
          align="end"
          sideOffset={8}
          collisionPadding={16}
          className="z-50 rounded-md border bg-popover p-3 text-popover-foreground shadow-md"
        >
          <DayPicker
            mode="single"
            required
            selected={date}
            onSelect={choose}
            month={month}
            onMonthChange={setMonth}
            captionLayout="dropdown"
            startMonth={new Date(year - 100, 0)}
            endMonth={new Date(year, 11)}
            showOutsideDays
            weekStartsOn={0}
            formatters={{ formatMonthDropdown: shortMonth }}
          />
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
