// The element table the model draws with until the control's force-field tables fill it: colours and
// covalent radii of elements 1 to 109. Elements the table already holds are left as they are.
#pragma once

void InstallElementDisplayDefaults();
