// The core's enumerations as the page names them. Each crosses to the core,
// its events and the history tables as its number, never as a name.

/** Where a job or a document stands. */
export const ProcessState = { Pending: 0, Running: 1, Done: 2, Failed: 3, Cancelled: 4 } as const;
export type ProcessState = (typeof ProcessState)[keyof typeof ProcessState];

/** How grave a message of a job is. */
export const Severity = { Info: 0, Warning: 1, Error: 2 } as const;
export type Severity = (typeof Severity)[keyof typeof Severity];

/** How long Swidoc keeps an archived document, in years; 255 keeps it for good. */
export const SwidocMode = { Off: 0, _5: 5, _10: 10, _20: 20, Unlimited: 255 } as const;
export type SwidocMode = (typeof SwidocMode)[keyof typeof SwidocMode];

/** Which kind of accounting document a record is. */
export const DocumentKind = { Receipt: 1, Invoice: 2, CreditNote: 3, SupplierCreditNote: 4, Journal: 5 } as const;
export type DocumentKind = (typeof DocumentKind)[keyof typeof DocumentKind];

/** The language a job writes its labels in. */
export const Language = { German: 1, French: 2, Italian: 3, English: 4 } as const;
export type Language = (typeof Language)[keyof typeof Language];
