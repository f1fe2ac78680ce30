/*
 * Maps an age text to a contiguous run of age atoms. The trimmed text is looked up whole in a
 * fixed vocabulary, where each entry holds its first and last atom, and the result is a span over
 * the ordered list of every atom covering that inclusive range. Names are found by indexing with
 * the atom's code, so kAtomNames and kAllAtoms must both follow the enum's order. age_atoms_json
 * writes the names in whatever order it is given.
 */
#include "sodir/enhance/ages.h"

#include <array>

#include "text/white_space.h"

namespace sodir::enhance {
namespace {

using enum AgeAtom;

// Indexed by the atom's numeric code, so the 19 names must stay in the enum's order.
constexpr std::string_view kAtomNames[] = {
    "Pre-Devonian",     "Devonian",         "Carboniferous",  "Permian",         "Lower Triassic",
    "Middle Triassic",  "Upper Triassic",   "Lower Jurassic", "Middle Jurassic", "Upper Jurassic",
    "Lower Cretaceous", "Upper Cretaceous", "Paleocene",      "Eocene",          "Oligocene",
    "Miocene",          "Pliocene",         "Pleistocene",    "Holocene",
};

// Every atom once, in code order: an entry's atoms are a run of this list.
constexpr std::array<AgeAtom, 19> kAllAtoms = {
    PreDevonian,     Devonian,        Carboniferous, Permian,        LowerTriassic,
    MiddleTriassic,  UpperTriassic,   LowerJurassic, MiddleJurassic, UpperJurassic,
    LowerCretaceous, UpperCretaceous, Paleocene,     Eocene,         Oligocene,
    Miocene,         Pliocene,        Pleistocene,   Holocene,
};

// One vocabulary spelling and the inclusive range of atoms it stands for. In every entry, first is
// at or before last, which the subspan length in age_atoms_of relies on.
struct AgeEntry {
  std::string_view text;
  AgeAtom first;
  AgeAtom last;
};

// The length of the longest vocabulary text, "Triassic, Lower-Middle Jurassic". A longer key
// cannot match, so it is rejected before the scan. This value must grow if a longer entry is
// added.
constexpr size_t kLongestEntry = 31;

// Matching is whole and case-sensitive, so upper-case and mixed-case spellings of one age are
// separate entries. For example, "Pre-Jurassic" covers the seven atoms PreDevonian through
// UpperTriassic. No entry ends at Holocene except "Post Palaeocene".
constexpr AgeEntry kVocabulary[] = {
    {"PRE-DEVONIAN", PreDevonian, PreDevonian},
    {"Pre-Triassic", PreDevonian, Permian},
    {"Pre-Jurassic", PreDevonian, UpperTriassic},
    {"DEVONIAN", Devonian, Devonian},
    {"CARBONIFEROUS", Carboniferous, Carboniferous},
    {"Carboniferous", Carboniferous, Carboniferous},
    {"LATE CARBONIFEROUS", Carboniferous, Carboniferous},
    {"Carboniferous-Permian", Carboniferous, Permian},
    {"EARLY PERMIAN", Permian, Permian},
    {"LATE PERMIAN", Permian, Permian},
    {"PERMIAN", Permian, Permian},
    {"Permian", Permian, Permian},
    {"Permian-Palaeocene", Permian, Paleocene},
    {"EARLY TRIASSIC", LowerTriassic, LowerTriassic},
    {"Triassic, Lower", LowerTriassic, LowerTriassic},
    {"Triassic, Lower-Middle", LowerTriassic, MiddleTriassic},
    {"TRIAS", LowerTriassic, UpperTriassic},
    {"TRIASSIC", LowerTriassic, UpperTriassic},
    {"Triassic, Lower-Middle Jurassic", LowerTriassic, MiddleJurassic},
    {"JURASSIC/TRIASSIC", LowerTriassic, UpperJurassic},
    {"MIDDLE TRIASSIC", MiddleTriassic, MiddleTriassic},
    {"LATE TRIASSIC", UpperTriassic, UpperTriassic},
    {"RHAETIAN", UpperTriassic, UpperTriassic},
    {"Triassic, Upper", UpperTriassic, UpperTriassic},
    {"EARLY JURASSIC", LowerJurassic, LowerJurassic},
    {"EARLY/MID JURASSIC", LowerJurassic, MiddleJurassic},
    {"Lower-Middle Jurassic", LowerJurassic, MiddleJurassic},
    {"JURASSIC", LowerJurassic, UpperJurassic},
    {"CALLOVIAN", MiddleJurassic, MiddleJurassic},
    {"MIDDLE JURASSIC", MiddleJurassic, MiddleJurassic},
    {"Middle Jurassic", MiddleJurassic, MiddleJurassic},
    {"Middle-Upper Jurassic", MiddleJurassic, UpperJurassic},
    {"LATE JURASSIC", UpperJurassic, UpperJurassic},
    {"OXFORDIAN", UpperJurassic, UpperJurassic},
    {"Upper Jurassic", UpperJurassic, UpperJurassic},
    {"EARLY CRETACEOUS", LowerCretaceous, LowerCretaceous},
    {"Lower Cretaceous", LowerCretaceous, LowerCretaceous},
    {"CRETACEOUS", LowerCretaceous, UpperCretaceous},
    {"Cretaceous", LowerCretaceous, UpperCretaceous},
    {"CAMPANIAN", UpperCretaceous, UpperCretaceous},
    {"LATE CRETACEOUS", UpperCretaceous, UpperCretaceous},
    {"Upper Cretaceous", UpperCretaceous, UpperCretaceous},
    {"DANIAN", Paleocene, Paleocene},
    {"EARLY PALEOCENE", Paleocene, Paleocene},
    {"LATE PALEOCENE", Paleocene, Paleocene},
    {"PALEOCENE", Paleocene, Paleocene},
    {"Paleocene", Paleocene, Paleocene},
    {"TERTIARY", Paleocene, Pliocene},
    {"EARLY EOCENE", Eocene, Eocene},
    {"EOCENE", Eocene, Eocene},
    {"Eocene", Eocene, Eocene},
    {"Post Palaeocene", Eocene, Holocene},
    {"OLIGOCENE", Oligocene, Oligocene},
    {"EARLY MIOCENE", Miocene, Miocene},
    {"MIOCENE", Miocene, Miocene},
    {"Miocen", Miocene, Miocene},
    {"PLIOCENE", Pliocene, Pliocene},
    {"PLEISTOCENE", Pleistocene, Pleistocene},
    {"Pleistocene", Pleistocene, Pleistocene},
};

// Fails the build when an entry is added or lost without the count being updated here.
static_assert(std::size(kVocabulary) == 59);

}  // namespace

// Indexes without a range check, so only values that are enumerators are valid.
std::string_view age_atom_name(AgeAtom atom) { return kAtomNames[static_cast<size_t>(atom)]; }

std::optional<std::span<const AgeAtom>> age_atoms_of(std::string_view age) {
  // Trimming comes first, so surrounding white space does not count against kLongestEntry.
  std::string_view key = text::trim(age);
  if (key.size() > kLongestEntry) return std::nullopt;
  for (const AgeEntry& entry : kVocabulary) {
    if (entry.text != key) continue;
    size_t first = static_cast<size_t>(entry.first);
    size_t last = static_cast<size_t>(entry.last);
    // For example, "TERTIARY" runs from Paleocene (code 12) to Pliocene (16), giving subspan(12,
    // 5): Paleocene, Eocene, Oligocene, Miocene, Pliocene. The span points into a static array, so
    // it stays valid after the call.
    return std::span<const AgeAtom>(kAllAtoms).subspan(first, last - first + 1);
  }
  // Reached for any text outside the vocabulary, e.g. "INDETERMINATE" or a spelling in another
  // case.
  return std::nullopt;
}

std::string age_atoms_json(std::span<const AgeAtom> atoms) {
  std::string json = "[";
  for (AgeAtom atom : atoms) {
    // A size above 1 means a name has already been written, so the comma goes before every name
    // but the first. No name holds a quote or backslash, so none needs escaping.
    if (json.size() > 1) json += ',';
    json += '"';
    json += age_atom_name(atom);
    json += '"';
  }
  json += ']';
  return json;
}

}  // namespace sodir::enhance
