# The pages of the model settings dialog (the view's command 33035). Each page shows in the dialog's tab
# control below two rows of tabs: its controls stay within 241 x 226 dialog units. The background page keeps
# the places its controls have always had, but for a few labels widened and moved left for the desktop's
# wider font, and the picture's frame moved below its check box.

[dialog 737 241 252]
groupbox -1 6 4 229 150 Model Display
static -1 14 20 82 10 Model type:
combobox 1005 100 18 126 100 ""
static -1 14 39 82 10 Ligands:
combobox 1006 100 37 126 100 ""
static -1 14 58 82 10 Solvent:
combobox 1053 100 56 126 100 ""
static -1 14 77 82 10 Hydrogen atoms:
combobox 1135 100 75 126 100 ""
static -1 14 96 82 10 Hydrogen bonds:
combobox 1133 100 94 126 100 ""
static -1 14 115 82 10 Lone pairs:
combobox 1134 100 113 126 100 ""
checkbox 1070 14 134 200 12 Draw delocalized bonds dashed
groupbox -1 6 160 229 52 Atom Labels
checkbox 1008 14 174 200 12 Show element symbols
checkbox 1009 14 192 200 12 Show serial numbers

[dialog 731 241 226]
groupbox -1 6 4 229 146 Building Options
checkbox 1021 14 18 210 12 Correct atom types
checkbox 1022 14 35 210 12 Rectify
checkbox 1023 14 52 210 12 Apply standard measurements
checkbox 1024 14 69 210 12 Fit the model to the window
static -1 14 92 100 10 Bond proximity:
static 1123 120 92 40 10 ""
trackbar 1013 14 106 212 20 ""
static -1 14 130 30 10 0%
static -1 200 130 26 10 100%

[dialog 732 241 226]
groupbox -1 6 4 229 48 Atom Size
trackbar 1016 14 20 150 20 ""
static 1085 170 25 60 10 ""
groupbox -1 6 58 229 48 Bond Size
trackbar 1017 14 74 150 20 ""
static 1087 170 79 60 10 ""
groupbox -1 6 112 229 68 Dot Surfaces
checkbox 1013 14 126 210 12 Show dot surfaces by default
trackbar 1006 14 146 150 20 ""
static 1086 170 151 60 10 ""

[dialog 733 241 244]
groupbox -1 6 4 112 98 Coloring
radio 1001 14 17 100 12 Monochrome
radio 1006 14 30 100 12 By element
radio 1007 14 43 100 12 By group
radio 1009 14 56 100 12 By chain
radio 1032 14 69 100 12 By depth
radio 1033 14 82 100 12 By atom property
groupbox -1 122 4 113 98 Model Colors
static -1 128 19 52 10 Selection:
colorbutton 1012 182 16 46 15 ""
static -1 128 36 52 10 Alpha helix:
colorbutton 1013 182 33 46 15 ""
static -1 128 53 52 10 Beta sheet:
colorbutton 1031 182 50 46 15 ""
static -1 128 70 52 10 Coil:
colorbutton 1015 182 67 46 15 ""
static -1 128 87 52 10 Nucleic acid:
colorbutton 1016 182 84 46 15 ""
groupbox -1 6 106 229 78 Atom Property
static -1 12 119 40 10 Property:
combobox 1128 54 117 176 100 ""
radio 1257 12 135 10 12 ""
static 1249 32 136 90 10 ""
radio 1258 12 151 10 12 ""
static 1251 32 152 90 10 ""
static -1 128 136 20 10 Min:
edit 1246 150 134 40 13 ""
static -1 128 152 20 10 Max:
edit 1247 150 150 40 13 ""
button 1019 150 166 80 15 Use Value Range
groupbox -1 6 188 229 36 Atom Label Font
combobox 1126 12 202 110 100 ""
combobox 1127 126 202 40 100 ""
static -1 172 205 24 10 Color:
colorbutton 1039 196 201 34 15 ""

[dialog 734 241 226]
groupbox -1 6 4 229 62 Stereo Mode
radio 1066 14 18 100 12 No stereo
radio 1067 14 33 100 12 Stereo pairs
radio 1068 14 48 100 12 Red and blue
static -1 124 18 100 10 Eye separation:
static -1 124 36 8 10 -
trackbar 1018 132 32 84 20 ""
static -1 218 36 8 10 +
groupbox -1 6 72 229 62 Stereo Pairs
radio 1001 14 86 100 12 Parallel
radio 1002 14 101 100 12 Reversed (crossed)
static -1 124 86 70 10 Pair separation:
static 1125 196 86 30 10 ""
trackbar 1019 124 98 104 20 ""
static -1 124 120 20 10 0%
static -1 204 120 24 10 100%
groupbox -1 6 140 229 66 Perspective and Depth
checkbox 1034 14 154 100 12 Perspective
checkbox 1033 120 154 100 12 Depth fading
static -1 14 172 100 10 Field of view:
static -1 14 190 8 10 -
trackbar 1035 22 186 190 20 ""
static -1 214 190 8 10 +

[dialog 1174 241 244]
static -1 13 6 76 9 Background Color
colorbutton 1227 91 6 65 13 ""
groupbox -1 6 20 228 66 Background Effects
static -1 13 31 70 9 Shape
combobox 1128 89 32 97 171 ""
static -1 13 47 70 9 Brightness
trackbar 1195 85 47 106 11 ""
static 1200 91 59 25 8 Dark
static 1201 161 59 25 8 Bright
checkbox 1199 13 71 74 9 Use 2 Colors
colorbutton 1226 89 69 65 13 ""
checkbox 1215 13 89 76 9 Background Picture
groupbox -1 6 99 228 124 ""
static 1212 13 102 139 115 No Picture
button 1206 158 100 68 12 Load Picture
static 1221 153 117 81 8 Transparency (0-255)
edit 1204 166 127 48 12 ""
updown 1205 215 127 11 12 ""
static 1222 157 142 34 8 Position
combobox 1220 166 152 61 100 ""
static 1223 155 168 30 8 Offset X
edit 1209 187 167 26 12 ""
updown 1210 215 167 11 12 ""
static 1224 155 181 30 8 Offset Y
edit 1207 187 181 26 12 ""
updown 1208 215 181 11 12 ""
static 1225 156 198 48 8 Background
checkbox 1214 166 208 58 9 Transparent
