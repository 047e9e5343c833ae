// Calendar dates as the form shows, reads and sends them. A date is a local
// Date at midnight; years below 100 are set with setFullYear, since the Date
// constructor would read them as 19xx.

/** That day at local midnight, or null when the day does not exist. */
export function localDate(year: number, month: number, day: number): Date | null {
  const date = new Date(2000, 0, 1);
  date.setFullYear(year, month - 1, day);
  const exists = date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day;
  return exists ? date : null;
}

const pad = (value: number, digits: number) => String(value).padStart(digits, "0");

/** "dd.MM.yyyy", as the date fields show a date. */
export function formatDateText(date: Date): string {
  return `${pad(date.getDate(), 2)}.${pad(date.getMonth() + 1, 2)}.${pad(date.getFullYear(), 4)}`;
}

/** Year-month-day as the core reads it; the year always has four digits (205 is "0205"). */
export function formatIsoDate(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

const FULL_YEAR = /^(\d{1,2})\.(\d{1,2})\.(\d{1,4})\s*$/;
const SHORT_YEAR = /^(\d{1,2})\.(\d{1,2})\.(\d{1,2})\s*$/;

/** The year with these last two digits within 50 years before and 49 after `currentYear`. */
export function expandShortYear(short: number, currentYear: number): number {
  const year = currentYear - (currentYear % 100) + short;
  if (year > currentYear + 49) return year - 100;
  if (year < currentYear - 50) return year + 100;
  return year;
}

/** A typed date: day.month.year, or day.month.two-digit-year; null when it is none. */
export function parseDateText(text: string, now: Date = new Date()): Date | null {
  const pieces = text.split(".");
  const fullYear = pieces.length === 3 && pieces[2].length > 2;
  const match = (fullYear ? FULL_YEAR : SHORT_YEAR).exec(text);
  if (!match) return null;
  const [day, month, digits] = match.slice(1).map(Number);
  const year = fullYear ? digits : expandShortYear(digits, now.getFullYear());
  if (year <= 0) return null;
  return localDate(year, month, day);
}

/** 1 January and 31 December of a year, at local midnight. */
export function yearRange(year: number): { from: Date; to: Date } {
  return { from: localDate(year, 1, 1)!, to: localDate(year, 12, 31)! };
}

/** A calendar date stored as year-month-day, as that local date; null when it is none. */
export function parseIsoDate(text: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  return match ? localDate(Number(match[1]), Number(match[2]), Number(match[3])) : null;
}
