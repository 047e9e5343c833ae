import type { InputHTMLAttributes, TextareaHTMLAttributes } from "react";

const control =
  "w-full min-w-0 rounded-md border border-border bg-input px-3 py-1 text-base shadow-xs outline-none md:text-sm " +
  "placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-primary/50 " +
  "disabled:cursor-not-allowed disabled:opacity-50";

export function Input({ className = "", ...props }: InputHTMLAttributes<HTMLInputElement>) {
  return <input className={`${control} h-9 ${className}`} {...props} />;
}

export function Textarea({ className = "", ...props }: TextareaHTMLAttributes<HTMLTextAreaElement>) {
  return <textarea className={`${control} py-2 ${className}`} {...props} />;
}
