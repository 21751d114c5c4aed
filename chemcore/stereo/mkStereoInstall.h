// Installs the stereo analyses in the core's interfaces: the builders of the molecule's graphical stereo
// and stereo perception, the carrying of stored stereo through a renumbering, and the questions the
// nickname expansion asks. Start-up calls it once; calling it again changes nothing.
#pragma once

void mkInstallStereo();
