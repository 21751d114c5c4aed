// The formula text of a reaction: the formulas of its components joined by "+ " and "-> ", with bracketed
// notes of what each step gains and loses when the reaction has more than one component.
#pragma once

#include <string>

class mkReaction;

std::string mkReactionFormulaText(mkReaction& reaction);
