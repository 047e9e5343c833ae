#include "domain/labels.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace quillbay::domain {
namespace {

TEST(TranslateLabel, LooksUpTheCodeThenItsShorterForms) {
  struct Case {
    const char* key;
    const char* code;
    std::optional<std::string> expected;
  };
  // A code is shortened from its end until a language matches: `de-CH` falls back to `de`, and
  // `fr-x-x-ch` ends at `fr`. `x-de` finds nothing because `de` is not at its start. Keys and
  // codes are case-sensitive, so `DE` and `Search.amount` fail.
  const Case cases[] = {
      {"search.tenant", "it", "Account"},
      {"search.tenant", "fr", "Compte"},
      {"search.date", "fr", "Date"},
      {"search.date", "en", "Date"},
      {"search.receiver", "de", "Empfaenger"},
      {"search.amount", "de-CH", "Betrag"},
      {"search.amount", "de-x-abc", "Betrag"},
      {"search.amount", "de-CH-x-priv", "Betrag"},
      {"search.number", "fr-x-x-ch", "Numero"},
      {"search.amount", "rm", std::nullopt},
      {"search.amount", "DE", std::nullopt},
      {"search.amount", "x-de", std::nullopt},
      {"search.amount", "", std::nullopt},
      {"Search.amount", "de", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.code);
    EXPECT_EQ(translate_label(c.key, c.code), c.expected);
  }
  for (Language language : EnumTraits<Language>::values) {
    EXPECT_EQ(translate_label("search.unknown", language_code(language)), std::nullopt);
  }
}

// The whole table: ten keys, each in German, English, French and Italian.
TEST(TranslateLabel, HoldsEveryLabelOfTheTable) {
  struct Row {
    const char* key;
    std::array<const char*, 4> labels;  // de, en, fr, it
  };
  const Row table[] = {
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
  };
  const char* codes[] = {"de", "en", "fr", "it"};
  for (const Row& row : table) {
    for (std::size_t i = 0; i < std::size(codes); ++i) {
      SCOPED_TRACE(std::string(row.key) + " " + codes[i]);
      EXPECT_EQ(translate_label(row.key, codes[i]), row.labels[i]);
    }
  }
}

TEST(KindLabel, NamesTheKindInTheDownloadsLanguage) {
  EXPECT_EQ(kind_label(DocumentKind::SupplierCreditNote, Language::French),
            "Notes de credit fournisseurs");
  EXPECT_EQ(kind_label(DocumentKind::Journal, Language::German), "Journal");
  EXPECT_EQ(kind_label(DocumentKind::Receipt, Language::Italian), "Giustificativi fornitori");
  EXPECT_EQ(kind_label(DocumentKind::CreditNote, Language::English), "Credit notes");
}

TEST(KindLabel, EveryKindHasALabelInEveryLanguage) {
  // Asked from several workers at once, as a download does.
  std::vector<std::thread> workers;
  std::vector<int> missing(4, 0);
  // Each worker counts in its own element, and the vector keeps its size while they run, so the
  // counters need no lock.
  for (std::size_t i = 0; i < missing.size(); ++i) {
    workers.emplace_back([&missing, i] {
      for (Language language : EnumTraits<Language>::values) {
        for (DocumentKind kind : EnumTraits<DocumentKind>::values) {
          if (!translate_label(kind_label_key(kind), language_code(language))) ++missing[i];
        }
      }
    });
  }
  // The counts may be read only after every worker has been joined.
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(missing, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace quillbay::domain
