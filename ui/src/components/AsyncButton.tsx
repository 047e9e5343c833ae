import { LoaderCircle } from "lucide-react";
import { useState, type MouseEvent, type ReactNode } from "react";
import { Button, type ButtonProps } from "./Button";

export interface AsyncButtonProps extends Omit<ButtonProps, "onClick"> {
  action: () => Promise<unknown>;
  icon?: ReactNode;
}

/**
 * Runs its action on click and stays disabled, with a spinner for its icon, until the action ends.
 * As a submit button it runs the form's own validity check first. Failures are the action's to report.
 */
export function AsyncButton({ action, icon, disabled, children, type = "button", ...props }: AsyncButtonProps) {
  const [running, setRunning] = useState(false);

  async function run(event: MouseEvent<HTMLButtonElement>) {
    const form = type === "submit" ? event.currentTarget.form : null;
    if (form) {
      // The action replaces the form's own submission; Enter in a field clicks this button too.
      event.preventDefault();
      if (!form.reportValidity()) return;
    }
    setRunning(true);
    try {
      await action();
    } finally {
      setRunning(false);
    }
  }

  return (
    <Button type={type} disabled={running || disabled} onClick={run} {...props}>
      {running ? <LoaderCircle className="animate-spin" data-testid="spinner" /> : icon}
      {children}
    </Button>
  );
}
