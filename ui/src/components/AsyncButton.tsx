import { LoaderCircle } from "lucide-react";
import type { MouseEvent, ReactNode } from "react";
import type { Action } from "../hooks/useAction";
import { Button, type ButtonProps } from "./Button";

export interface AsyncButtonProps extends Omit<ButtonProps, "onClick"> {
  action: Action;
  icon?: ReactNode;
}

/**
 * Runs its action on click and, while the action is busy, is disabled with a spinner for its icon.
 * As a submit button it runs the form's own validity check first.
 */
export function AsyncButton({ action, icon, disabled, children, type = "button", ...props }: AsyncButtonProps) {
  function click(event: MouseEvent<HTMLButtonElement>) {
    const form = type === "submit" ? event.currentTarget.form : null;
    if (form) {
      // The action replaces the form's own submission; Enter in a field clicks this button too.
      event.preventDefault();
      if (!form.reportValidity()) return;
    }
    void action.run();
  }

  return (
    <Button type={type} disabled={action.busy || disabled} onClick={click} {...props}>
      {action.busy ? <LoaderCircle className="animate-spin" data-testid="spinner" /> : icon}
      {children}
    </Button>
  );
}
