#pragma once

// Containers exchanged between the two crypto back ends: each side seals a
// small and a large payload under a fixed password, and opens the other
// side's, refusing a wrong password and every altered byte the same way.
// Built into the Linux tool `backup_exchange` and the Windows-layer program.

namespace orvane::backup::exchange {

// `seal <dir> <side>` writes <dir>/<side>-small.vrnbak and <side>-large.vrnbak;
// `open <dir> <side>` checks the two files <side> wrote. Returns the exit status.
int run(int argc, char** argv);

} // namespace orvane::backup::exchange
