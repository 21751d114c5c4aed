# String lists ("STRI"): one item per line, numbered from 1.

[list STRI 2]
you have specified an object that cannot be modified
you have specified a property that cannot be modified
there is nothing selected
