import { formatRelative, type Locale } from "date-fns";

// Stored instants are RFC 3339 with an offset and up to nine digits of
// fraction; the page works in whole milliseconds.
const INSTANT = /^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:\d{2})$/i;

/** The instant of a stored time cut to whole milliseconds; null when the text is none. */
export function parseInstant(text: string): Date | null {
  const match = INSTANT.exec(text);
  if (!match) return null;
  const millis = (match[2] ?? "").slice(0, 3).padEnd(3, "0");
  const instant = new Date(`${match[1]}.${millis}${match[3]}`);
  return Number.isNaN(instant.getTime()) ? null : instant;
}

/**
 * An instant relative to `base` in the locale's words: "today at 9:15 AM",
 * "letzten Montag um 09:15", or the short date more than six days away.
 */
export function relativeForm(instant: Date, base: Date, locale: Locale): string {
  return formatRelative(instant, base, { locale });
}
