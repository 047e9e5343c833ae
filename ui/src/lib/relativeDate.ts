import { formatRelative, type Locale } from "date-fns";

// Stored instants are RFC 3339 with an offset and up to nine digits of
// fraction; the page works in whole milliseconds. Read by hand rather than
// through a pattern and a Date: a large job's summary reads tens of
// thousands of them on every reload.

/** The number of `count` digits at `at`, or NaN. */
function digits(text: string, at: number, count: number): number {
  let value = 0;
  for (let i = at; i < at + count; i++) {
    const digit = text.charCodeAt(i) - 48;
    if (!(digit >= 0 && digit <= 9)) return NaN;
    value = value * 10 + digit;
  }
  return value;
}

const daysInMonth = (year: number, month: number) =>
  month === 2
    ? year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0)
      ? 29
      : 28
    : [4, 6, 9, 11].includes(month)
      ? 30
      : 31;

/** Days from 1970-01-01 to a date of the proleptic Gregorian calendar. */
function daysFromEpoch(year: number, month: number, day: number): number {
  const y = month <= 2 ? year - 1 : year;
  const era = Math.floor(y / 400);
  const yearOfEra = y - era * 400;
  const dayOfYear = Math.floor((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5) + day - 1;
  return era * 146097 + yearOfEra * 365 + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100) + dayOfYear - 719468;
}

/** The offset in minutes written at `at` to the text's end ("Z", "+01:00"), or NaN. */
function offsetMinutes(text: string, at: number): number {
  const sign = text[at];
  if ((sign === "Z" || sign === "z") && text.length === at + 1) return 0;
  if ((sign !== "+" && sign !== "-") || text.length !== at + 6 || text[at + 3] !== ":") return NaN;
  const hours = digits(text, at + 1, 2);
  const minutes = digits(text, at + 4, 2);
  if (!(hours <= 23 && minutes <= 59)) return NaN;
  return (sign === "-" ? -1 : 1) * (hours * 60 + minutes);
}

/** The milliseconds since the epoch of a stored time, cut to whole milliseconds; null when the text is none. */
export function instantMillis(text: string): number | null {
  if (text.length < 20 || text[4] !== "-" || text[7] !== "-" || (text[10] !== "T" && text[10] !== "t")) return null;
  if (text[13] !== ":" || text[16] !== ":") return null;
  const [year, month, day] = [digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2)];
  const [hour, minute, second] = [digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2)];
  if (!(month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month))) return null;
  if (!(hour <= 23 && minute <= 59 && second <= 59)) return null;
  let at = 19;
  let millis = 0;
  if (text[at] === ".") {
    const start = ++at;
    while (text.charCodeAt(at) >= 48 && text.charCodeAt(at) <= 57) at++;
    if (at === start) return null;
    const kept = Math.min(at - start, 3);
    millis = digits(text, start, kept) * 10 ** (3 - kept);
  }
  const offset = offsetMinutes(text, at);
  if (Number.isNaN(offset)) return null;
  const minutes = (daysFromEpoch(year, month, day) * 24 + hour) * 60 + minute - offset;
  return (minutes * 60 + second) * 1000 + millis;
}

/** The instant of a stored time cut to whole milliseconds; null when the text is none. */
export function parseInstant(text: string): Date | null {
  const millis = instantMillis(text);
  return millis === null ? null : new Date(millis);
}

/**
 * An instant relative to `base` in the locale's words: "today at 9:15 AM",
 * "letzten Montag um 09:15", or the short date more than six days away.
 */
export function relativeForm(instant: Date, base: Date, locale: Locale): string {
  return formatRelative(instant, base, { locale });
}
