// Installs the R-group tables in the core's interfaces: the molecule's table builders and the operations
// its fragment merge and check use. Start-up calls it once; calling it again changes nothing.
#pragma once

void mkInstallRGroups();
