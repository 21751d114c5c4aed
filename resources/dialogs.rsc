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

# The picture options of the save dialog.
[dialog 753 262 74]
static -1 4 6 40 10 "DPI:"
edit 1167 46 4 30 12 ""
updown 1168 76 4 10 12 ""
static -1 96 6 60 10 "JPEG Quality:"
edit 1165 158 4 30 12 ""
updown 1166 188 4 10 12 ""
checkbox 1164 4 20 120 10 "Transparent Background"
static -1 130 22 50 10 "Color Space:"
combobox 1232 182 20 76 60 ""
static 1242 4 38 50 10 "Animation:"
combobox 1233 56 36 90 60 ""
static 1241 150 38 64 10 "Number of Frames:"
edit 1170 216 36 30 12 ""
updown 1171 246 36 10 12 ""
checkbox 1172 4 56 100 10 "Fixed Scale (Pixels/\u00C5):"
edit 1175 106 54 30 12 ""
updown 1176 136 54 10 12 ""

# The movie options of the save dialog.
[dialog 757 262 58]
static 1254 4 6 70 10 "Smoothness:"
trackbar 1237 76 4 100 14 ""
static 1253 4 24 70 10 "Speed (\u00B0/sec):"
trackbar 1239 76 22 100 14 ""
static -1 184 6 50 10 "Length (seconds):"
edit 1170 184 18 30 12 ""
updown 1171 214 18 10 12 ""
static -1 4 42 60 10 "Rotation Axis:"
combobox 1240 66 40 40 60 ""

# The status of a long operation: its text, a bar drawn below it by the window itself, and Stop.
[dialog 129 180 92]
caption Status
static 1002 16 8 142 30 ""
defbutton 2 67 72 50 14 Stop

# The progress of a long task: a status line, a bar and Cancel.
[dialog 758 273 59]
caption Process Status
static 1244 7 7 259 9 ""
progress 1243 7 19 259 12 ""
defbutton 2 112 38 50 14 Cancel

# The platform's compression options of a movie stream.
[dialog 30300 186 62]
caption Video Compression
static -1 6 8 60 10 Compressor:
combobox 100 70 6 110 60 ""
static -1 6 26 60 10 "Quality (1-100):"
edit 101 70 24 30 12 75
defbutton 1 76 44 50 14 OK
button 2 130 44 50 14 Cancel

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
