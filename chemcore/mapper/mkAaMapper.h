// The reaction atom mapper: finds which product atom each reactant atom of a reaction becomes and writes
// that into the reaction's atom map, under a time limit (process time, 2 s unless the caller gives one).
// A multi-step reaction is mapped step by step; an existing map is read as known pairs and completed.
#pragma once

#include <cstdint>

class hvTimeout;
class mkReaction;

// Maps the reaction with the requested version (0: the stored one, else 64) and stores the version and the
// AutoAaMap flag. A time limit that throws ends the run with its exception and writes nothing of it.
void mkRunAaMapper(mkReaction& reaction, hvTimeout* limit, std::uint16_t version);
