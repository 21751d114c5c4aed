# The control frame's resources: the user-type strings of the two control classes, the revert question,
# and the main menu.

[strings]
21001 HV Veranth Control 11.0
21004 Veranth Embed

# Revert to Saved asks before it throws the changes away.
[dialog 538 216 87]
caption Revert
static -1 39 4 172 57 "Throw away changes made to \"^0\"?"
defbutton 1 179 69 32 12 OK
button 2 140 69 32 12 Cancel

# The main menu: its top-level items, "|" between them. The commands behind them are the view's.
[text MENU]
128 &File|&Edit|&View|&Help

# The toolbar's commands: the status prompt, "\n" and the tool tip.
[strings]
32526 "Launch Veranth to view and edit this model\nLaunch Veranth"
31746 "Cycle through display modes\nDisplay Mode"
32513 "Selection tool. Hot-key: S\nSelect"
32514 "View translation tool. Hot-key: CTRL. Hold SHIFT to translate the model instead of the view. \nTranslate"
32515 "Rotate. X|Y|Z: About axes; Alt: Track ball; V|B|N: About the selected bond\nRotate"
32516 "Zoom tool. Hot-keys: (A|Q|W) = Zoom to view|focus|selection center; (+|-) = increase|decrease zoom\nZoom"
33593 "Spin the model view\nSpin"
33594 "Spin the model view\nRock"
33602 "Stop demo\nStop"

# The view's keys: accelerator table 128, one entry per line: flags (1 virtual key, 4 Shift, 8 Ctrl, 16 Alt,
# 128 the last entry), the key's virtual-key code, the command, 0.
[data ACCELERATOR 128]
u16 9 57 33560 0
u16 9 49 32815 0
u16 9 50 32816 0
u16 9 51 32817 0
u16 9 65 33290 0
u16 9 66 32870 0
u16 9 67 57634 0
u16 25 67 33286 0
u16 13 67 33287 0
u16 21 67 33293 0
u16 9 68 33285 0
u16 13 68 33294 0
u16 9 69 33544 0
u16 9 70 33291 0
u16 9 72 33589 0
u16 9 76 33559 0
u16 9 77 31745 0
u16 9 78 57600 0
u16 9 79 57601 0
u16 9 82 33831 0
u16 13 82 33837 0
u16 9 83 57603 0
u16 13 83 57604 0
u16 9 84 33830 0
u16 9 80 57607 0
u16 9 86 57637 0
u16 9 87 33799 0
u16 9 88 57635 0
u16 9 89 57644 0
u16 9 90 57643 0
u16 13 90 57644 0
u16 1 112 35073 0
u16 1 116 33593 0
u16 9 116 33594 0
u16 129 122 33580 0
