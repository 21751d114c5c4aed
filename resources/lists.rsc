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

# Captions and definition names of the table templates' columns.
[list STRI 522]
Name
Model
Molecular Model
Atoms
Actual
Actual Measurement
Optimal
Optimal Measurement
Quality
Message
Atom
X
X Coordinate
Y
Y Coordinate
Z
Z Coordinate
Atom 1
Distance Atom
Distance
Atom 2
Angle Atom
Angle
Atom 3
Dihedral Atom
Dihedral
Dihedral Angle
Type
Angle Type
Ref #
Reference Number
Color
Symbol
Element Symbol
Cov. Radius
Covalent Radius
Pattern
VDW Radius
Van der Waals Radius
Type #
Atom Type Number
"\u00b1"
Charge
Ring Size
Maximum Ring Size
Rect. Type
Rectification Type
Geometry
"# Double"
Double Bonds
"# Triple"
Triple Bonds
"# Deloc."
Delocalized Bonds
Bond Order
Bound To
Bound to Type
Bond Type
Atom Types
Length
Bond Length
Bond Angle
Reference
KS
Force Constant
Dipole
Bond Dipole
KB
Angle 1
Bond Angle 1
Angle 2
Bond Angle 2
dForce
Force Constant Adjustment
dLength
Bond Length Adjustment
Length Adjustment

# Record names (1-15) and table names (16-30) of the table templates.
[list STRI 523]
Substructure
Measurement
Message
Cartesian Coordinates
Internal Coordinates
Group
Element
Atom Type
Bond Length
Bond Angle
Reference
Bond Stretching Parameter
Angle Bending Parameter
Conjugated Pisystem Bond
Electronegativity Adjustment
Substructures
Measurements
Messages
Cartesian Coordinate Table
Internal Coordinate Table
Groups
Elements
Atom Types
Bond Lengths
Bond Angles
References
Bond Stretching Parameters
Angle Bending Parameters
Conjugated Pisystem Bonds
Electronegativity Adjustments

# Display names of the field types, by the type's item number.
[list STRI 9008]
Word
Paragraph
Number
Chemical Name
Molecular Formula
Chemical Structure
Molecular Model
Bond Order
Color
Geometry
Short
Pattern
Quality
Signed Byte
Symbol
Atom Type Numbers
Long
Fixed
Atom Indexes
Angle Type
Atom Type Indexes

# Name prefixes that a stored chemical name describes after its zero byte, in this order.
[list STRI 8000]
bis-
cis-
Dihydro
Hexahydro
iso-
neo-
Pentahydro
sec-
tert-
Tetrahydro
trans-
Trihydro
tris-
