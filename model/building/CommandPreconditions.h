// The conditions a building or selection command names before it runs (ConnectionTable::CheckCommand).
// The viewable model tests its own selection conditions (low bits) first and then these.
#pragma once

#include <cstdint>

namespace precondition {
constexpr std::uint32_t kHasAtoms = 0x1;
constexpr std::uint32_t kAtomVisible = 0x1000;
constexpr std::uint32_t kAtomSelected = 0x2000;
constexpr std::uint32_t kNotAllSelected = 0x4000;
constexpr std::uint32_t kBondSelected = 0x8000;
constexpr std::uint32_t kTwoToFourSelected = 0x10000;
// What the marked-atom and label-entry commands ask for: atoms, an atom selected, and the edit permission
// bit (0x100) that the model's document owner answers.
constexpr std::uint32_t kMarkedEdit = 0x2101;
// A text typed at an insertion point asks only for the edit permission.
constexpr std::uint32_t kInsertionPoint = 0x100;
} // namespace precondition
