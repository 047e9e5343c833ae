import { useTranslation } from "react-i18next";
import { ProcessState, Severity } from "../bridge";

const styles = {
  outline: "text-foreground",
  secondary: "border-transparent bg-secondary text-secondary-foreground",
  primary: "border-transparent bg-primary text-primary-foreground",
  destructive: "border-transparent bg-destructive text-white",
  warning: "border-transparent bg-warning text-black",
} as const;

export function Badge({ variant, children }: { variant: keyof typeof styles; children: string }) {
  return (
    <span
      className={`inline-flex shrink-0 items-center rounded-full border px-2 py-0.5 text-xs font-medium whitespace-nowrap ${styles[variant]}`}
    >
      {children}
    </span>
  );
}

/** A label preceded by its count when one is given: "3 Done". */
const counted = (label: string, count?: number) => (count ? `${count} ${label}` : label);

const stateStyle: Record<ProcessState, keyof typeof styles> = {
  [ProcessState.Pending]: "outline",
  [ProcessState.Running]: "secondary",
  [ProcessState.Done]: "primary",
  [ProcessState.Failed]: "destructive",
  [ProcessState.Cancelled]: "destructive",
};

export function StateBadge({ state, count }: { state: ProcessState; count?: number }) {
  const { t } = useTranslation();
  return <Badge variant={stateStyle[state] ?? "outline"}>{counted(t(`history/state/status-${state}`), count)}</Badge>;
}

const severityStyle: Record<Severity, keyof typeof styles> = {
  [Severity.Info]: "outline",
  [Severity.Warning]: "warning",
  [Severity.Error]: "destructive",
};

export function SeverityBadge({ severity, count }: { severity: Severity; count?: number }) {
  const { t } = useTranslation();
  return (
    <Badge variant={severityStyle[severity] ?? "outline"}>
      {counted(t(`history/severity/severity-${severity}`), count)}
    </Badge>
  );
}
