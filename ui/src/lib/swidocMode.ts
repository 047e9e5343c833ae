/** How long Swidoc keeps an archived document; the core's numbers. */
export const SwidocMode = { Off: 0, _5: 5, _10: 10, _20: 20, Unlimited: 255 } as const;
export type SwidocMode = (typeof SwidocMode)[keyof typeof SwidocMode];
