#ifndef PLOXEN_SODIR_ENHANCE_AGES_H_
#define PLOXEN_SODIR_ENHANCE_AGES_H_

// Geological ages as the Sodir tables write them ("JURASSIC", "LATE
// JURASSIC", "OXFORDIAN", "Lower-Middle Jurassic", "Pre-Jurassic", ...),
// reduced to a fixed set of age atoms so that two ages are compatible when
// their atom sets meet.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sodir::enhance {

// The age atoms in geological order, oldest first; the codes order them.
enum class AgeAtom : uint8_t {
  PreDevonian,
  Devonian,
  Carboniferous,
  Permian,
  LowerTriassic,
  MiddleTriassic,
  UpperTriassic,
  LowerJurassic,
  MiddleJurassic,
  UpperJurassic,
  LowerCretaceous,
  UpperCretaceous,
  Paleocene,
  Eocene,
  Oligocene,
  Miocene,
  Pliocene,
  Pleistocene,
  Holocene,
};

// The display name of `atom`, e.g. "Lower Jurassic".
std::string_view age_atom_name(AgeAtom atom);

// The atoms (ascending) of an age text, matched whole, byte for byte and
// case-sensitively against the vocabulary after Unicode white space is
// trimmed from both ends; none for an empty text, "INDETERMINATE" or any text
// outside the vocabulary.
std::optional<std::span<const AgeAtom>> age_atoms_of(std::string_view age);

// The atoms' display names as a compact JSON array in the given order:
// ["Lower Jurassic","Middle Jurassic"]; "[]" for none.
std::string age_atoms_json(std::span<const AgeAtom> atoms);

}  // namespace sodir::enhance

#endif  // PLOXEN_SODIR_ENHANCE_AGES_H_
