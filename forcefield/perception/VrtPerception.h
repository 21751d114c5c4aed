// The chemistry core's ring, delocalisation and bond-order perception carried back onto a connection
// table through its map to a core molecule: Kekulé orders when the molecule holds delocalised bonds,
// delocalised marks from the core's aromaticity, partial charges (formal charges, shared over carboxylate,
// nitro and cyclopentadienide groups), and ring membership, smallest ring size and ring junctions.
#pragma once

class VrtMKMolCTMap;

class VrtPerception {
public:
    // The map must outlive the perception.
    explicit VrtPerception(VrtMKMolCTMap* map) : ctMap(map) {}
    virtual ~VrtPerception() = default;
    VrtPerception(const VrtPerception&) = delete;
    VrtPerception& operator=(const VrtPerception&) = delete;

    // Perceive, then ApplyRingResults; a standard exception of either ends it quietly, what was written
    // before stays.
    virtual void Run();
    // Bond orders, delocalised marks and partial charges; answers the core molecule's bond count. Errors of
    // the core and of the tables pass to the caller.
    virtual int Perceive();
    // Ring state and smallest ring size of ring atoms, ring state 2 on junctions; errors are dropped.
    virtual void ApplyRingResults();

private:
    VrtMKMolCTMap* ctMap;
};
