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

# Filter display names, extensions and MIME types, by item number.
[list STRI 527]
"Veranth"
"Veranth XML"
"Veranth Template"
"PICT"
"PICS"
"Quicktime Movie"
"PostScript"
"Alchemy"
"Cart Coords 1"
"Cart Coords 2"
"CCDB"
"Plexane"
"Plexane XML"
"Conn Table"
"Gaussian Input"
"Gaussian Checkpoint"
"Gaussian Cube"
"Gamess Input"
"Int Coords"
"ISIS Sketch"
"ISIS Transportable Graphics"
"MacroModel"
"MDL MolFile"
"MDL MolFile 3000"
"MSI ChemNote"
"MOPAC Input"
"MOPAC Graph"
"Protein Data Bank"
"mmCIF"
"Schrodinger Maestro"
"ROSDAL"
"SDFile"
"SMDFile"
"SMILES"
"InChI"
"SYBYL"
"SYBYL2"
"Tinker MM2 Input"
"Tinker MM3 Input"
"Tinker MM3 (Proteins) Input"
"Regular MetaFile"
"Enhanced MetaFile"
"Bitmap"
"Veranth 3.2"
"Veranth 8.0"
"GIF Compressed Picture"
"JPEG Compressed Picture"
"QuickDraw3D Metafile"
"TIFF"
"PNG"
"Windows AVI Movie"

[list STRI 528]
"Vrx"
"VrxML"
"Vrt"
"VRM"
"TBL"
"TXT"
"ALC"
"CC1"
"CC2"
"CCD"
"DAT"
"PLX"
"PLXML"
"CT"
"CON"
"EPS"
"GJF"
"GJC"
"FCHK"
"FCH"
"CUB"
"INP"
"INT"
"SKC"
"TGF"
"MCM"
"DAT"
"OUT"
"MOL"
"MSM"
"MOP"
"DAT"
"MPC"
"ZMT"
"GPT"
"PDB"
"ENT"
"CIF"
"MAE"
"RDL"
"SDF"
"SMD"
"SMI"
"InChI"
"SML"
"MOL2"
"SM2"
"ML2"
"XYZ"
"GIF"
"JPG"
"WMF"
"EMF"
"BMP"
"3DM"
"TIF"
"PNG"
"MOV"
"AVI"

[list STRI 534]
"chemical/x-vrx"
"chemical/x-vrxml"
"chemical/x-veranth"
"chemical/veranth"
"chemical/x-alchemy"
"chemical/x-cart1"
"chemical/x-cart2"
"chemical/x-ccdb"
"chemical/x-gaussian-input"
"chemical/x-gaussian-checkpoint"
"chemical/x-gaussian-cube"
"chemical/x-gamess-input"
"chemical/x-internal"
"chemical/x-macromodel-input"
"chemical/x-mopac-input"
"chemical/x-mopac-graph"
"chemical/x-pdb"
"chemical/pdb"
"chemical/x-mmcif"
"chemical/x-schrodinger-maestro"
"chemical/x-sybylmol"
"chemical/x-sybylmol2"
"image/bmp"
"image/jpeg"

# Read-error nouns and reasons.
[list STRI 512]
"atom"
"bond"
"text"
"number"
"symbol"
"atoms"
"bonds"
"bond defining atom"
"bond length"
"first angle defining atom"
"first angle"
"second angle defining atom"
"second angle"
"second angle type"
"first atom"
"second atom"
"serial number"
"x coordinate"
"y coordinate"
"z coordinate"
"atom type text number"
"bond order"
"bond type"
"a covalent radius in record 4"
"stored frames"
"data"
"an MM2 Constant"
"bonded atom"
"charge"
"name"
"scale factor"
"coordinates"
"label"
"the molecule"
"ignored lines"
"ignored line"
"orbitals"
"orbital"
"surface"
"electrons"
"s orbital coefficient"
"p orbital coefficient"
"d orbital coefficient"
"eigenvectors"
"overlaps"
"total charge"
"spin multiplicity"

[list STRI 513]
" the file ends unexpectedly"
" the line ends unexpectedly"
" an unexpected blank line was found"
" it is a duplicate serial number"
" it is less than 1"
" it is greater than the number of atoms"
" it is greater than the number of bonds"
" Cartesian coordinates must be less than 100000Å and greater than -100000Å"
" it is not a number"
" it is not an integer"
" it has non numeric characters"
" it is the same as the bond positioning atom"
" it is the same as the first angle positioning atom"
" the set of atoms bonded to that atom does not contain this atom"
" it must be between 0 and 5 inclusive (0 means an uncoordinated bond)"
" it does not match a recognized value"
" it is unspecified in record 5"
" a symmetry value must be 0, 1 or 2"
" the other atom's position must be greater than 0 and less than the number of atoms"
" that atom has not been positioned"
" it does not contain 2 numbers separated by a hyphen"
" it does not contain 3 numbers separated by hyphens"
" it does not contain 4 numbers separated by hyphens"
" this parameter already exists"
" it is not a bond length, bond angle or reference"
" of insufficient memory"
" it does not match the name of an MM2 Constant"
" it does not match the name of a table window"
" it is the same as the first bond atom"
" it is less than 0"

# The program texts that the connection-table writers put into the files they make.
[list STRI 206]
"HV Veranth Pro"

# Filter atom-type table files in the "Vrt Items" folder.
[list STRI 529]
"Alchemy.xml"
"Cartesian Coordinates 1.xml"
"Cartesian Coordinates 2.xml"
""
""
""
"Internal Coordinates.xml"
"MacroModel.xml"
""
"MSI ChemNote.xml"
""
""
""
""
""
"SYBYL Mol.xml"
"SYBYL Mol2.xml"
""
"Tinker MM2.xml"
"Tinker MM3.xml"
"Tinker MM3Pro.xml"

# The Gaussian input reader's words.
[list STRI 604]
"Variables"
"Constants"
"the variable \""
"\" has no corresponding value"

# The Alchemy bond type words and the words of its count line.
[list STRI 601]
"SINGLE  "
"DOUBLE  "
"TRIPLE  "
"AMIDE   "
"AROMATIC"
" ATOMS, "
" BONDS"
