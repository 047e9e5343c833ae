import type { ReactNode } from "react";

export function Card({ className = "", children }: { className?: string; children: ReactNode }) {
  return (
    <div className={`flex flex-col gap-6 rounded-xl border bg-card py-6 text-card-foreground shadow-sm ${className}`}>
      {children}
    </div>
  );
}

export function CardHeader({ title, description }: { title: string; description: string }) {
  return (
    <div className="flex flex-col gap-1.5 px-6">
      <h1 className="leading-none font-semibold">{title}</h1>
      <p className="text-sm text-muted-foreground">{description}</p>
    </div>
  );
}

export function CardContent({ children }: { children: ReactNode }) {
  return <div className="px-6">{children}</div>;
}
