import type { ReactNode } from "react";

/** A label above its control; the label names the control by id. */
export function FormField({
  label,
  htmlFor,
  extra,
  children,
}: {
  label: string;
  htmlFor?: string;
  /** Shown at the end of the label row. */
  extra?: ReactNode;
  children: ReactNode;
}) {
  return (
    <div className="flex flex-col gap-2">
      <div className="flex min-h-6 items-center justify-between gap-2">
        <label htmlFor={htmlFor} className="text-sm leading-none font-medium">
          {label}
        </label>
        {extra}
      </div>
      {children}
    </div>
  );
}
