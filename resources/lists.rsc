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
