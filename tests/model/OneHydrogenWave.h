// The smallest wave function that stores and reads back: one hydrogen atom with one orbital.
#pragma once

#include "model/records/WaveFunction.h"

inline SemiEmpirical OneHydrogenWave() {
    SemiEmpirical wave;
    wave.numAtoms = 1;
    wave.atomicNumbers = {1};
    wave.zetaExponents = {Point3D(1.2, 0, 0)};
    wave.numOrbitals = 1;
    wave.numElectrons = 1;
    wave.alphaEigenvectors = RealMatrix(1, 1);
    wave.alphaEigenvectors.values = {1.0};
    wave.alphaEigenvalues = {-0.5};
    return wave;
}
