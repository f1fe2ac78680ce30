/*
 * Tests turning age texts into runs of AgeAtom values. age_atoms_of accepts only listed spellings,
 * matched exactly by case, spacing and punctuation after surrounding whitespace is trimmed. It
 * returns an ascending run of consecutive atoms, or nothing for any other text. age_atom_name
 * gives each atom's display name. age_atoms_json writes a list as a JSON array in the order given.
 */
#include "sodir/enhance/ages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sodir::enhance {
namespace {

// The display names of an age text's atoms, or {"none"}.
std::vector<std::string> names_of(std::string_view age) {
  auto atoms = age_atoms_of(age);
  if (!atoms) return {"none"};
  std::vector<std::string> names;
  for (AgeAtom atom : *atoms) names.emplace_back(age_atom_name(atom));
  return names;
}

TEST(AgeAtomsTest, EveryVocabularyEntry) {
  // Each entry with its first and last atom and the number of atoms between.
  struct Case {
    const char* text;
    const char* first;
    const char* last;
    size_t count;
  } cases[] = {
      {"PRE-DEVONIAN", "Pre-Devonian", "Pre-Devonian", 1},
      {"Pre-Triassic", "Pre-Devonian", "Permian", 4},
      {"Pre-Jurassic", "Pre-Devonian", "Upper Triassic", 7},
      {"DEVONIAN", "Devonian", "Devonian", 1},
      {"CARBONIFEROUS", "Carboniferous", "Carboniferous", 1},
      {"Carboniferous", "Carboniferous", "Carboniferous", 1},
      {"LATE CARBONIFEROUS", "Carboniferous", "Carboniferous", 1},
      {"Carboniferous-Permian", "Carboniferous", "Permian", 2},
      {"EARLY PERMIAN", "Permian", "Permian", 1},
      {"LATE PERMIAN", "Permian", "Permian", 1},
      {"PERMIAN", "Permian", "Permian", 1},
      {"Permian", "Permian", "Permian", 1},
      {"Permian-Palaeocene", "Permian", "Paleocene", 10},
      {"EARLY TRIASSIC", "Lower Triassic", "Lower Triassic", 1},
      {"Triassic, Lower", "Lower Triassic", "Lower Triassic", 1},
      {"Triassic, Lower-Middle", "Lower Triassic", "Middle Triassic", 2},
      {"TRIAS", "Lower Triassic", "Upper Triassic", 3},
      {"TRIASSIC", "Lower Triassic", "Upper Triassic", 3},
      {"Triassic, Lower-Middle Jurassic", "Lower Triassic", "Middle Jurassic", 5},
      {"JURASSIC/TRIASSIC", "Lower Triassic", "Upper Jurassic", 6},
      {"MIDDLE TRIASSIC", "Middle Triassic", "Middle Triassic", 1},
      {"LATE TRIASSIC", "Upper Triassic", "Upper Triassic", 1},
      {"RHAETIAN", "Upper Triassic", "Upper Triassic", 1},
      {"Triassic, Upper", "Upper Triassic", "Upper Triassic", 1},
      {"EARLY JURASSIC", "Lower Jurassic", "Lower Jurassic", 1},
      {"EARLY/MID JURASSIC", "Lower Jurassic", "Middle Jurassic", 2},
      {"Lower-Middle Jurassic", "Lower Jurassic", "Middle Jurassic", 2},
      {"JURASSIC", "Lower Jurassic", "Upper Jurassic", 3},
      {"CALLOVIAN", "Middle Jurassic", "Middle Jurassic", 1},
      {"MIDDLE JURASSIC", "Middle Jurassic", "Middle Jurassic", 1},
      {"Middle Jurassic", "Middle Jurassic", "Middle Jurassic", 1},
      {"Middle-Upper Jurassic", "Middle Jurassic", "Upper Jurassic", 2},
      {"LATE JURASSIC", "Upper Jurassic", "Upper Jurassic", 1},
      {"OXFORDIAN", "Upper Jurassic", "Upper Jurassic", 1},
      {"Upper Jurassic", "Upper Jurassic", "Upper Jurassic", 1},
      {"EARLY CRETACEOUS", "Lower Cretaceous", "Lower Cretaceous", 1},
      {"Lower Cretaceous", "Lower Cretaceous", "Lower Cretaceous", 1},
      {"CRETACEOUS", "Lower Cretaceous", "Upper Cretaceous", 2},
      {"Cretaceous", "Lower Cretaceous", "Upper Cretaceous", 2},
      {"CAMPANIAN", "Upper Cretaceous", "Upper Cretaceous", 1},
      {"LATE CRETACEOUS", "Upper Cretaceous", "Upper Cretaceous", 1},
      {"Upper Cretaceous", "Upper Cretaceous", "Upper Cretaceous", 1},
      {"DANIAN", "Paleocene", "Paleocene", 1},
      {"EARLY PALEOCENE", "Paleocene", "Paleocene", 1},
      {"LATE PALEOCENE", "Paleocene", "Paleocene", 1},
      {"PALEOCENE", "Paleocene", "Paleocene", 1},
      {"Paleocene", "Paleocene", "Paleocene", 1},
      {"TERTIARY", "Paleocene", "Pliocene", 5},
      {"EARLY EOCENE", "Eocene", "Eocene", 1},
      {"EOCENE", "Eocene", "Eocene", 1},
      {"Eocene", "Eocene", "Eocene", 1},
      {"Post Palaeocene", "Eocene", "Holocene", 6},
      {"OLIGOCENE", "Oligocene", "Oligocene", 1},
      {"EARLY MIOCENE", "Miocene", "Miocene", 1},
      {"MIOCENE", "Miocene", "Miocene", 1},
      {"Miocen", "Miocene", "Miocene", 1},
      {"PLIOCENE", "Pliocene", "Pliocene", 1},
      {"PLEISTOCENE", "Pleistocene", "Pleistocene", 1},
      {"Pleistocene", "Pleistocene", "Pleistocene", 1},
  };
  // Holds the case table at its 59 rows, so a dropped or duplicated row shows up as a failure.
  ASSERT_EQ(std::size(cases), 59u);
  for (const Case& c : cases) {
    auto atoms = age_atoms_of(c.text);
    ASSERT_TRUE(atoms) << c.text;
    ASSERT_EQ(atoms->size(), c.count) << c.text;
    EXPECT_EQ(age_atom_name(atoms->front()), c.first) << c.text;
    EXPECT_EQ(age_atom_name(atoms->back()), c.last) << c.text;
    // Each atom must be the enum value after the one before it. So a first atom, a last atom and a
    // count fix the whole run. For example, Pre-Triassic runs Pre-Devonian, Devonian,
    // Carboniferous, Permian: four atoms.
    for (size_t i = 1; i < atoms->size(); ++i) {
      EXPECT_EQ(static_cast<int>((*atoms)[i]), static_cast<int>((*atoms)[i - 1]) + 1) << c.text;
    }
  }
}

TEST(AgeAtomsTest, TextsOutsideTheVocabulary) {
  using Names = std::vector<std::string>;
  const Names none = {"none"};
  // Miocene in mixed case is not in the vocabulary, although Miocen and MIOCENE are.
  EXPECT_EQ(names_of("Miocene"), none);
  EXPECT_EQ(names_of("Miocen"), Names{"Miocene"});
  EXPECT_EQ(names_of(" MIOCENE\t"), Names{"Miocene"});
  EXPECT_EQ(names_of("  EOCENE\t"), Names{"Eocene"});
  // Multibyte whitespace around the word is trimmed as well as ASCII spaces and tabs.
  EXPECT_EQ(names_of("\xc2\xa0"
                     "EOCENE\xe3\x80\x80"),
            Names{"Eocene"});
  EXPECT_EQ(names_of("eocene"), none);
  EXPECT_EQ(names_of("INDETERMINATE"), none);
  // Holocene exists as an atom but is reached only through ranges such as Post Palaeocene, never
  // as a text of its own.
  EXPECT_EQ(names_of("HOLOCENE"), none);
  EXPECT_EQ(names_of("Jurassic"), none);
  // A doubled inner space is not normalized, so the text fails.
  EXPECT_EQ(names_of("LATE  JURASSIC"), none);
  EXPECT_EQ(names_of("Lower-Middle"), none);
  EXPECT_EQ(names_of(""), none);
  EXPECT_EQ(names_of(" \t "), none);
  EXPECT_EQ(names_of(std::string(32, 'A')), none);
  // Only the trailing space is trimmed; the inner spelling must still match exactly.
  EXPECT_EQ(names_of("Triassic, Lower-Middle Jurassic "),
            (Names{"Lower Triassic", "Middle Triassic", "Upper Triassic", "Lower Jurassic",
                   "Middle Jurassic"}));
  EXPECT_EQ(names_of("TERTIARY"),
            (Names{"Paleocene", "Eocene", "Oligocene", "Miocene", "Pliocene"}));
}

TEST(AgeAtomsTest, JsonOfAtoms) {
  EXPECT_EQ(age_atoms_json({}), "[]");
  AgeAtom triassic[] = {AgeAtom::LowerTriassic, AgeAtom::MiddleTriassic};
  EXPECT_EQ(age_atoms_json(triassic), R"(["Lower Triassic","Middle Triassic"])");
  AgeAtom reversed[] = {AgeAtom::Holocene, AgeAtom::PreDevonian};
  // The array keeps the given order and does not sort by age.
  EXPECT_EQ(age_atoms_json(reversed), R"(["Holocene","Pre-Devonian"])");
}

}  // namespace
}  // namespace sodir::enhance
