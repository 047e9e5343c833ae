/*
 * Turns a label key and a language code into the words for that language. The constant array keeps
 * one row per key and one column per language; the first lookup rearranges it into nested maps,
 * code first and key second, and later lookups read those. A code that finds nothing is shortened
 * at its dashes and tried again, while a kind without a label ends up as its bare key.
 */
#include "domain/labels.h"

#include <array>
#include <functional>
#include <map>

namespace quillbay::domain {
namespace {

using Labels = std::map<std::string, std::string, std::less<>>;
using LabelTable = std::map<std::string, Labels, std::less<>>;

// The position in `labels` is the only link to a language, so a row must follow the order of
// `codes`; a swapped pair would still compile and give the wrong words.
struct Entry {
  std::string_view key;
  std::array<std::string_view, 4> labels;  // de, en, fr, it
};

constexpr std::array<std::string_view, 4> codes{"de", "en", "fr", "it"};

// Plain ASCII on purpose: umlauts and accents are written out or left off.
constexpr std::array<Entry, 10> entries{{
    {"credit-notes", {"Gutschriften", "Credit notes", "Notes de credit", "Note di credito"}},
    {"invoices", {"Rechnungen", "Invoices", "Factures", "Fatture"}},
    {"journal", {"Journal", "Journal", "Journal", "Journal"}},
    {"receipts",
     {"Lieferantenbelege", "Supplier receipts", "Justificatifs fournisseurs",
      "Giustificativi fornitori"}},
    {"search.amount", {"Betrag", "Amount", "Montant", "Importo"}},
    {"search.date", {"Datum", "Date", "Date", "Data"}},
    {"search.number", {"Nummer", "Number", "Numero", "Numero"}},
    {"search.receiver", {"Empfaenger", "Recipient", "Destinataire", "Destinatario"}},
    {"search.tenant", {"Account", "Account", "Compte", "Account"}},
    {"supplier-credit-notes",
     {"Lieferantengutschriften", "Supplier credit notes", "Notes de credit fournisseurs",
      "Note di credito fornitori"}},
}};

// Built once, by the first caller, while concurrent first callers wait;
// read without locking afterwards.
const LabelTable& label_table() {
  static const LabelTable table = [] {
    LabelTable built;
    for (std::size_t language = 0; language < codes.size(); ++language) {
      Labels& labels = built[std::string(codes[language])];
      for (const Entry& entry : entries) {
        // A repeated key would keep its first row, since emplace leaves an existing element alone.
        labels.emplace(entry.key, entry.labels[language]);
      }
    }
    return built;
  }();
  return table;
}

std::optional<std::string> lookup(std::string_view key, std::string_view code) {
  const LabelTable& table = label_table();
  const auto labels = table.find(code);
  if (labels == table.end()) return std::nullopt;
  const auto label = labels->second.find(key);
  if (label == labels->second.end()) return std::nullopt;
  return label->second;
}

}  // namespace

std::optional<std::string> translate_label(std::string_view key, std::string_view code) {
  if (auto label = lookup(key, code)) return label;
  for (auto dash = code.rfind('-'); dash != std::string_view::npos; dash = code.rfind('-')) {
    // Each cut shortens the code, so the loop ends once no dash is left. A private-use marker goes
    // together with its tail: de-CH-x-foo becomes de-CH-x and then de-CH.
    code = code.substr(0, dash);
    while (code.ends_with("-x")) code.remove_suffix(2);
    if (auto label = lookup(key, code)) return label;
  }
  return std::nullopt;
}

std::string kind_label(DocumentKind kind, Language language) {
  const std::string_view key = kind_label_key(kind);
  return translate_label(key, language_code(language)).value_or(std::string(key));
}

}  // namespace quillbay::domain
