# Dialog templates: [dialog <id> <width> <height>] in dialog units, an optional caption line, then one line
# per control: <kind> <id> <x> <y> <width> <height> <text>.

# The error alert.
[dialog 510 216 87]
caption Alert
static -1 39 4 172 57 "Sorry, ^0."
defbutton 1 179 69 32 12 &OK

# The error alert of an operation, with the choice to go on or stop.
[dialog 31000 216 87]
static -1 39 4 172 57 "Sorry, an error occurred^2 (^0)."
defbutton 1 179 69 32 12 &Proceed
button 2 140 69 32 12 &Quit

# The native model file's save options.
[dialog 1171 262 18]
checkbox 1182 4 4 120 10 "Save All Frames"

# The connection-table options, read and save (the titles are set for the direction).
[dialog 1170 262 42]
checkbox 1178 4 4 120 10 "Skip One Line"
checkbox 1179 4 16 120 10 "Skip 2 Lines"
checkbox 1180 4 28 120 10 "Skip 3 Lines"

# A z-matrix reference that comes after the atom it positions.
[dialog 313 216 87]
caption Alert
static -1 39 4 172 57 "Atom ^0 is positioned relative to unpositioned atoms."
defbutton 2 179 69 32 12 Cancel

# A typed label left existing bonds unused.
[dialog 335 216 87]
caption Alert
static -1 39 4 172 57 "Some of the existing bonds were not used when the label \"^0\" was converted to atoms and bonds."
defbutton 1 179 69 32 12 &OK

# A typed label that replaced atoms fell apart into pieces.
[dialog 337 216 87]
caption Alert
static -1 39 4 172 57 "Please check the conversion of \"^0\" to atoms and bonds. "
defbutton 1 179 69 32 12 &OK
button 2 140 69 32 12 Cancel
