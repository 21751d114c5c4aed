# The print options dialog: a print setup page with the model view's own items (numbered from a base of 4).
# 21003 offers every item; 21004 leaves out high-resolution printing, 21002 that and the white background.

[dialog 21002 200 90]
caption Print Options
groupbox -1 7 4 186 46 Scale
radio 5 14 16 100 10 Scale To Full Page
radio 6 14 31 50 10 Scale To
edit 7 66 30 40 12 ""
static 9 110 32 76 10 mm / Angstrom
checkbox 8 14 56 170 10 Include Footer
defbutton 1 86 72 50 14 OK
button 2 143 72 50 14 Cancel

[dialog 21003 200 118]
caption Print Options
groupbox -1 7 4 186 46 Scale
radio 5 14 16 100 10 Scale To Full Page
radio 6 14 31 50 10 Scale To
edit 7 66 30 40 12 ""
static 9 110 32 76 10 mm / Angstrom
checkbox 8 14 56 170 10 Include Footer
checkbox 10 14 70 170 10 High Resolution Printing (slower)
checkbox 11 14 84 170 10 Always Print with White Background
defbutton 1 86 100 50 14 OK
button 2 143 100 50 14 Cancel

[dialog 21004 200 104]
caption Print Options
groupbox -1 7 4 186 46 Scale
radio 5 14 16 100 10 Scale To Full Page
radio 6 14 31 50 10 Scale To
edit 7 66 30 40 12 ""
static 9 110 32 76 10 mm / Angstrom
checkbox 8 14 56 170 10 Include Footer
checkbox 11 14 70 170 10 Always Print with White Background
defbutton 1 86 86 50 14 OK
button 2 143 86 50 14 Cancel

# A scale of no pixels at all typed in the print options.
[dialog 328 216 87]
caption Alert
static -1 39 4 172 57 "If you want to scale the drawing in pixels/Angstrom, you should specify a number of pixels greater than 0."
defbutton 1 179 69 32 12 &OK
