# The dialog of mapping a surface's colour by an atom property (the view's command 34065).

[dialog 761 218 183]
caption Mapping Atom Property
static -1 3 7 60 10 Atom Property:
combobox 1128 67 6 136 118 ""
groupbox -1 8 25 202 46 Color Spectra
radio 1257 53 37 10 12 ""
static 1249 67 37 136 10 ""
radio 1258 53 51 10 12 ""
static 1251 67 53 136 10 ""
groupbox -1 7 79 202 67 Map Range
static -1 35 94 24 10 Min:
edit 1246 67 92 68 12 ""
static -1 36 108 24 10 Max:
edit 1247 67 107 67 12 ""
button 1019 67 124 69 16 Use Value Range
defbutton 1270 26 156 46 18 OK
button 1272 85 156 46 18 Apply
button 1271 143 156 46 18 Cancel
