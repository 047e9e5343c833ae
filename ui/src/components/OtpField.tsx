import { OTPInput, type SlotProps } from "input-otp";
import { Minus } from "lucide-react";

interface OtpFieldProps {
  id: string;
  name: string;
  value: string;
  onChange: (value: string) => void;
  disabled?: boolean;
}

function Slot({ char, isActive, hasFakeCaret }: SlotProps) {
  return (
    <div
      data-active={isActive}
      className={
        "relative flex size-9 items-center justify-center border-y border-r border-border bg-input text-sm shadow-xs " +
        "first:rounded-l-md first:border-l last:rounded-r-md data-[active=true]:z-10 " +
        "data-[active=true]:ring-2 data-[active=true]:ring-primary/50"
      }
    >
      {char}
      {hasFakeCaret && (
        <div className="pointer-events-none absolute inset-0 flex items-center justify-center">
          <div className="h-4 w-px animate-caret-blink bg-foreground" />
        </div>
      )}
    </div>
  );
}

/** Six boxes in two groups of three; any character is taken, and fewer than six too. */
export function OtpField({ id, name, value, onChange, disabled }: OtpFieldProps) {
  return (
    <OTPInput
      id={id}
      name={name}
      maxLength={6}
      inputMode="numeric"
      autoComplete="one-time-code"
      value={value}
      onChange={onChange}
      disabled={disabled}
      containerClassName="flex items-center gap-2 has-[:disabled]:opacity-50"
      render={({ slots }) => (
        <>
          <div className="flex">
            {slots.slice(0, 3).map((slot, index) => (
              <Slot key={index} {...slot} />
            ))}
          </div>
          <Minus className="size-4" />
          <div className="flex">
            {slots.slice(3).map((slot, index) => (
              <Slot key={index} {...slot} />
            ))}
          </div>
        </>
      )}
    />
  );
}
