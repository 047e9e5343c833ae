/** Where a job or a document stands; the core's numbers. */
export const ProcessState = { Pending: 0, Running: 1, Done: 2, Failed: 3, Cancelled: 4 } as const;
export type ProcessState = (typeof ProcessState)[keyof typeof ProcessState];

/** How grave a message of a job is; the core's numbers. */
export const Severity = { Info: 0, Warning: 1, Error: 2 } as const;
export type Severity = (typeof Severity)[keyof typeof Severity];

/** The language a job writes its labels in; the core's numbers. */
export const Language = { German: 1, French: 2, Italian: 3, English: 4 } as const;
export type Language = (typeof Language)[keyof typeof Language];
