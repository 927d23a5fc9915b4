#pragma once

// What the process sets for itself first, before anything of the program writes a file or starts a
// thread: a write past the file-size limit (ulimit -f) fails with "File too large" in the writer's
// own message instead of ending the process with SIGXFSZ, and the priority is raised and logged.
// main() calls it as its first step.
void startProcess();
