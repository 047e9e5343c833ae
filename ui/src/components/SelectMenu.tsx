import { ChevronDown } from "lucide-react";
import { Select } from "radix-ui";
import type { ComponentProps, ReactNode } from "react";

/** The parts every select field of the page shares: its trigger, its menu and an option. */

export function SelectTrigger({ className, children, ...props }: ComponentProps<typeof Select.Trigger>) {
  return (
    <Select.Trigger
      className={`flex items-center justify-between gap-2 rounded-md border bg-input px-3 text-sm shadow-xs outline-none focus-visible:ring-2 focus-visible:ring-primary/50 disabled:cursor-not-allowed disabled:opacity-50 ${className ?? ""}`}
      {...props}
    >
      {children}
      <Select.Icon>
        <ChevronDown className="size-4 opacity-50" />
      </Select.Icon>
    </Select.Trigger>
  );
}

/** The menu below the trigger. */
export function SelectMenu({ className, children }: { className?: string; children: ReactNode }) {
  return (
    <Select.Portal>
      <Select.Content
        position="popper"
        sideOffset={4}
        className={`z-50 overflow-hidden rounded-md border bg-popover text-popover-foreground shadow-md ${className ?? ""}`}
      >
        <Select.Viewport className="p-1">{children}</Select.Viewport>
      </Select.Content>
    </Select.Portal>
  );
}

export function SelectOption({ className, ...props }: ComponentProps<typeof Select.Item>) {
  return (
    <Select.Item
      className={`flex cursor-default rounded-sm px-2 py-1.5 text-sm outline-none select-none data-[highlighted]:bg-accent ${className ?? ""}`}
      {...props}
    />
  );
}
