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
