# The string table: <id> <text>.
[strings]
20129 " while "
7455 Model
7500 Warning: The types of the attached bonds do not match atom type definition of
7507 Warning: Too many bonds are attached to
9011 Record
8003 the specified text does not describe a molecular formula
