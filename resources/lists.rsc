# String lists ("STRI"): one item per line, numbered from 1.

[list STRI 2]
you have specified an object that cannot be modified
you have specified a property that cannot be modified
there is nothing selected

# Reasons a model command cannot run; the items not yet used by any command are empty until they are.
[list STRI 514]
""
""
""
""
""
""
""
""
""
""
""
there are no atoms selected in this model
there are no bonds selected in this model
""
""
""
fewer than two atoms are selected
""
fewer than two atoms or more than four atoms are selected
""
""
the three selected atoms are colinear
""
""
""
""
""
""
""
""
""
""
""
all of the atoms in this model are selected

[list STRI 9005]
""
atom type numbers must be greater than 0
this text does not contain properly formatted atom type numbers

[list STRI 9006]
Single
Double
Triple
-
Delocalized

[list STRI 9007]
0 Ligand
1 Ligand
Linear
Bent
Trigonal planar
Trigonal pyramidal
Square planar
Tetrahedral
Trigonal bipyramidal
Square pyramidal
5 Ligands
Octahedral
6 Ligands
7 Ligands
8 Ligands
9 Ligands
10 Ligands

[list STRI 9010]
Pro-S
Dihedral
Pro-R

# Progress lines of the iterative computations (minimisation, dynamics).
[list STRI 279]
"Minimization terminated normally because "
"Minimization terminated in error because "
"Restarting this iteration because "
the error is less than the minimum error
the gradient norm is less than the minimum gradient norm
the change in the error for the last iteration is less than the minimum gradient norm
of an interpolation error
of an excessive number of iterations
of repeated or severe errors from the line search
of an insignificant change in the varying measurements
of no motion
of an increase in the error function value
of fast progress in finding the minimum
of slow progress in finding the minimum
of a wide angle between gradient and search directions
of an error in calculating the function or gradient values
"  Iteration "
"RMS Error "
"RMS Gradient "
"RMS Move "
"Steric Energy "
"Target temp (K)"
there is not enough free memory to continue
the maximum number of iterations were computed
"Dynamics terminated because "
the molecular model is too far from equilibrium
the molecular model has no energy
the molecular model has no potential energy
of user action
