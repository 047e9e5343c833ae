/** Up to three upper-case letters from the words of a name: the first two and the last. */
export function initialsOf(name: string): string {
  const letters = name
    .split(" ")
    .map((word) => Array.from(word)[0] ?? "")
    .filter((first) => /^\p{L}$/u.test(first));
  const kept = letters.length > 3 ? [letters[0], letters[1], letters[letters.length - 1]] : letters;
  return kept.join("").toUpperCase();
}
